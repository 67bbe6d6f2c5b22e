// The class catalogue assembled from the class list and the families'
// parameter tables.
#include "graph/catalogue.h"

#include <iterator>

#include "bitmap/bitmap_params.h"
#include "graph/float_params.h"
#include "mesh/mesh_params.h"
#include "render/render_params.h"
#include "scene/scene_params.h"
#include "signal/signal_params.h"
#include "signal/text_params.h"

namespace pelmar {
namespace {

constexpr ClassInfo kCatalogue[] = {
#define PELMAR_X(id, Name, Fam, Rec) {id, #Name, Family::Fam, OwnRecord::Rec, kParams_##Name},
    PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
};
static_assert(std::size(kCatalogue) == PELMAR_OPERATOR_CLASS_COUNT);
static_assert(kLastTypeId - kFirstTypeId + 1 == PELMAR_OPERATOR_CLASS_COUNT);

constexpr bool idsAreDense() {
  for (size_t i = 0; i < std::size(kCatalogue); ++i)
    if (kCatalogue[i].id != kFirstTypeId + TypeId(i)) return false;
  return true;
}
static_assert(idsAreDense(), "the class list must hold ids 10..114 in order");

}  // namespace

const ClassInfo* catalogue() { return kCatalogue; }
int catalogueSize() { return int(std::size(kCatalogue)); }

const ClassInfo* classInfo(TypeId id) {
  if (id < kFirstTypeId || id > kLastTypeId) return nullptr;
  return &kCatalogue[id - kFirstTypeId];
}

const ClassInfo* classInfo(std::string_view name) {
  for (const ClassInfo& c : kCatalogue)
    if (name == c.name) return &c;
  return nullptr;
}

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
