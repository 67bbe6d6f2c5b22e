// ExternalMesh: expanding the indexed mesh record (read by
// mesh/mesh_file_record.h) into triangles and quads.
#include "mesh/external_mesh.h"

#include <array>
#include <cstdint>
#include <vector>

#include "mesh/mesh_file_record.h"

namespace pelmar {

void ExternalMesh::load(Reader& reader) {
  clearMesh();
  records::MeshRecord rec;
  if (!records::readMeshRecord(reader, rec)) return;

  int64_t triangles = 0, quads = 0;
  for (const auto& face : rec.faces) (face.size() == 3 ? triangles : quads) += 1;

  // Expand: triangles first, then quads; a face of fewer than three corners
  // becomes a quad whose missing corners keep the default vertex. Every
  // corner used must carry the same number of texture indices (at most 2);
  // otherwise the mesh stays empty.
  VertexArray triangleVerts, quadVerts;
  triangleVerts.reserve(size_t(3 * triangles));
  quadVerts.reserve(size_t(4 * quads));
  size_t fixedTexCount = SIZE_MAX;
  bool consistent = true;
  for (const auto& face : rec.faces) {
    if (!consistent) break;
    VertexArray& out = face.size() == 3 ? triangleVerts : quadVerts;
    const size_t first = out.size();
    out.resize(first + (face.size() == 3 ? 3 : 4));
    for (size_t c = 0; c < face.size(); ++c) {
      const records::MeshRef& ref = rec.refs[size_t(face[c])];
      if (fixedTexCount == SIZE_MAX) fixedTexCount = ref.uvs.size();
      if (ref.uvs.size() != fixedTexCount || fixedTexCount > 2) {
        consistent = false;
        break;
      }
      MeshVertex& v = out[first + c];
      auto vec = [](const std::array<float, 3>& a) { return Vec3{a[0], a[1], a[2]}; };
      v.position = vec(rec.positions[size_t(ref.position)]);
      v.normal = vec(rec.normals[size_t(ref.normal)]);
      v.tangent = ref.tangent >= 0 ? vec(rec.tangents[size_t(ref.tangent)]) : Vec3{0, 0, 0};
      v.binormal = ref.binormal >= 0 ? vec(rec.binormals[size_t(ref.binormal)]) : Vec3{0, 0, 0};
      for (int b = 0; b < 4; ++b) v.color[b] = rec.colors[size_t(ref.color)][size_t(b)];
      if (!ref.uvs.empty()) {
        const std::array<float, 2>& uv = rec.uvs[size_t(ref.uvs[0])];
        v.uv0[0] = v.uv1[0] = uv[0];
        v.uv0[1] = v.uv1[1] = uv[1];
      }
    }
  }
  if (consistent) {
    mesh_.vertices = std::move(triangleVerts);
    mesh_.vertices.insert(mesh_.vertices.end(), quadVerts.begin(), quadVerts.end());
    mesh_.triangleCount = int32_t(triangles);
    mesh_.quadCount = int32_t(quads);
    if (triangles + quads > 0) mesh_.meshTag = 2;
  }
  Operator::load(reader);
}

void ExternalMesh::update() {
  if (!beginUpdate()) return;
  for (Operator* in : inputs)
    if (in && in->isDirty()) pullUpdate(in);
}

}  // namespace pelmar
