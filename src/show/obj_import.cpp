// Wavefront OBJ -> external mesh record, through tinyobjloader (triangles and
// quads are kept as written; larger polygons become triangle fans).
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include <cmath>
#include <map>
#include <tuple>

#include "show/assets.h"
#include "show/show_binary.h"

namespace pelmar::show {

namespace {

uint8_t colorByte(float c) {
  const float v = std::round(c * 255.0f);
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

bool importObj(const std::string& path, MeshRecord& out, std::string& error) {
  tinyobj::ObjReaderConfig config;
  config.triangulate = false;
  config.vertex_color = false;  // colours only when every vertex has them
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(path, config)) {
    error = reader.Error().empty() ? "cannot read " + path : reader.Error();
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  }
  const tinyobj::attrib_t& a = reader.GetAttrib();
  out = MeshRecord{};
  for (size_t i = 0; i + 2 < a.vertices.size(); i += 3)
    out.positions.push_back({a.vertices[i], a.vertices[i + 1], a.vertices[i + 2]});
  for (size_t i = 0; i + 2 < a.normals.size(); i += 3)
    out.normals.push_back({a.normals[i], a.normals[i + 1], a.normals[i + 2]});
  for (size_t i = 0; i + 1 < a.texcoords.size(); i += 2) out.uvs.push_back({a.texcoords[i], a.texcoords[i + 1]});
  const bool perVertexColor = !a.colors.empty() && a.colors.size() == a.vertices.size();
  if (perVertexColor) {
    for (size_t i = 0; i + 2 < a.colors.size(); i += 3)
      out.colors.push_back({colorByte(a.colors[i]), colorByte(a.colors[i + 1]), colorByte(a.colors[i + 2]), 255});
  } else {
    out.colors.push_back({255, 255, 255, 255});
  }

  // One vertex reference per distinct (position, normal, uv, colour) corner.
  std::map<std::tuple<int, int, int, int>, int32_t> corners;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    size_t at = 0;
    for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
      const size_t n = shape.mesh.num_face_vertices[f];
      if (at + n > shape.mesh.indices.size()) break;
      // The polygon's own normal (Newell's method) for corners without one.
      int faceNormal = -1;
      std::vector<int32_t> face;
      // Every corner's position is checked before any is used: the face
      // normal below reads all corners of the polygon.
      for (size_t k = 0; k < n; ++k) {
        const tinyobj::index_t& idx = shape.mesh.indices[at + k];
        if (idx.vertex_index < 0 || size_t(idx.vertex_index) >= out.positions.size()) {
          error = path + ": face " + std::to_string(f) + " names position " + std::to_string(idx.vertex_index + 1) +
                  ", which does not exist";
          return false;
        }
      }
      for (size_t k = 0; k < n; ++k) {
        const tinyobj::index_t& idx = shape.mesh.indices[at + k];
        if (idx.normal_index >= int(out.normals.size()) || idx.texcoord_index >= int(out.uvs.size())) {
          error = path + ": face " + std::to_string(f) + " names a normal or texture coordinate that does not exist";
          return false;
        }
        int normal = idx.normal_index;
        if (normal < 0) {
          if (faceNormal < 0) {
            float nx = 0, ny = 0, nz = 0;
            for (size_t j = 0; j < n; ++j) {
              const auto& p = out.positions[size_t(shape.mesh.indices[at + j].vertex_index)];
              const auto& q = out.positions[size_t(shape.mesh.indices[at + (j + 1) % n].vertex_index)];
              nx += (p[1] - q[1]) * (p[2] + q[2]);
              ny += (p[2] - q[2]) * (p[0] + q[0]);
              nz += (p[0] - q[0]) * (p[1] + q[1]);
            }
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            out.normals.push_back(len > 0 ? std::array<float, 3>{nx / len, ny / len, nz / len}
                                          : std::array<float, 3>{0, 0, 1});
            faceNormal = int(out.normals.size()) - 1;
          }
          normal = faceNormal;
        }
        const int color = perVertexColor ? idx.vertex_index : 0;
        auto key = std::make_tuple(idx.vertex_index, normal, idx.texcoord_index, color);
        auto it = corners.find(key);
        if (it == corners.end()) {
          MeshRef ref;
          ref.position = idx.vertex_index;
          ref.normal = normal;
          ref.color = color;
          if (idx.texcoord_index >= 0) ref.uvs.push_back(idx.texcoord_index);
          out.refs.push_back(std::move(ref));
          it = corners.emplace(key, int32_t(out.refs.size()) - 1).first;
        }
        face.push_back(it->second);
      }
      // The player takes faces of up to four corners: larger polygons become
      // triangle fans.
      if (face.size() <= 4) {
        out.faces.push_back(std::move(face));
      } else {
        for (size_t k = 1; k + 1 < face.size(); ++k) out.faces.push_back({face[0], face[k], face[k + 1]});
      }
      at += n;
    }
  }
  // The player draws a mesh only when every corner has as many texture
  // coordinates as the others.
  for (const MeshRef& r : out.refs)
    if (r.uvs.size() != out.refs[0].uvs.size()) {
      error = path + ": some corners have texture coordinates and others have none";
      return false;
    }
  const std::string problem = describeMeshProblem(out);
  if (!problem.empty()) {
    error = path + ": " + problem;
    return false;
  }
  return true;
}

}  // namespace pelmar::show
