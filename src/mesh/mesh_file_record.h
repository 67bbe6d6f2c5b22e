// The indexed mesh record that ExternalMesh stores in the show data, read and
// written in this one place: the player's ExternalMesh, pelmar-show's decoder
// and encoder and the fuzz targets all go through these (the fixed-size
// records beside it are in graph/records.h).
//
// Layout: position, normal, tangent and binormal tables (count, then x y z
// floats each), the colour table (count, then 4 bytes each), the texture
// coordinate table (count, then u v floats each), the vertex references
// (count, then per reference: position, normal, tangent, binormal and colour
// index, a texture index count and that many texture indices) and the faces
// (count, then per face: a corner count and that many reference indices).
// Tangent and binormal indices may be -1 (none).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graph/reader.h"

namespace pelmar::records {

struct MeshRef {
  int32_t position = 0, normal = 0, tangent = -1, binormal = -1, color = 0;
  std::vector<int32_t> uvs;  // indices into the texture coordinate table
};

struct MeshRecord {
  std::vector<std::array<float, 3>> positions, normals, tangents, binormals;
  std::vector<std::array<uint8_t, 4>> colors;
  std::vector<std::array<float, 2>> uvs;
  std::vector<MeshRef> refs;
  std::vector<std::vector<int32_t>> faces;  // reference indices, 0 to 4 each
};

// Reads the record into `out`. Every count must be non-negative and backed by
// the bytes left, every index must lie in its table, no face may have more
// than four corners, and the faces may need at most kMaxMeshVertices expanded
// vertices (a face of three corners is a triangle, any other a quad).
// Otherwise the reader fails with a message naming the bad value (and
// "ExternalMesh"), and false is returned.
bool readMeshRecord(Reader& r, MeshRecord& out);

// W has i32(int32_t), f32(float) and u8(uint8_t) appends.
template <class W>
void writeMeshRecord(W& w, const MeshRecord& m) {
  auto vec3s = [&](const std::vector<std::array<float, 3>>& t) {
    w.i32(int32_t(t.size()));
    for (const auto& e : t)
      for (float f : e) w.f32(f);
  };
  vec3s(m.positions);
  vec3s(m.normals);
  vec3s(m.tangents);
  vec3s(m.binormals);
  w.i32(int32_t(m.colors.size()));
  for (const auto& c : m.colors)
    for (uint8_t b : c) w.u8(b);
  w.i32(int32_t(m.uvs.size()));
  for (const auto& uv : m.uvs) {
    w.f32(uv[0]);
    w.f32(uv[1]);
  }
  w.i32(int32_t(m.refs.size()));
  for (const MeshRef& ref : m.refs) {
    w.i32(ref.position);
    w.i32(ref.normal);
    w.i32(ref.tangent);
    w.i32(ref.binormal);
    w.i32(ref.color);
    w.i32(int32_t(ref.uvs.size()));
    for (int32_t i : ref.uvs) w.i32(i);
  }
  w.i32(int32_t(m.faces.size()));
  for (const auto& f : m.faces) {
    w.i32(int32_t(f.size()));
    for (int32_t i : f) w.i32(i);
  }
}

}  // namespace pelmar::records
