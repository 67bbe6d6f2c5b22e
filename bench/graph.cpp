// Graph core costs: invalidation through a chain and a wide tree of 10,000
// operators, and setTime on a graph of 10,000 animated parameters with eight
// keys each. items_per_second counts operators (or parameters): the cost per
// operator is its inverse.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graph/animation.h"
#include "graph/demo_context.h"
#include "graph/float_ops.h"
#include "../tests/support/show_bytes.h"

namespace {

using namespace pelmar;
constexpr int kCount = 10000;

void BM_InvalidateChain(benchmark::State& state) {
  DemoContext::reset();
  std::vector<std::unique_ptr<Add>> ops(kCount);
  for (int i = 0; i < kCount; ++i) {
    ops[size_t(i)] = std::make_unique<Add>();
    if (i > 0) ops[size_t(i)]->addInput(ops[size_t(i - 1)].get());
  }
  for (auto _ : state) ops[0]->invalidate();
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_InvalidateChain)->Unit(benchmark::kMicrosecond);

void BM_InvalidateWideTree(benchmark::State& state) {
  DemoContext::reset();
  // A root with 100 children, each with 99 children: 10,000 operators.
  std::vector<std::unique_ptr<Add>> ops;
  ops.push_back(std::make_unique<Add>());
  for (int i = 0; i < 100; ++i) {
    ops.push_back(std::make_unique<Add>());
    Add* mid = ops.back().get();
    mid->addInput(ops[0].get());
    for (int j = 0; j < 99 && int(ops.size()) < kCount; ++j) {
      ops.push_back(std::make_unique<Add>());
      ops.back()->addInput(mid);
    }
  }
  for (auto _ : state) ops[0]->invalidate();
  state.counters["operators"] = double(ops.size());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ops.size()));
}
BENCHMARK(BM_InvalidateWideTree)->Unit(benchmark::kMicrosecond);

void BM_SetTimeAnimated(benchmark::State& state) {
  DemoContext::reset();
  // 10,000 float parameters, each animated by an eight-key smooth curve, each
  // feeding one consumer: setTime re-evaluates every curve.
  pelmar::testing::ShowBytes record;
  std::vector<pelmar::testing::ShowBytes::Key> keys;
  for (int k = 0; k < 8; ++k) keys.push_back({float(k), float(k % 3), 1});
  record.u8(1).curve(1, 1, keys);
  std::vector<std::unique_ptr<FloatOperator>> params(kCount);
  std::vector<std::unique_ptr<Add>> consumers(kCount);
  for (int i = 0; i < kCount; ++i) {
    params[size_t(i)] = std::make_unique<FloatOperator>();
    Reader r(record.bytes.data(), record.bytes.size());
    params[size_t(i)]->load(r);
    consumers[size_t(i)] = std::make_unique<Add>();
    consumers[size_t(i)]->addInput(params[size_t(i)].get());
  }
  float t = 0;
  for (auto _ : state) {
    t += 0.013f;
    DemoContext::instance().setTime(t);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_SetTimeAnimated)->Unit(benchmark::kMicrosecond);

}  // namespace
