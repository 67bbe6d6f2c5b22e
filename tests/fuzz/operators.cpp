// Fuzz target of every operator the CPU computes: any decompressed show data
// is loaded as the loader target does, then every operator of the float,
// bitmap, mesh, array, spline and text families is updated at two show
// times, as precalculation and the frame loop would. Whatever the bytes,
// the updates must finish without reading out of bounds, undefined
// behaviour or unbounded allocation.
//
// The corpus (corpus/operators/) starts from every show in the repository.
#include <cstddef>
#include <cstdint>

#include "common/fuzz_graph.h"
#include "graph/demo_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  {
    std::unique_ptr<Graph> graph = fuzz::loadGraph(data, size);
    if (graph)
      for (float t : fuzz::kShowTimes) fuzz::updateCpuOperators(*graph, t);
  }
  DemoContext::reset();
  return 0;
}
