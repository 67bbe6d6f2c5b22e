// Vector, matrix and noise math, single precision, plain data, no allocation.
//
//   constants   PI (3.1416f), EPSILON, kIdentity / Matrix4::identityMatrix(), kZeroVec3
//   Vec3        set, lengthSquared, length, normalize, add, sub, +=, *=, scale,
//               dot, cross, lerp, nearlyEqual, notNearlyEqual, rotateAroundAxis
//   Matrix4     identity, setScaleDiagonal, multiply / operator*, transformPoint,
//               transform, transpose, invertRigid, invertPerspective, +=, scaleAll,
//               rotationX/Y/Z, translation, scaling, rotationFromEuler, composeTRS
//   scalars     clampFloat, clampInt, clampByte, isPowerOfTwo
//   noise       hashNoise, hashNoise2, nextSeed
//
// Matrix4 uses the OpenGL column-major layout: row r, column c at m[4*c + r],
// translation at 12, 13, 14. Vectors are columns multiplied from the right, so
// applying A first and B second is B * A. All 32-bit wrap-around arithmetic
// runs in uint32_t.
#pragma once

#include <cmath>
#include <cstdint>

namespace pelmar {

inline constexpr float PI = 3.1416f;
inline constexpr float EPSILON = 0.001f;

struct Vec3 {
  float x, y, z;
};

struct Vec4 {
  float x, y, z, w;
};

struct Matrix4 {
  float m[16];
  static const Matrix4& identityMatrix();
};

inline constexpr Matrix4 kIdentity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline constexpr Vec3 kZeroVec3{0, 0, 0};

inline const Matrix4& Matrix4::identityMatrix() { return kIdentity; }

// ---- Vec3 -------------------------------------------------------------------

inline void set(Vec3& v, float x, float y, float z) {
  v.x = x;
  v.y = y;
  v.z = z;
}
inline float lengthSquared(const Vec3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float length(const Vec3& v) { return std::sqrt(lengthSquared(v)); }
// In place; a zero vector becomes NaN (callers pass non-zero vectors).
inline void normalize(Vec3& v) {
  float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  v.x *= inv;
  v.y *= inv;
  v.z *= inv;
}
// v × (1 / |v|) in single precision, as normalize() computes it, or (0, 0, 0)
// when any part of the result is not finite (a zero or denormal length, an
// infinite or NaN input): degenerate geometry gives zero normals, tangents
// and axes instead of NaN. The one "normalise or zero" rule of the engine.
inline Vec3 normalizedOrZero(const Vec3& v) {
  const float inv = 1.0f / std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!std::isfinite(inv)) return {0, 0, 0};
  const Vec3 r{v.x * inv, v.y * inv, v.z * inv};
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) return {0, 0, 0};
  return r;
}
inline Vec3 add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3& operator+=(Vec3& a, const Vec3& b) {
  a.x += b.x;
  a.y += b.y;
  a.z += b.z;
  return a;
}
inline Vec3& operator*=(Vec3& v, float s) {
  v.x *= s;
  v.y *= s;
  v.z *= s;
  return v;
}
inline Vec3 scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// t <= 0 gives exactly a, t >= 1 exactly b.
inline Vec3 lerp(const Vec3& a, const Vec3& b, float t) {
  if (t <= 0.0f) return a;
  if (t >= 1.0f) return b;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}
// True when every component differs by less than EPSILON.
inline bool nearlyEqual(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) < EPSILON && std::fabs(a.y - b.y) < EPSILON && std::fabs(a.z - b.z) < EPSILON;
}
inline bool notNearlyEqual(const Vec3& a, const Vec3& b) { return !nearlyEqual(a, b); }
// p rotated by angle radians about the unit axis through the origin (right-handed).
// A point within EPSILON of the axis is returned unchanged.
Vec3 rotateAroundAxis(const Vec3& p, const Vec3& axis, float angle);

// ---- Matrix4 ----------------------------------------------------------------

inline void identity(Matrix4& m) { m = kIdentity; }
// Writes v to the diagonal indices 0, 5, 10; all other elements keep their values.
inline void setScaleDiagonal(Matrix4& m, const Vec3& v) {
  m.m[0] = v.x;
  m.m[5] = v.y;
  m.m[10] = v.z;
}

// out = a * b; out may be a or b.
inline void multiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  for (int c = 0; c < 4; ++c) {
    for (int row = 0; row < 4; ++row) {
      r.m[4 * c + row] = a.m[row] * b.m[4 * c] + a.m[4 + row] * b.m[4 * c + 1] + a.m[8 + row] * b.m[4 * c + 2] +
                         a.m[12 + row] * b.m[4 * c + 3];
    }
  }
  out = r;
}
inline Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  Matrix4 r;
  multiply(r, a, b);
  return r;
}
// x, y, z of M * (v, 1); no division by w.
inline Vec3 transformPoint(const Matrix4& M, const Vec3& v) {
  const float* m = M.m;
  return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
          m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]};
}
// Full 4-component product M * q.
inline Vec4 transform(const Matrix4& M, const Vec4& q) {
  const float* m = M.m;
  return {m[0] * q.x + m[4] * q.y + m[8] * q.z + m[12] * q.w, m[1] * q.x + m[5] * q.y + m[9] * q.z + m[13] * q.w,
          m[2] * q.x + m[6] * q.y + m[10] * q.z + m[14] * q.w, m[3] * q.x + m[7] * q.y + m[11] * q.z + m[15] * q.w};
}
void transpose(Matrix4& m);
// Inverse of a rotation-plus-translation matrix (upper 3x3 orthonormal), in
// place; elements 3, 7, 11 and 15 are left as they are.
void invertRigid(Matrix4& m);
// Inverse of a symmetric glFrustum/gluPerspective projection, in place; the
// off-centre terms 8 and 9 are ignored.
void invertPerspective(Matrix4& m);
Matrix4& operator+=(Matrix4& a, const Matrix4& b);
// Every element multiplied by s, in place.
void scaleAll(Matrix4& m, float s);

// Elementary right-handed rotations (radians), translation and scale matrices.
Matrix4 rotationX(float a);
Matrix4 rotationY(float a);
Matrix4 rotationZ(float a);
Matrix4 translation(const Vec3& t);
Matrix4 scaling(const Vec3& s);
// Rz(angles.z) * Ry(angles.y) * Rx(angles.x): rotates about X first, then Y, then Z.
Matrix4 rotationFromEuler(const Vec3& angles);
// T(t) * rotationFromEuler(angles) * S(s): scale, then rotate, then translate.
Matrix4 composeTRS(const Vec3& t, const Vec3& angles, const Vec3& s);

// ---- scalars ----------------------------------------------------------------

inline void clampFloat(float& value, float lo, float hi) {
  if (lo > value)
    value = lo;
  else if (value > hi)
    value = hi;
}
inline void clampInt(int32_t& value, int32_t lo, int32_t hi) {
  if (lo > value)
    value = lo;
  else if (value > hi)
    value = hi;
}
inline void clampByte(int32_t& value) { clampInt(value, 0, 255); }
// True for 0 as well.
inline constexpr bool isPowerOfTwo(uint32_t n) { return (n & (n - 1u)) == 0; }

// ---- noise ------------------------------------------------------------------

namespace detail {
inline float hashNoiseOf(uint32_t n) {
  n ^= n << 13;
  uint32_t m = (n * (n * n * 15731u + 789221u) - 771171059u) & 0x7fffffffu;
  return static_cast<float>(1.0 - m * (1.0 / 1073741824.0));
}
}  // namespace detail

// Pseudo-random value in (-1, 1] for an integer lattice point; the same
// arguments always give the same value.
inline float hashNoise(int32_t seed, int32_t x) {
  return detail::hashNoiseOf(static_cast<uint32_t>(seed) * 137u + static_cast<uint32_t>(x));
}
inline float hashNoise2(int32_t seed, int32_t x, int32_t y) {
  return detail::hashNoiseOf(static_cast<uint32_t>(seed) * 137u + static_cast<uint32_t>(x) +
                             static_cast<uint32_t>(y) * 57u);
}
// Next integer of a seed chain: m = n * 137, m XOR (m << 13), wrapping at 32 bits.
inline int32_t nextSeed(int32_t n) {
  uint32_t m = static_cast<uint32_t>(n) * 137u;
  return static_cast<int32_t>(m ^ (m << 13));
}

}  // namespace pelmar
