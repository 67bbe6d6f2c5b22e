// Precalculation on every core: the bitmap and mesh subtrees of the main
// graph are brought up to date on worker threads before the main thread
// updates the roots (whose scenes and render operators need the GL context).
//
//   cpuSubtrees    - the subtrees that may leave the main thread, in groups
//                    no two of which reach a common operator
//   precalcThreads - how many cores this process may run on
//   runSubtrees    - updates the groups on worker threads
//
// A subtree may leave the main thread when every operator it reaches (inputs,
// parameters, and the owner an adapter component reads) is of a family whose
// update touches no GL and no state but its own: float, bitmap, mesh, array,
// spline and text. Each operator is updated once, as in the serial order, and
// its result depends only on what it reaches, so the bytes are the same
// whichever thread computed them and when. Groups that reach a common
// operator (a shared texture, float or mesh) are merged: one thread updates
// them in their serial order. What the groups share is already safe to share:
// the memory account is atomic, its refusal report locked, the owner of an
// allocation is per thread, and the bitmap band worker is taken by one caller
// at a time (the others do their bands alone).
#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "graph/operator.h"

namespace pelmar {

// Subtrees worth a thread: a bitmap or mesh operator, with all it reaches.
// Plain floats and parameters are left to the main thread's pass.
struct SubtreeGroup {
  std::vector<Operator*> tops;  // updated in this order (the serial order)
  size_t reach = 0;             // operators reached, for ordering the queue
};

// The groups of CPU-only subtrees under `roots`, in the order the serial
// pull would first reach them. `all` is every operator of the graph (the
// adapters among them are found there: their components read them).
std::vector<SubtreeGroup> cpuSubtrees(const std::vector<Operator*>& roots,
                                      const std::vector<std::unique_ptr<Operator>>& all);

// Whether anything `root` reaches draws on process-wide state (see
// sharesProcessState in precalc.cpp). The loading screen is updated on the
// main thread while the groups run: when it does, the groups must not.
bool reachesProcessState(Operator* root, const std::vector<std::unique_ptr<Operator>>& all);

// Cores this process may run on (its affinity mask), at least 1.
int precalcThreads();

// What a group's update threw, and the top operator it was updating.
struct SubtreeFault {
  Operator* top = nullptr;
  std::exception_ptr error;
};

// Updates every group on up to `threads` worker threads (the largest groups
// first), while the calling thread waits; `finished` is called on the
// calling thread once for each group done, so it can draw a progress frame.
// Every group runs even when one throws; the first fault in queue order is
// returned (error null: none).
SubtreeFault runSubtrees(const std::vector<SubtreeGroup>& groups, int threads, const std::function<void()>& finished);

}  // namespace pelmar
