// Helpers shared by the mesh operator sources.
#pragma once
#include "graph/catalogue.h"
#include "mesh/mesh_operator.h"

namespace pelmar::detail {

// The one mesh input of a single-input modifier, brought up to date; null
// when the operator does not have exactly one input or it is not a mesh.
inline MeshOperator* soleMeshInput(Operator* op) {
  if (op->inputs.size() != 1) return nullptr;
  MeshOperator* in = inputAs<MeshOperator>(op, 0);
  if (in && in->isDirty()) pullUpdate(in);
  return in;
}

}  // namespace pelmar::detail
