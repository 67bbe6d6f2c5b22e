// Small vector helpers shared by the mesh builders.
#pragma once
#include <cmath>

#include "base/math.h"

namespace pelmar::detail {

using pelmar::normalizedOrZero;

// Face normal of a triangle (B − A) × (C − A).
inline Vec3 triangleNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
  return normalizedOrZero(cross(sub(b, a), sub(c, a)));
}
// Face normal of a quad from its diagonals (C − A) × (D − B).
inline Vec3 quadNormal(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  return normalizedOrZero(cross(sub(c, a), sub(d, b)));
}

// Upper 3×3 of m applied to v (no translation).
inline Vec3 transformDirection(const Matrix4& M, const Vec3& v) {
  const float* m = M.m;
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
          m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

}  // namespace pelmar::detail
