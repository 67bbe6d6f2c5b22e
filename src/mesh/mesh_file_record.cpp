// Reading the indexed mesh record, with every count and index checked as it
// is read, so the error names the offset of the bad value.
#include "mesh/mesh_file_record.h"

#include <string>

#include "mesh/mesh_operator.h"

namespace pelmar::records {

namespace {

// Wraps the reader so that every table count and index goes through one check, and every content
// error gets the "ExternalMesh: " prefix.
class Checked {
 public:
  explicit Checked(Reader& r) : r_(r) {}

  bool ok() const { return !r_.failed(); }

  // A table count: non-negative, and the table's bytes must be present.
  template <class V>
  bool sized(V& v, const char* what, size_t bytesEach) {
    // The offset is taken before the count is read, so an error names the count's own position.
    const size_t at = r_.cursor();
    const int32_t n = r_.i32();
    if (!r_.checkCount(n, bytesEach, what, at)) return false;
    // Resizing happens only after checkCount, so no table is sized beyond the bytes left divided
    // by bytesEach.
    v.resize(size_t(n));
    return true;
  }

  template <size_t N>
  bool floats(std::vector<std::array<float, N>>& t, const char* what) {
    // Each entry is N floats of 4 bytes, for example 12 bytes for an x y z entry.
    if (!sized(t, what, 4 * N)) return false;
    for (auto& e : t)
      for (float& f : e) f = r_.f32();
    return ok();
  }

  // An index that must lie in 0..size-1 (or be -1 when `optional`).
  bool index(int32_t& i, const char* what, size_t owner, const char* ownerKind, size_t size, bool optional = false) {
    i = r_.i32();
    // A truncated index read stops here, and the reader's truncation message stands instead of an
    // index message.
    if (!ok()) return false;
    // Only -1 is accepted as "none"; any other negative value still fails below.
    if (optional && i == -1) return true;
    if (i < 0 || size_t(i) >= size)
      return fail(std::string(ownerKind) + " " + std::to_string(owner) + " names " + what + " " + std::to_string(i) +
                  "; the " + what + " table holds " + std::to_string(size));
    return true;
  }

  bool fail(const std::string& message) {
    // Does not overwrite an earlier error, and always returns false so that callers can return its
    // result directly.
    if (ok()) r_.fail("ExternalMesh: " + message);
    return false;
  }

 private:
  Reader& r_;
};

}  // namespace

bool readMeshRecord(Reader& reader, MeshRecord& m) {
  m = MeshRecord{};
  Checked in(reader);
  if (!in.floats(m.positions, "position") || !in.floats(m.normals, "normal") || !in.floats(m.tangents, "tangent") ||
      !in.floats(m.binormals, "binormal"))
    return false;
  if (!in.sized(m.colors, "colour", 4)) return false;
  for (auto& c : m.colors)
    for (uint8_t& b : c) b = reader.u8();
  if (!in.floats(m.uvs, "texture coordinate")) return false;

  // 24 bytes is the least a reference can take (five indices and the texture index count, 4 bytes
  // each); it only bounds the count.
  if (!in.sized(m.refs, "vertex reference", 24)) return false;
  for (size_t n = 0; n < m.refs.size(); ++n) {
    MeshRef& ref = m.refs[n];
    const char* kind = "vertex reference";
    if (!in.index(ref.position, "position", n, kind, m.positions.size()) ||
        !in.index(ref.normal, "normal", n, kind, m.normals.size()) ||
        !in.index(ref.tangent, "tangent", n, kind, m.tangents.size(), true) ||
        !in.index(ref.binormal, "binormal", n, kind, m.binormals.size(), true) ||
        !in.index(ref.color, "colour", n, kind, m.colors.size()) || !in.sized(ref.uvs, "texture index", 4))
      return false;
    for (int32_t& t : ref.uvs)
      if (!in.index(t, "texture coordinate", n, kind, m.uvs.size())) return false;
  }

  // Each face takes at least its 4-byte corner count.
  if (!in.sized(m.faces, "face", 4)) return false;
  int64_t triangles = 0, quads = 0;
  for (size_t f = 0; f < m.faces.size(); ++f) {
    std::vector<int32_t>& face = m.faces[f];
    if (!in.sized(face, "face corner", 4)) return false;
    // Only exactly three corners make a triangle; faces of 0, 1, 2 or 4 corners are counted as
    // quads.
    if (face.size() > 4)
      return in.fail("face " + std::to_string(f) + " has " + std::to_string(face.size()) +
                     " corners; faces have at most 4");
    (face.size() == 3 ? triangles : quads) += 1;
    for (int32_t& c : face)
      if (!in.index(c, "vertex reference", f, "face", m.refs.size())) return false;
  }
  // Computed in 64 bits; for example, 2 triangles and 1 quad need 3·2 + 4·1 = 10 vertices.
  if (meshVertexTotal(0, 0, triangles, quads) > kMaxMeshVertices)
    return in.fail(std::to_string(triangles) + " triangles and " + std::to_string(quads) + " quads exceed " +
                   std::to_string(kMaxMeshVertices) + " vertices");
  return true;
}

}  // namespace pelmar::records
