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
