// Mesh primitives: Point, Line, Plane, Sphere, Torus, Cube.
//
// Every vertex is made with normal (0, 0, 1), opaque black and uv1 = (0, 0);
// the face primitives then overwrite the normals with flat face normals.
#include "mesh/primitives.h"

#include <cmath>

#include "graph/params.h"

namespace pelmar {

namespace {

constexpr uint8_t kBlack[4] = {0, 0, 0, 255};

void addVertex(VertexArray& out, float x, float y, float z, float u, float v) {
  out.emplace_back(Vec3{x, y, z}, Vec3{0, 0, 1}, kBlack, u, v);
}

// Degrees to radians as value × 2 × π / 360.
float radians(float degrees) { return degrees * 2.0f * PI / 360.0f; }

bool fitsMesh(int64_t vertices) { return vertices >= 0 && vertices <= kMaxMeshVertices; }

// A count from a parameter, capped just above the vertex limit so that
// products of a few of them cannot overflow 64 bits and still fail fitsMesh.
int64_t capped(int64_t n) { return n < kMaxMeshVertices ? n : kMaxMeshVertices + 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Point, Line

void Point::update() {
  if (!beginUpdate()) return;
  clearMesh();
  mesh_.pointCount = 1;
  mesh_.vertices.emplace_back();
}

void Line::update() {
  if (!beginUpdate()) return;
  clearMesh();
  const int32_t n = param(kSegments)->getValue();
  const float length = param(kLength)->getValue();
  float a[2], b[2];
  param(kUvStart)->get(a);
  param(kUvEnd)->get(b);
  if (n > 0 && fitsMesh(2 * int64_t(n))) {
    mesh_.lineCount = n;
    mesh_.vertices.reserve(size_t(2) * size_t(n));
    auto vertexAt = [&](float t) {
      addVertex(mesh_.vertices, length * (t - 0.5f), 0, 0, a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t);
    };
    for (int32_t i = 0; i < n; ++i) {
      vertexAt(float(i) / float(n));
      vertexAt(float(i + 1) / float(n));
    }
  }
}

// ---------------------------------------------------------------------------
// Plane: x falls from +sx/2 to -sx/2 with u from 0 to -1; y rises with v.

void Plane::update() {
  if (!beginUpdate()) return;
  clearMesh();
  int32_t grid[2];
  float size[2];
  param(kGridPoints)->get(grid);
  param(kSize)->get(size);
  const int32_t nx = grid[0], ny = grid[1];
  if (nx >= 2 && ny >= 2 && fitsMesh(4 * capped(nx - 1) * capped(ny - 1))) {
    const float sx = size[0], sy = size[1];
    mesh_.quadCount = (nx - 1) * (ny - 1);
    mesh_.vertices.reserve(size_t(4) * size_t(mesh_.quadCount));
    auto s = [&](int32_t i) { return float(i) / float(nx - 1); };
    auto t = [&](int32_t j) { return float(j) / float(ny - 1); };
    auto x = [&](int32_t i) { return sx / 2 - sx * s(i); };
    auto y = [&](int32_t j) { return sy * t(j) - sy / 2; };
    for (int32_t j = 0; j < ny - 1; ++j) {
      for (int32_t i = 0; i < nx - 1; ++i) {
        addVertex(mesh_.vertices, x(i), y(j + 1), 0, -s(i), t(j + 1));
        addVertex(mesh_.vertices, x(i + 1), y(j + 1), 0, -s(i + 1), t(j + 1));
        addVertex(mesh_.vertices, x(i + 1), y(j), 0, -s(i + 1), t(j));
        addVertex(mesh_.vertices, x(i), y(j), 0, -s(i), t(j));
      }
    }
    computeFaceNormals();
  }
}

// ---------------------------------------------------------------------------
// Sphere: rows from the bottom pole (theta = 0) to the top, columns around Y.
// The seam column's closing vertices are copies of column 0 with u = 1.

// Unlike the other classes it marks itself clean only after building: a grid
// of fewer than two points returns early and leaves it dirty.
void Sphere::update() {
  if (!isDirty()) return;
  int32_t grid[2];
  param(kGridPoints)->get(grid);
  const int32_t nx = grid[0], ny = grid[1];
  if (nx < 2 || ny < 2) return;  // keeps the previous mesh and stays dirty
  const Vec3 radii = param(kRadii)->get();
  clearMesh();
  if (fitsMesh(4 * capped(nx - 1) * capped(ny - 1))) {
    const int32_t columns = nx - 1;
    VertexArray lattice(size_t(ny) * size_t(columns));
    for (int32_t r = 0; r < ny; ++r) {
      const float theta = float(r) * PI / float(ny - 1);
      for (int32_t i = 0; i < columns; ++i) {
        const float phi = 2.0f * PI * float(i) / float(columns);
        MeshVertex& v = lattice[size_t(r) * size_t(columns) + size_t(i)];
        v.position = {std::cos(phi) * std::sin(theta) * radii.x, -std::cos(theta) * radii.y,
                      std::sin(phi) * std::sin(theta) * radii.z};
        v.uv0[0] = float(i) / float(nx);
        v.uv0[1] = float(r) / float(ny - 1);
      }
    }
    auto node = [&](int32_t r, int32_t i) { return lattice[size_t(r) * size_t(columns) + size_t(i)]; };
    mesh_.quadCount = columns * (ny - 1);
    mesh_.vertices.reserve(size_t(4) * size_t(mesh_.quadCount));
    for (int32_t r = 0; r < ny - 1; ++r) {
      for (int32_t i = 0; i < columns; ++i) {
        const int32_t next = (i + 1) % columns;
        MeshVertex c = node(r + 1, next), d = node(r, next);
        if (i == nx - 2) c.uv0[0] = d.uv0[0] = 1.0f;
        mesh_.vertices.push_back(node(r, i));
        mesh_.vertices.push_back(node(r + 1, i));
        mesh_.vertices.push_back(c);
        mesh_.vertices.push_back(d);
      }
    }
    computeFaceNormals();
  }
  markClean();
}

// ---------------------------------------------------------------------------
// Torus: the ring lies around Z in the XY plane; the tube bulges along Z.
// Tube angles start 90 degrees early, so a tube start of 90 begins at the
// top of the tube.

void Torus::update() {
  if (!beginUpdate()) return;
  clearMesh();
  int32_t segments[2];
  float radii[2], sweep[2], start[2];
  param(kSegments)->get(segments);
  param(kRadii)->get(radii);
  param(kSweep)->get(sweep);
  param(kStart)->get(start);
  const int32_t nx = segments[0], ny = segments[1];
  if (nx >= 1 && ny >= 1 && fitsMesh(4 * capped(nx) * capped(ny))) {
    const float bigR = radii[0], smallR = radii[1];
    const float beta0 = radians(start[0]);
    const float alpha0 = radians(start[1] - 90.0f);
    const float dBeta = radians(sweep[0]) / float(nx);
    const float dAlpha = radians(sweep[1]) / float(ny);
    mesh_.quadCount = nx * ny;
    mesh_.vertices.reserve(size_t(4) * size_t(mesh_.quadCount));
    for (int32_t i = 0; i < ny; ++i) {
      const float alpha = alpha0 + float(i) * dAlpha;
      const float alpha2 = alpha + dAlpha;
      const float q = bigR + smallR * std::sin(alpha);
      const float q2 = bigR + smallR * std::sin(alpha2);
      const float z = smallR * std::cos(alpha), z2 = smallR * std::cos(alpha2);
      const float vB = float(-i) / float(ny);
      const float vA = float(-i - 1) / float(ny);
      for (int32_t j = 0; j < nx; ++j) {
        const float beta = beta0 + float(j) * dBeta;
        const float beta2 = beta + dBeta;
        const float uA = float(j) / float(nx), uB = float(j + 1) / float(nx);
        const float sb = std::sin(beta), cb = std::cos(beta);
        const float sb2 = std::sin(beta2), cb2 = std::cos(beta2);
        addVertex(mesh_.vertices, sb * q, cb * q, z, uA, vB);
        addVertex(mesh_.vertices, sb * q2, cb * q2, z2, uA, vA);
        addVertex(mesh_.vertices, sb2 * q2, cb2 * q2, z2, uB, vA);
        addVertex(mesh_.vertices, sb2 * q, cb2 * q, z, uB, vB);
      }
    }
    computeFaceNormals();
  }
}

// ---------------------------------------------------------------------------
// Cube: faces in the order front, back, x = min, x = max (row by row), then
// bottom and top. Texture cross: the four sides share the middle third of v.

void Cube::update() {
  if (!beginUpdate()) return;
  clearMesh();
  int32_t seg[3];
  param(kSegments)->get(seg);
  const Vec3 size = param(kSize)->get();
  const int64_t cx = seg[0] >= 2 ? capped(seg[0] - 1) : 0;
  const int64_t cy = seg[1] >= 2 ? capped(seg[1] - 1) : 0;
  const int64_t cz = seg[2] >= 2 ? capped(seg[2] - 1) : 0;
  if (fitsMesh(8 * (cy * cx + cy * cz + cz * cx))) {
    const int32_t nx = seg[0], ny = seg[1], nz = seg[2];
    const Vec3 lo = scale(size, -0.5f);
    const Vec3 hi = scale(lo, -1.0f);
    const float third = 0.33333f;
    auto f = [](int32_t k, int32_t n) { return float(k) / float(n - 1); };
    VertexArray& out = mesh_.vertices;
    out.reserve(size_t(8 * (cy * cx + cy * cz + cz * cx)));
    for (int32_t o = 0; o < int32_t(cy); ++o) {
      const float y0 = size.y * f(o, ny) + lo.y, y1 = size.y * f(o + 1, ny) + lo.y;
      const float vLo = f(o, ny) * third + third, vHi = f(o + 1, ny) * third + third;
      for (int32_t i = 0; i < int32_t(cx); ++i) {
        const float x0 = size.x * f(i, nx) + lo.x, x1 = size.x * f(i + 1, nx) + lo.x;
        const float uA = f(i, nx) * 0.25f, uB = f(i + 1, nx) * 0.25f;
        addVertex(out, x0, y0, hi.z, uA, vLo);
        addVertex(out, x1, y0, hi.z, uB, vLo);
        addVertex(out, x1, y1, hi.z, uB, vHi);
        addVertex(out, x0, y1, hi.z, uA, vHi);
        addVertex(out, x1, y0, lo.z, 0.75f - uB, vLo);
        addVertex(out, x0, y0, lo.z, 0.75f - uA, vLo);
        addVertex(out, x0, y1, lo.z, 0.75f - uA, vHi);
        addVertex(out, x1, y1, lo.z, 0.75f - uB, vHi);
      }
      for (int32_t i = 0; i < int32_t(cz); ++i) {
        const float z0 = size.z * f(i, nz) + lo.z, z1 = size.z * f(i + 1, nz) + lo.z;
        const float a = f(i, nz) * 0.25f, b = f(i + 1, nz) * 0.25f;
        addVertex(out, lo.x, y0, z1, 0.75f + b, vLo);
        addVertex(out, lo.x, y1, z1, 0.75f + b, vHi);
        addVertex(out, lo.x, y1, z0, 0.75f + a, vHi);
        addVertex(out, lo.x, y0, z0, 0.75f + a, vLo);
        addVertex(out, hi.x, y0, z1, 0.5f - b, vLo);
        addVertex(out, hi.x, y0, z0, 0.5f - a, vLo);
        addVertex(out, hi.x, y1, z0, 0.5f - a, vHi);
        addVertex(out, hi.x, y1, z1, 0.5f - b, vHi);
      }
    }
    for (int32_t i = 0; i < int32_t(cz); ++i) {
      const float z0 = size.z * f(i, nz) + lo.z, z1 = size.z * f(i + 1, nz) + lo.z;
      const float l = f(i, nz) * third, h = f(i + 1, nz) * third;
      for (int32_t j = 0; j < int32_t(cx); ++j) {
        const float x0 = size.x * f(j, nx) + lo.x, x1 = size.x * f(j + 1, nx) + lo.x;
        const float uA = f(j, nx) * 0.25f, uB = f(j + 1, nx) * 0.25f;
        addVertex(out, x1, lo.y, z1, uB, h);
        addVertex(out, x0, lo.y, z1, uA, h);
        addVertex(out, x0, lo.y, z0, uA, l);
        addVertex(out, x1, lo.y, z0, uB, l);
        addVertex(out, x0, hi.y, z1, uA, 1.0f - h);
        addVertex(out, x1, hi.y, z1, uB, 1.0f - h);
        addVertex(out, x1, hi.y, z0, uB, 1.0f - l);
        addVertex(out, x0, hi.y, z0, uA, 1.0f - l);
      }
    }
    mesh_.quadCount = int32_t(out.size() / 4);
    computeFaceNormals();
  }
}

}  // namespace pelmar
