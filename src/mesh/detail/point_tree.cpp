// PointTree construction by median splits.
#include "mesh/detail/point_tree.h"

#include <algorithm>

namespace pelmar::detail {

void PointTree::build(const std::vector<Vec3>& points) {
  nodes_.clear();
  nodes_.reserve(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec3& p = points[i];
    if (!std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z)) nodes_.push_back({p, int32_t(i)});
  }
  buildRange(0, int32_t(nodes_.size()), 0);
}

// Recursion depth is log2 of the range size (at most 25 for 2^24 points).
void PointTree::buildRange(int32_t lo, int32_t hi, int depth) {
  if (hi - lo < 2) return;
  const int32_t mid = lo + (hi - lo) / 2;
  const int axis = depth % 3;
  std::nth_element(nodes_.begin() + lo, nodes_.begin() + mid, nodes_.begin() + hi,
                   [axis](const Node& a, const Node& b) { return key(a.p, axis) < key(b.p, axis); });
  buildRange(lo, mid, depth + 1);
  buildRange(mid + 1, hi, depth + 1);
}

}  // namespace pelmar::detail
