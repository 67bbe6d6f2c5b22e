// Shared pieces of the mesh tests: a mesh source holding a hand-made mesh,
// builders for small meshes, and parameter setters by name.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "graph/params.h"
#include "mesh/mesh_operator.h"
#include "support/param_setters.h"

namespace pelmar::testing {

// A mesh operator whose mesh is set by the test; changing it invalidates
// the dependents like a changed parameter would.
class FixedMesh : public MeshOperator {
 public:
  TypeId typeId() const override { return TypeIds::ExternalMesh; }
  void update() override { markClean(); }
  void set(const MeshData& m) {
    mesh_ = m;
    invalidate();
  }
};

inline MeshVertex vertexAt(float x, float y, float z, float u = 0, float v = 0) {
  MeshVertex vx;
  vx.position = {x, y, z};
  vx.uv0[0] = u;
  vx.uv0[1] = v;
  return vx;
}

// Appends a primitive of the given run to a mesh built run by run (callers
// add points first, then lines, triangles, quads).
inline void addPoint(MeshData& m, const MeshVertex& a) {
  m.vertices.push_back(a);
  ++m.pointCount;
}
inline void addQuad(MeshData& m, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, const MeshVertex& d) {
  m.vertices.insert(m.vertices.end(), {a, b, c, d});
  ++m.quadCount;
}

inline void expectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

inline bool allFinite(const MeshData& m) {
  for (const MeshVertex& v : m.vertices)
    for (float f : {v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z, v.tangent.x,
                    v.tangent.y, v.tangent.z, v.binormal.x, v.binormal.y, v.binormal.z})
      if (!std::isfinite(f)) return false;
  return true;
}

}  // namespace pelmar::testing
