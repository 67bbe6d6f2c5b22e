// Topological order (Kahn), longest chains and path counts, and one cycle
// found when there is no order.
#include "graph/graph_shape.h"

#include <algorithm>
#include <map>

namespace pelmar {

namespace {

// Every node Kahn's algorithm left over still waits for a left-over
// predecessor, so walking predecessors from one of them must come round to a
// node seen before: that stretch, reversed, is a cycle in edge order.
std::vector<int> findCycle(const std::vector<std::vector<int>>& next, const std::vector<int>& pending) {
  std::vector<std::vector<int>> before(next.size());
  for (size_t v = 0; v < next.size(); ++v)
    for (int t : next[v]) before[size_t(t)].push_back(int(v));
  size_t v = 0;
  while (!pending[v]) ++v;
  std::map<size_t, size_t> seen;
  std::vector<size_t> path;
  while (!seen.count(v)) {
    seen[v] = path.size();
    path.push_back(v);
    for (int p : before[v])
      if (pending[size_t(p)]) {
        v = size_t(p);
        break;
      }
  }
  std::vector<int> cycle;
  for (size_t i = path.size(); i-- > seen[v];) cycle.push_back(int(path[i]));
  return cycle;
}

}  // namespace

ShapeProblem analyseShape(const std::vector<std::vector<int>>& next) {
  ShapeProblem problem;
  const size_t n = next.size();
  std::vector<int> pending(n, 0), order;
  order.reserve(n);
  for (const auto& outs : next)
    for (int t : outs) pending[size_t(t)]++;
  for (size_t i = 0; i < n; ++i)
    if (!pending[i]) order.push_back(int(i));
  for (size_t head = 0; head < order.size(); ++head)
    for (int t : next[size_t(order[head])])
      if (--pending[size_t(t)] == 0) order.push_back(t);
  if (order.size() != n) {
    problem.kind = ShapeProblem::Cycle;
    problem.cycle = findCycle(next, pending);
    return problem;
  }

  std::vector<int> depth(n, 1);
  std::vector<uint64_t> walk(n, 1);
  uint64_t total = 0;
  for (size_t k = n; k-- > 0;) {
    const size_t v = size_t(order[k]);
    for (int t : next[v]) {
      depth[v] = std::max(depth[v], depth[size_t(t)] + 1);
      walk[v] = std::min<uint64_t>(walk[v] + walk[size_t(t)], uint64_t(1) << 62);
    }
    if (depth[v] > kMaxDependencyDepth || walk[v] > kMaxInvalidationWalk) {
      problem.kind = depth[v] > kMaxDependencyDepth ? ShapeProblem::LongChain : ShapeProblem::ManyPaths;
      problem.node = int(v);
      return problem;
    }
    total += walk[v];
  }
  if (total > kMaxTotalWalk) problem.kind = ShapeProblem::ManyPathsInAll;
  return problem;
}

}  // namespace pelmar
