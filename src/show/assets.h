// Files a show embeds or writes beside its source.
//
//   readFileBytes / writeFileBytes - whole files
//   checkPng        - the PNG decodes with libpng (what the player will do)
//   pngKindNotShown / convertPngToRgba8 - PNGs the player shows as a red
//                     square (palette, grey, 16-bit), and their 8-bit RGBA form
//   importObj       - Wavefront OBJ -> external mesh record
//   meshToSource / meshFromSource  - the external mesh record as JSON, exact
//                     (the form `dump` writes beside the source)
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "show/json_source.h"
#include "show/show_model.h"

namespace pelmar::show {

std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path);
bool writeFileBytes(const std::string& path, const void* data, size_t size);
// `dir`/`path` unless path is absolute.
std::string resolvePath(const std::string& dir, const std::string& path);
std::string directoryOf(const std::string& path);

// "" when libpng decodes the image, otherwise libpng's complaint.
std::string checkPng(const std::vector<uint8_t>& png);

// The player shows 8-bit RGB and RGBA PNGs and a red 512 x 512 square for
// every other kind. For a PNG that checkPng accepted: "" when the player shows
// it, otherwise its kind ("a palette PNG (4-bit)", "a grey PNG (16-bit)").
std::string pngKindNotShown(const std::vector<uint8_t>& png);

// Decodes a PNG of any kind and encodes its pixels again as an 8-bit RGBA PNG,
// which the player shows: palette entries and grey levels as stored (no gamma
// correction, as the player copies RGB bytes), transparency from a tRNS chunk,
// 16-bit channels scaled to 8 bits with rounding. "" on success, otherwise
// libpng's complaint.
std::string convertPngToRgba8(const std::vector<uint8_t>& png, std::vector<uint8_t>& out);

// Positions, normals and texture coordinates of the OBJ file become the
// record's tables; each distinct corner (position, normal, texture
// coordinate, colour) becomes one vertex reference; triangles and quads stay
// as they are, larger polygons become triangle fans. Faces without normals
// get their polygon's normal; vertex colours ("v x y z r g b") are kept,
// otherwise every corner is opaque white.
bool importObj(const std::string& path, MeshRecord& out, std::string& error);

SourceValue meshToSource(const MeshRecord& mesh);
// "" on success, otherwise the problem (with the line it is on).
std::string meshFromSource(const SourceValue& v, MeshRecord& out);

}  // namespace pelmar::show
