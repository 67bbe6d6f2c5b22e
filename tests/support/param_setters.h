// Setting an operator's embedded parameters by their names in the class's
// parameter table, for tests: setFloat(op, "radius", 40). A name the table
// does not hold, or a parameter of another kind, fails the test instead of
// writing through a wrong pointer.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "base/math.h"
#include "graph/params.h"
#include "support/authoring_defaults.h"

namespace pelmar::testing {

// The parameter `name` of `op` as a P, or null after recording a failure.
template <class P, class Op>
P* paramNamed(Op& op, std::string_view name) {
  for (int i = 0; Op::kParams[i].name; ++i) {
    if (name != Op::kParams[i].name) continue;
    P* p = dynamic_cast<P*>(op.param(i));
    if (p == nullptr) ADD_FAILURE() << "parameter " << name << " is not of the kind set";
    return p;
  }
  ADD_FAILURE() << "no parameter " << name;
  return nullptr;
}

template <class Op>
void setInt(Op& op, std::string_view name, int32_t v) {
  if (auto* p = paramNamed<IntOperator>(op, name)) p->setValue(v);
}
template <class Op>
void setFloat(Op& op, std::string_view name, float v) {
  if (auto* p = paramNamed<FloatOperator>(op, name)) p->setValue(v);
}
// A colour as bytes R, G, B, A.
template <class Op>
void setColor(Op& op, std::string_view name, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (auto* p = paramNamed<ColorOperator>(op, name))
    p->setColor(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24);
}
template <class Op>
void setVec2i(Op& op, std::string_view name, int32_t x, int32_t y) {
  if (auto* p = paramNamed<Vector2IntOperator>(op, name)) p->set(x, y);
}
template <class Op>
void setVec3i(Op& op, std::string_view name, int32_t x, int32_t y, int32_t z) {
  if (auto* p = paramNamed<Vector3IntOperator>(op, name)) p->set(x, y, z);
}
template <class Op>
void setVec2f(Op& op, std::string_view name, float x, float y) {
  if (auto* p = paramNamed<Vector2FloatOperator>(op, name)) p->set(x, y);
}
template <class Op>
void setVec3f(Op& op, std::string_view name, Vec3 v) {
  if (auto* p = paramNamed<Vector3FloatOperator>(op, name)) p->set(v);
}
template <class Op>
void setVec4f(Op& op, std::string_view name, float x, float y, float z, float w) {
  if (auto* p = paramNamed<Vector4FloatOperator>(op, name)) p->set(x, y, z, w);
}
template <class Op>
void setString(Op& op, std::string_view name, const char* text) {
  if (auto* p = paramNamed<StringOperator>(op, name)) p->setText(SimpleString(text));
}

}  // namespace pelmar::testing
