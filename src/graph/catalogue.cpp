// Names of the catalogue's enumerations. The table itself is composed in
// src/registry/catalogue_table.cpp, above every family.
#include "graph/catalogue.h"

namespace pelmar {

const char* familyName(Family f) {
  switch (f) {
    case Family::Float: return "float";
    case Family::Bitmap: return "bitmap";
    case Family::Mesh: return "mesh";
    case Family::Scene: return "scene";
    case Family::Render: return "render";
    case Family::Array: return "array";
    case Family::Spline: return "spline";
    case Family::Text: return "text";
  }
  // Reached only for a value outside the named enumerators.
  return "?";
}

const char* kindName(ParamKind k) {
  switch (k) {
    case ParamKind::Int: return "Int";
    case ParamKind::Float: return "Float";
    case ParamKind::Color: return "Color";
    case ParamKind::Vector2Int: return "Vector2Int";
    case ParamKind::Vector2Float: return "Vector2Float";
    case ParamKind::Vector3Int: return "Vector3Int";
    case ParamKind::Vector3Float: return "Vector3Float";
    case ParamKind::Vector4Float: return "Vector4Float";
    case ParamKind::String: return "String";
  }
  return "?";
}

// String counts as one component and Color as four (R, G, B, A). For example, Vector3Int gives 3.
// Any other value falls back to 1.
int kindComponents(ParamKind k) {
  switch (k) {
    case ParamKind::Int:
    case ParamKind::Float:
    case ParamKind::String: return 1;
    case ParamKind::Vector2Int:
    case ParamKind::Vector2Float: return 2;
    case ParamKind::Vector3Int:
    case ParamKind::Vector3Float: return 3;
    case ParamKind::Color:
    case ParamKind::Vector4Float: return 4;
  }
  return 1;
}

}  // namespace pelmar

namespace pelmar {

bool valueFromName(const ValueNames& names, std::string_view text, int32_t& out) {
  auto one = [&](std::string_view name, int32_t& v) {
    for (int i = 0; i < names.count; ++i)
      if (name == names.values[i].name) {
        v = names.values[i].value;
        return true;
      }
    return false;
  };
  // Without flags the whole text must equal one name. With flags it is split at each '|' and the
  // pieces' values are ORed, so "color|depth" gives 3.
  if (!names.flags) return one(text, out);
  int32_t bits = 0;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    int32_t v;
    // An empty piece, as in "a||b" or a trailing '|', fails unless some name is empty. On failure
    // `out` is left untouched.
    if (!one(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start), v)) return false;
    bits |= v;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  out = bits;
  return true;
}

std::string nameOfValue(const ValueNames& names, int32_t value) {
  // An exact match is tried first, so a value with its own name gets that name rather than a
  // combination of bits.
  for (int i = 0; i < names.count; ++i)
    if (names.values[i].value == value) return names.values[i].name;
  // Zero and negative values are never split into bits.
  if (!names.flags || value <= 0) return "";
  // Bits from the lowest up, each one named.
  std::string s;
  for (int bit = 0; bit < 31; ++bit) {
    const int32_t b = int32_t(1) << bit;
    if (!(value & b)) continue;
    std::string part;
    for (int i = 0; i < names.count; ++i)
      if (names.values[i].value == b) part = names.values[i].name;
    // One unnamed bit empties the whole result. For example, 5 gives "" when only 1 is named.
    if (part.empty()) return "";
    s += (s.empty() ? "" : "|") + part;
  }
  return s;
}

// Reads the doc table directly, so `index` must be a position in the class's ParamSpec order,
// which docsMatch keeps aligned with the docs.
const ParamDoc& paramDoc(const ClassInfo& c, int index) { return c.doc->params[index]; }

}  // namespace pelmar
