// The shape of a dependency graph, judged once for the player's loader and
// pelmar-show's checker: invalidation and updates walk every path
// recursively, so a cycle would never end, a very long chain would exhaust
// the stack and a lattice of diamonds would take exponential time. The
// loader builds the graph from its operators, the checker from the show
// source; both ask analyseShape and word the answer for their reader.
#pragma once
#include <cstdint>
#include <vector>

namespace pelmar {

inline constexpr int kMaxDependencyDepth = 512;             // longest chain of dependencies
inline constexpr uint64_t kMaxInvalidationWalk = 1u << 22;  // paths walked from one node
inline constexpr uint64_t kMaxTotalWalk = 1u << 26;         // summed over all nodes

struct ShapeProblem {
  enum Kind {
    None,
    Cycle,          // `cycle` holds one cycle's nodes in edge order
    LongChain,      // `node` starts a chain of more than kMaxDependencyDepth nodes
    ManyPaths,      // `node` has more than kMaxInvalidationWalk paths onward
    ManyPathsInAll  // more than kMaxTotalWalk paths summed over all nodes
  };
  Kind kind = None;
  int node = -1;
  std::vector<int> cycle;
};

// `next[v]` lists the nodes that edges from v lead to (nodes 0..n-1). Nodes
// are judged from the end of a topological order backwards, so the first
// problem found is reported.
ShapeProblem analyseShape(const std::vector<std::vector<int>>& next);

}  // namespace pelmar
