// Loading a show whose link table is large: n link records that each put
// the same source in front of one target's inputs (1.4 M of them fit in a
// 32 KB data.bin). Times reading, linking and checking the graph from the
// decompressed stream, without precalculation; items_per_second counts link
// records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "graph/demo_context.h"
#include "graph/loader.h"
#include "../tests/support/crafted_shows.h"

namespace {

using namespace pelmar;

void BM_LoadLinkRecordsInFront(benchmark::State& state) {
  const int32_t links = int32_t(state.range(0));
  const std::vector<uint8_t> stream = testing::crafted::manyLinksShow(links);
  for (auto _ : state) {
    DemoContext::reset();
    GraphLoader loader;
    if (!loader.openData(stream) || !loader.loadMain(false)) {
      state.SkipWithError(loader.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(loader.graph().table[2]->inputs.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * links);
}
BENCHMARK(BM_LoadLinkRecordsInFront)->Arg(200000)->Arg(1400000)->Unit(benchmark::kMillisecond);

}  // namespace
