// The mesh record and the base of the mesh operators.
//
//   MeshVertex     - one interleaved vertex, 68 bytes, handed to GL unchanged
//   MeshData       - the mesh record: tag, four primitive counts, the vertices
//   MeshOperator   - base of every mesh operator: owns one MeshData
//   kMaxMeshVertices, meshVertexTotal - the bound every builder respects
//
// A mesh is one non-indexed vertex array holding four consecutive runs: all
// points (1 vertex each), then lines (2), triangles (3) and quads (4). The
// scene side draws the runs straight from `vertices` with a stride of 68.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/math.h"
#include "base/memory_account.h"
#include "graph/operator.h"

namespace pelmar {

struct MeshVertex {
  Vec3 position{0, 0, 0};
  Vec3 tangent{0, 0, 0};
  Vec3 binormal{0, 0, 0};
  Vec3 normal{0, 0, 1};
  uint8_t color[4] = {0, 0, 0, 255};  // R, G, B, A
  float uv0[2] = {0, 0};
  float uv1[2] = {0, 0};

  MeshVertex() = default;
  // Tangent and binormal zero; uv given as (u, v) pairs.
  MeshVertex(const Vec3& p, const Vec3& n, const uint8_t rgba[4], float u0, float v0, float u1 = 0, float v1 = 0)
      : position(p), normal(n), color{rgba[0], rgba[1], rgba[2], rgba[3]}, uv0{u0, v0}, uv1{u1, v1} {}
};

// The drawing code hands these offsets to glVertexPointer and friends.
static_assert(sizeof(MeshVertex) == 68);
static_assert(offsetof(MeshVertex, position) == 0);
static_assert(offsetof(MeshVertex, tangent) == 12);
static_assert(offsetof(MeshVertex, binormal) == 24);
static_assert(offsetof(MeshVertex, normal) == 36);
static_assert(offsetof(MeshVertex, color) == 48);
static_assert(offsetof(MeshVertex, uv0) == 52);
static_assert(offsetof(MeshVertex, uv1) == 60);

// No operator builds a mesh of more vertices than this (about 1.1 GB); a
// parameter or a combination of inputs that asks for more gives an empty mesh.
inline constexpr int64_t kMaxMeshVertices = int64_t(1) << 24;

// Vertex storage, charged to the memory account block by block: a mesh that
// would pass the budget throws MemoryRefused from its update, and the graph's
// pull empties it (MeshOperator::dropOutput).
using VertexArray = std::vector<MeshVertex, ChargedAllocator<MeshVertex>>;

struct MeshData {
  int32_t meshTag = 0;  // 0 generated, 2 read from a file with faces
  int32_t pointCount = 0;
  int32_t lineCount = 0;
  int32_t triangleCount = 0;
  int32_t quadCount = 0;
  // pointCount + 2 lineCount + 3 triangleCount + 4 quadCount vertices, in
  // that run order. Contiguous: drawn in place.
  VertexArray vertices;

  int32_t vertexCount() const { return int32_t(vertices.size()); }
  // First vertex of each run.
  int32_t lineStart() const { return pointCount; }
  int32_t triangleStart() const { return pointCount + 2 * lineCount; }
  int32_t quadStart() const { return triangleStart() + 3 * triangleCount; }
};

// Vertices a mesh with these counts holds, computed in 64 bits so that no
// count can overflow it (negative counts give a negative total).
inline int64_t meshVertexTotal(int64_t points, int64_t lines, int64_t triangles, int64_t quads) {
  return points + 2 * lines + 3 * triangles + 4 * quads;
}

class MeshOperator : public Operator {
 public:
  // The mesh as of the last update; callers update the operator first and
  // keep no pointer into it across updates.
  const MeshData& mesh() const { return mesh_; }
  MeshData& mesh() { return mesh_; }

  // Empties the vertices and the four counts; the tag stays.
  void clearMesh();
  // Updates `source` when dirty, then replaces this mesh's counts and
  // vertices by a copy of its own (the tag is the caller's business).
  void copyMeshFrom(MeshOperator& source);
  // Flat normals: each triangle and quad gets the unit normal of its face on
  // all its vertices; points and lines are untouched. A degenerate face (zero
  // area) gets a non-finite normal.
  void computeFaceNormals();
  // After a refused update: no vertices, no counts, no storage held.
  void dropOutput() override;
  uint64_t heldBytes() const override { return mesh_.vertices.capacity() * sizeof(MeshVertex); }

 protected:
  MeshData mesh_;
};

}  // namespace pelmar
