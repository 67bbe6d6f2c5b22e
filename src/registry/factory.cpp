// The factory: one constructor per type id, expanded from the class list.
// Every class of the list is constructed here: one whose header its family's
// *_classes.h does not include fails to compile.
#include <iterator>
#include <type_traits>

#include "bitmap/bitmap_classes.h"
#include "graph/float_ops.h"
#include "graph/factory.h"
#include "mesh/mesh_classes.h"
#include "render/render_classes.h"
#include "scene/scene_classes.h"
#include "signal/signal_classes.h"

namespace pelmar {

#define PELMAR_X(id, Name, Fam, Rec) class Name;
PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X

namespace {

template <class T>
Operator* make() {
  static_assert(sizeof(T) > 0, "a class of the list whose header its family's *_classes.h does not include");
  static_assert(std::is_base_of_v<Operator, T>);
  return new T;
}

using Maker = Operator* (*)();
constexpr Maker kMakers[] = {
#define PELMAR_X(id, Name, Fam, Rec) &make<Name>,
    PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
};
static_assert(std::size(kMakers) == PELMAR_OPERATOR_CLASS_COUNT);

}  // namespace

std::unique_ptr<Operator> create(TypeId id) {
  if (id < kFirstTypeId || id > kLastTypeId) return nullptr;
  return std::unique_ptr<Operator>(kMakers[id - kFirstTypeId]());
}

}  // namespace pelmar
