// ExternalMesh: reading the indexed mesh record and expanding it into
// triangles and quads.
#include "mesh/external_mesh.h"

#include <string>
#include <vector>

namespace pelmar {

namespace {

// One corner definition: indices into the tables (-1 = no tangent/binormal),
// how many texture indices it carries and the first of them.
struct CornerRef {
  int32_t position, normal, tangent, binormal, color;
  int32_t texCount, firstTex;
};

class RecordReader {
 public:
  explicit RecordReader(Reader& r) : r_(r) {}

  bool ok() const { return !r_.failed(); }

  // A table count: non-negative, and the table's bytes must be present.
  int32_t count(const char* what, size_t bytesEach) {
    const size_t at = r_.cursor();
    const int32_t n = r_.i32();
    return r_.checkCount(n, bytesEach, what, at) ? n : 0;
  }

  std::vector<Vec3> vec3Table(const char* what) {
    std::vector<Vec3> t(size_t(count(what, 12)));
    for (Vec3& v : t) v = {r_.f32(), r_.f32(), r_.f32()};
    return t;
  }

  // An index that must lie in 0..size-1 (or be -1 when `optional`).
  int32_t index(const char* what, int32_t owner, const char* ownerKind, size_t size,
                bool optional = false) {
    const int32_t i = r_.i32();
    if (!ok()) return 0;
    if (optional && i == -1) return i;
    if (i < 0 || size_t(i) >= size) {
      fail(std::string(ownerKind) + " " + std::to_string(owner) + " names " + what + " " +
           std::to_string(i) + "; the " + what + " table holds " + std::to_string(size));
      return 0;
    }
    return i;
  }

  void fail(const std::string& message) {
    if (ok()) r_.fail("ExternalMesh: " + message);
  }

  Reader& raw() { return r_; }

 private:
  Reader& r_;
};

}  // namespace

void ExternalMesh::load(Reader& reader) {
  clearMesh();
  RecordReader in(reader);
  const std::vector<Vec3> positions = in.vec3Table("position");
  const std::vector<Vec3> normals = in.vec3Table("normal");
  const std::vector<Vec3> tangents = in.vec3Table("tangent");
  const std::vector<Vec3> binormals = in.vec3Table("binormal");
  std::vector<uint32_t> colors(size_t(in.count("colour", 4)));
  for (uint32_t& c : colors) c = reader.u32();
  std::vector<float> texcoords(2 * size_t(in.count("texture coordinate", 8)));
  for (float& f : texcoords) f = reader.f32();
  const size_t texCount = texcoords.size() / 2;

  std::vector<CornerRef> refs(size_t(in.count("vertex reference", 24)));
  for (size_t n = 0; n < refs.size() && in.ok(); ++n) {
    const int32_t id = int32_t(n);
    CornerRef& ref = refs[n];
    ref.position = in.index("position", id, "vertex reference", positions.size());
    ref.normal = in.index("normal", id, "vertex reference", normals.size());
    ref.tangent = in.index("tangent", id, "vertex reference", tangents.size(), true);
    ref.binormal = in.index("binormal", id, "vertex reference", binormals.size(), true);
    ref.color = in.index("colour", id, "vertex reference", colors.size());
    ref.texCount = in.count("texture index", 4);
    ref.firstTex = 0;
    for (int32_t k = 0; k < ref.texCount && in.ok(); ++k) {
      const int32_t t = in.index("texture coordinate", id, "vertex reference", texCount);
      if (k == 0) ref.firstTex = t;
    }
  }

  // Faces: their corner lists, checked and kept until the whole record is read.
  const int32_t faceCount = in.count("face", 4);
  std::vector<int32_t> faceSizes(static_cast<size_t>(faceCount));
  std::vector<int32_t> corners;
  int64_t triangles = 0, quads = 0;
  for (int32_t f = 0; f < faceCount && in.ok(); ++f) {
    const int32_t k = in.count("face corner", 4);
    if (k > 4) {
      in.fail("face " + std::to_string(f) + " has " + std::to_string(k) +
              " corners; faces have at most 4");
      break;
    }
    faceSizes[size_t(f)] = k;
    (k == 3 ? triangles : quads) += 1;
    for (int32_t c = 0; c < k && in.ok(); ++c)
      corners.push_back(in.index("vertex reference", f, "face", refs.size()));
  }
  if (!in.ok()) return;
  if (meshVertexTotal(0, 0, triangles, quads) > kMaxMeshVertices) {
    in.fail(std::to_string(triangles) + " triangles and " + std::to_string(quads) +
            " quads exceed " + std::to_string(kMaxMeshVertices) + " vertices");
    return;
  }

  // Expand: triangles first, then quads; a face of fewer than three corners
  // becomes a quad whose missing corners keep the default vertex. Every
  // corner used must carry the same number of texture indices (at most 2);
  // otherwise the mesh stays empty.
  std::vector<MeshVertex> triangleVerts, quadVerts;
  triangleVerts.reserve(size_t(3 * triangles));
  quadVerts.reserve(size_t(4 * quads));
  int32_t fixedTexCount = -1;
  size_t next = 0;
  for (int32_t k : faceSizes) {
    std::vector<MeshVertex>& out = k == 3 ? triangleVerts : quadVerts;
    const size_t first = out.size();
    out.resize(first + (k == 3 ? 3 : 4));
    for (int32_t c = 0; c < k; ++c) {
      const CornerRef& ref = refs[size_t(corners[next++])];
      if (fixedTexCount < 0) fixedTexCount = ref.texCount;
      if (ref.texCount != fixedTexCount || fixedTexCount > 2) return;
      MeshVertex& v = out[first + size_t(c)];
      v.position = positions[size_t(ref.position)];
      v.normal = normals[size_t(ref.normal)];
      v.tangent = ref.tangent >= 0 ? tangents[size_t(ref.tangent)] : Vec3{0, 0, 0};
      v.binormal = ref.binormal >= 0 ? binormals[size_t(ref.binormal)] : Vec3{0, 0, 0};
      const uint32_t rgba = colors[size_t(ref.color)];
      for (int b = 0; b < 4; ++b) v.color[b] = uint8_t(rgba >> (8 * b));
      if (ref.texCount > 0) {
        const float* uv = &texcoords[2 * size_t(ref.firstTex)];
        v.uv0[0] = v.uv1[0] = uv[0];
        v.uv0[1] = v.uv1[1] = uv[1];
      }
    }
  }
  mesh_.vertices = std::move(triangleVerts);
  mesh_.vertices.insert(mesh_.vertices.end(), quadVerts.begin(), quadVerts.end());
  mesh_.triangleCount = int32_t(triangles);
  mesh_.quadCount = int32_t(quads);
  if (triangles + quads > 0) mesh_.meshTag = 2;
  Operator::load(reader);
}

void ExternalMesh::update() {
  if (!beginUpdate()) return;
  for (Operator* in : inputs)
    if (in && in->isDirty()) in->update();
}

}  // namespace pelmar
