// The factory: one constructor per type id, expanded from the class list.
// A class whose header is not included by its family's *_classes.h is seen
// as incomplete here and yields null, so families can be added one by one.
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

template <class T, class = void>
struct IsComplete : std::false_type {};
template <class T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

template <class T>
Operator* make() {
  if constexpr (IsComplete<T>::value) {
    static_assert(std::is_base_of_v<Operator, T>);
    return new T;
  } else {
    return nullptr;
  }
}

template <class T>
constexpr bool built() {
  return IsComplete<T>::value;
}

using Maker = Operator* (*)();
constexpr Maker kMakers[] = {
#define PELMAR_X(id, Name, Fam, Rec) &make<Name>,
    PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
};
constexpr bool kBuilt[] = {
#define PELMAR_X(id, Name, Fam, Rec) built<Name>(),
    PELMAR_OPERATOR_CLASSES(PELMAR_X)
#undef PELMAR_X
};
static_assert(std::size(kMakers) == PELMAR_OPERATOR_CLASS_COUNT);

}  // namespace

std::unique_ptr<Operator> create(TypeId id) {
  if (id < kFirstTypeId || id > kLastTypeId) return nullptr;
  return std::unique_ptr<Operator>(kMakers[id - kFirstTypeId]());
}

bool isBuilt(TypeId id) { return id >= kFirstTypeId && id <= kLastTypeId && kBuilt[id - kFirstTypeId]; }

}  // namespace pelmar
