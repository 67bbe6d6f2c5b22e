// Out-of-line vector and matrix operations: axis rotation, inversions,
// elementary rotations and transform composition.
#include "base/math.h"

#include <utility>

namespace pelmar {

Vec3 rotateAroundAxis(const Vec3& p, const Vec3& axis, float angle) {
  // Split p into its part along the axis and the part perpendicular to it,
  // then turn the perpendicular part within its plane. The divisions stay
  // divisions: a multiplication by the reciprocal can round differently,
  // and an angle of 0 must give p back exactly.
  const float len = length(axis);
  const Vec3 n{axis.x / len, axis.y / len, axis.z / len};
  const Vec3 proj = scale(n, dot(p, axis));
  const Vec3 perp = sub(p, proj);
  const float r = length(perp);
  if (r < EPSILON) return p;
  Vec3 c = cross(axis, perp);
  normalize(c);
  const Vec3 unitPerp{perp.x / r, perp.y / r, perp.z / r};
  Vec3 result = proj;
  result += scale(unitPerp, r * std::cos(angle));
  result += scale(c, r * std::sin(angle));
  return result;
}

void transpose(Matrix4& m) {
  std::swap(m.m[1], m.m[4]);
  std::swap(m.m[2], m.m[8]);
  std::swap(m.m[3], m.m[12]);
  std::swap(m.m[6], m.m[9]);
  std::swap(m.m[7], m.m[13]);
  std::swap(m.m[11], m.m[14]);
}

void invertRigid(Matrix4& m) {
  // The inverse of [R t] is [R' -R't] with R' the transposed rotation.
  std::swap(m.m[1], m.m[4]);
  std::swap(m.m[2], m.m[8]);
  std::swap(m.m[6], m.m[9]);
  const float tx = m.m[12], ty = m.m[13], tz = m.m[14];
  m.m[12] = -(m.m[0] * tx + m.m[4] * ty + m.m[8] * tz);
  m.m[13] = -(m.m[1] * tx + m.m[5] * ty + m.m[9] * tz);
  m.m[14] = -(m.m[2] * tx + m.m[6] * ty + m.m[10] * tz);
}

void invertPerspective(Matrix4& m) {
  // A symmetric projection has the non-zero elements 0, 5, 10, 11, 14; its
  // inverse has them at 0, 5, 11, 14, 15.
  Matrix4 r{};
  r.m[0] = 1.0f / m.m[0];
  r.m[5] = 1.0f / m.m[5];
  r.m[11] = 1.0f / m.m[14];
  r.m[14] = 1.0f / m.m[11];
  r.m[15] = m.m[10] / m.m[14];
  m = r;
}

Matrix4& operator+=(Matrix4& a, const Matrix4& b) {
  for (int i = 0; i < 16; ++i) a.m[i] += b.m[i];
  return a;
}

void scaleAll(Matrix4& m, float s) {
  for (float& e : m.m) e *= s;
}

Matrix4 rotationX(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Matrix4 r = kIdentity;
  r.m[5] = c;
  r.m[6] = s;
  r.m[9] = -s;
  r.m[10] = c;
  return r;
}

Matrix4 rotationY(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Matrix4 r = kIdentity;
  r.m[0] = c;
  r.m[2] = -s;
  r.m[8] = s;
  r.m[10] = c;
  return r;
}

Matrix4 rotationZ(float a) {
  const float c = std::cos(a), s = std::sin(a);
  Matrix4 r = kIdentity;
  r.m[0] = c;
  r.m[1] = s;
  r.m[4] = -s;
  r.m[5] = c;
  return r;
}

Matrix4 translation(const Vec3& t) {
  Matrix4 r = kIdentity;
  r.m[12] = t.x;
  r.m[13] = t.y;
  r.m[14] = t.z;
  return r;
}

Matrix4 scaling(const Vec3& s) {
  Matrix4 r = kIdentity;
  setScaleDiagonal(r, s);
  return r;
}

Matrix4 rotationFromEuler(const Vec3& angles) {
  return rotationZ(angles.z) * (rotationY(angles.y) * rotationX(angles.x));
}

Matrix4 composeTRS(const Vec3& t, const Vec3& angles, const Vec3& s) {
  return (translation(t) * rotationFromEuler(angles)) * scaling(s);
}

}  // namespace pelmar
