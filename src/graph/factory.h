// The operator factory: a new, default-constructed operator for a type id.
#pragma once
#include <memory>

#include "graph/catalogue.h"
#include "graph/operator.h"

namespace pelmar {

// A new operator of the class with that id, or null for an id outside 10..114.
std::unique_ptr<Operator> create(TypeId id);

}  // namespace pelmar
