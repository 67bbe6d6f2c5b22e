// MeshOperator helpers: clearMesh, copyMeshFrom, computeFaceNormals.
#include "mesh/mesh_operator.h"

#include "mesh/detail/vector_ops.h"

namespace pelmar {

void MeshOperator::dropOutput() {
  clearMesh();
  // Swapping with an empty temporary releases the capacity, which clear() keeps, so heldBytes()
  // then reports zero.
  VertexArray().swap(mesh_.vertices);
}

void MeshOperator::clearMesh() {
  mesh_.pointCount = mesh_.lineCount = mesh_.triangleCount = mesh_.quadCount = 0;
  mesh_.vertices.clear();
}

void MeshOperator::copyMeshFrom(MeshOperator& source) {
  // When the source is this operator, the call only brings it up to date and leaves the mesh as it
  // is.
  if (source.isDirty()) pullUpdate(&source);
  if (&source == this) return;
  const MeshData& s = source.mesh_;
  mesh_.pointCount = s.pointCount;
  mesh_.lineCount = s.lineCount;
  mesh_.triangleCount = s.triangleCount;
  mesh_.quadCount = s.quadCount;
  mesh_.vertices.assign(s.vertices.begin(), s.vertices.end());
}

void MeshOperator::computeFaceNormals() {
  VertexArray& v = mesh_.vertices;
  // Triangles start after the point and line runs, so this relies on the counts matching the
  // vertex array.
  int32_t i = mesh_.triangleStart();
  for (int32_t t = 0; t < mesh_.triangleCount; ++t, i += 3) {
    const Vec3 n = detail::triangleNormal(v[i].position, v[i + 1].position, v[i + 2].position);
    v[i].normal = v[i + 1].normal = v[i + 2].normal = n;
  }
  // i carries on from the end of the triangle run, which is where the quad run starts.
  for (int32_t q = 0; q < mesh_.quadCount; ++q, i += 4) {
    const Vec3 n = detail::quadNormal(v[i].position, v[i + 1].position, v[i + 2].position, v[i + 3].position);
    v[i].normal = v[i + 1].normal = v[i + 2].normal = v[i + 3].normal = n;
  }
}

}  // namespace pelmar
