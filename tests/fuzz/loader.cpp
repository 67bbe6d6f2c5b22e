// Fuzz target of the graph loader: any decompressed show data is read, linked
// and bound (without precalculation, which needs GL) on a fresh demo context.
// Whatever the bytes, the loader must return, with or without an error,
// without reading out of bounds, recursing without bound or allocating more
// than the data justifies.
//
// The corpus (corpus/loader/) holds small valid shows and near-valid ones
// (cut short, a wrong count, a bad number); libFuzzer grows it from there:
//   clang++ -fsanitize=fuzzer,address ... tests/fuzz/loader.cpp libpelmar_core.a
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/fuzz_graph.h"
#include "graph/demo_context.h"
#include "graph/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  DemoContext::reset();
  {
    GraphLoader loader;
    loader.setMemoryBudget(fuzz::kFuzzMemoryBudget);
    if (loader.openData(std::vector<uint8_t>(data, data + size))) loader.loadMain(false);
  }
  // The operators are gone with the loader; the timeline's clips go now.
  DemoContext::reset();
  return 0;
}
