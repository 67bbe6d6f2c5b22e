// The pieces of the show format around the stream: the PNG chunk walk, the
// mesh record's consistency rules, the progress total and the zlib
// compression of pelmar-show's output (decompression is the player's own,
// graph/container.h).
#include "show/show_binary.h"

#include <zlib.h>

#include <cstring>

#include "mesh/mesh_operator.h"

namespace pelmar::show {

// Each PNG chunk is a 4-byte big-endian data length, a 4-byte type, the data and a 4-byte CRC, so
// a chunk takes 12 bytes more than its length. The walk returns the offset just past the IEND
// chunk, or 0 on a wrong signature, a chunk cut off by the end of the range, or a length above
// 2^31 - 1. The CRCs are not checked.
size_t pngLength(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) return 0;
  size_t at = 8;
  for (;;) {
    // `at` never passes `size`: it starts at 8 after the size check, and each step adds only a
    // length already checked to fit. So `size - at` cannot wrap, and this test needs the 12 fixed
    // bytes of the next chunk to be present.
    if (size - at < 12) return 0;
    const uint32_t len =
        uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]);
    // This is written as a subtraction so that a large `len` cannot overflow `at + 12 + len`. For
    // example, with size 40, at 8 and len 21, 40 - 8 - 12 = 20 < 21, so the chunk is refused.
    if (len > 0x7fffffffu || size - at - 12 < len) return 0;
    const bool iend = std::memcmp(data + at + 4, "IEND", 4) == 0;
    at += 12 + len;
    // The type is compared before `at` moves on, so the length returned includes IEND's own CRC.
    if (iend) return at;
  }
}

int32_t progressTotalFor(size_t streamSize, bool hasLoading) {
  // The total is the full stream size, whatever the first 30 % of the bar is split into. For
  // example, a 5000-byte stream gets 5000, or 5001 when it has no loading screen and 5000 is the
  // magic value.
  int32_t total = int32_t(streamSize);
  // Without a loading screen the total is the stream's first word, which the
  // loader would take for the loading-screen marker.
  if (!hasLoading && total == kLoadingMagic) total += 1;
  return total;
}

// Only the first problem is reported. Each vertex reference is checked in turn (position, normal,
// tangent, binormal, colour, every texture coordinate), and then the faces. Only tangent and
// binormal may be -1 for "none"; position, normal and colour must always index their table.
std::string describeMeshProblem(const MeshRecord& m) {
  auto inside = [](int32_t i, size_t n) { return i >= 0 && size_t(i) < n; };
  for (size_t r = 0; r < m.refs.size(); ++r) {
    const MeshRef& ref = m.refs[r];
    const std::string at = "vertex reference " + std::to_string(r) + ": ";
    if (!inside(ref.position, m.positions.size()))
      return at + "position index " + std::to_string(ref.position) + " is outside the " +
             std::to_string(m.positions.size()) + " positions";
    if (!inside(ref.normal, m.normals.size()))
      return at + "normal index " + std::to_string(ref.normal) + " is outside the " + std::to_string(m.normals.size()) +
             " normals";
    if (ref.tangent != -1 && !inside(ref.tangent, m.tangents.size()))
      return at + "tangent index " + std::to_string(ref.tangent) + " is outside the " +
             std::to_string(m.tangents.size()) + " tangents";
    if (ref.binormal != -1 && !inside(ref.binormal, m.binormals.size()))
      return at + "binormal index " + std::to_string(ref.binormal) + " is outside the " +
             std::to_string(m.binormals.size()) + " binormals";
    if (!inside(ref.color, m.colors.size()))
      return at + "colour index " + std::to_string(ref.color) + " is outside the " + std::to_string(m.colors.size()) +
             " colours";
    for (int32_t uv : ref.uvs)
      if (!inside(uv, m.uvs.size()))
        return at + "texture coordinate index " + std::to_string(uv) + " is outside the " +
               std::to_string(m.uvs.size()) + " texture coordinates";
  }
  // The sum is 64-bit so that many faces cannot overflow it before the limit is compared.
  int64_t vertices = 0;
  for (size_t f = 0; f < m.faces.size(); ++f) {
    if (m.faces[f].size() > 4)
      return "face " + std::to_string(f) + " has " + std::to_string(m.faces[f].size()) +
             " corners; faces have at most 4";
    // A triangle counts 3 vertices and any other face counts 4. For example, two triangles and one
    // quad need 3 + 3 + 4 = 10.
    vertices += m.faces[f].size() == 3 ? 3 : 4;
    for (int32_t i : m.faces[f])
      if (!inside(i, m.refs.size()))
        return "face " + std::to_string(f) + ": vertex reference " + std::to_string(i) + " is outside the " +
               std::to_string(m.refs.size()) + " references";
  }
  if (vertices > kMaxMeshVertices)
    return "the faces need " + std::to_string(vertices) + " vertices, more than " + std::to_string(kMaxMeshVertices);
  return "";
}

// compressBound gives zlib's worst-case output size for the input. compress2 writes the real
// compressed length back into `size`, and the buffer is then trimmed to it.
std::vector<uint8_t> compressStream(const std::vector<uint8_t>& stream) {
  uLongf size = compressBound(uLong(stream.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, stream.data(), uLong(stream.size()), Z_BEST_COMPRESSION);
  out.resize(size);
  return out;
}

}  // namespace pelmar::show
