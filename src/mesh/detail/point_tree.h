// PointTree: a balanced three-dimensional tree over a fixed set of points,
// answering "which points lie in this axis-aligned box" (bounds included).
//
// Built by median splits (axis x, y, z cycling with depth), so its depth is
// about log2 of the point count whatever the order or layout of the points;
// queries walk it with an explicit stack. Points with a NaN coordinate lie in
// no box and are left out.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/math.h"

namespace pelmar::detail {

class PointTree {
 public:
  // Indexes points[0..n-1] (copied into the tree).
  void build(const std::vector<Vec3>& points);

  // Calls visit(i) for every point i with lo <= point <= hi on all axes.
  template <class Visit>
  void query(const Vec3& lo, const Vec3& hi, Visit&& visit) const;

 private:
  struct Node {
    Vec3 p;
    int32_t index;
  };
  static float key(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }
  void buildRange(int32_t lo, int32_t hi, int depth);

  // The node of range [lo, hi) is nodes_[(lo + hi) / 2]; positions are held
  // in the nodes so that building and walking read contiguous memory.
  std::vector<Node> nodes_;
};

template <class Visit>
void PointTree::query(const Vec3& lo, const Vec3& hi, Visit&& visit) const {
  struct Range {
    int32_t lo, hi;
    int depth;
  };
  // One pending sibling per level at most; the depth is below 40 for any
  // number of points that fits in int32.
  Range stack[64];
  int top = 0;
  if (!nodes_.empty()) stack[top++] = {0, int32_t(nodes_.size()), 0};
  while (top > 0) {
    const Range r = stack[--top];
    const int32_t mid = r.lo + (r.hi - r.lo) / 2;
    const Node& node = nodes_[size_t(mid)];
    const Vec3& p = node.p;
    if (p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z) visit(node.index);
    const int axis = r.depth % 3;
    const float k = key(p, axis);
    // Points before mid are not greater than k on this axis, points after
    // it not smaller.
    if (mid + 1 < r.hi && key(hi, axis) >= k) stack[top++] = {mid + 1, r.hi, r.depth + 1};
    if (r.lo < mid && key(lo, axis) <= k) stack[top++] = {r.lo, mid, r.depth + 1};
  }
}

}  // namespace pelmar::detail
