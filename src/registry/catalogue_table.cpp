// The class catalogue assembled from the class list, the families'
// parameter tables and the classes' descriptions (registry/class_docs_*.h).
// It includes every family, so it lives here, above them all, and not in the
// graph core.
#include "graph/catalogue.h"

#include <iterator>

#include "bitmap/bitmap_params.h"
#include "graph/float_params.h"
#include "graph/params.h"
#include "registry/class_docs_bitmap.h"
#include "registry/class_docs_mesh.h"
#include "registry/class_docs_render.h"
#include "registry/class_docs_scene.h"
#include "registry/class_docs_values.h"
#include "mesh/mesh_params.h"
#include "render/render_params.h"
#include "scene/scene_params.h"
#include "signal/signal_params.h"
#include "signal/text_params.h"

namespace pelmar {
namespace {

constexpr ClassInfo kCatalogue[] = {
#define PELMAR_X(id, Name, Fam, Rec) {id, #Name, Family::Fam, OwnRecord::Rec, kParams_##Name, &docs::kDoc_##Name},
    PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
};

// Every description names the parameters of its class's table, in order.
#define PELMAR_X(id, Name, Fam, Rec)                                 \
  static_assert(docsMatch(kParams_##Name, docs::kDoc_##Name.params), \
                "the description of " #Name " does not list its parameters in load order");
PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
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

}  // namespace pelmar
