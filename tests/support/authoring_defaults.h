// The catalogue's authoring defaults applied to an operator built in C++,
// for tests and benchmarks about "a class as an author would leave it" (the
// engine itself starts every parameter at 0, as the file format does).
// Header-only and free of GoogleTest, so the benchmarks can use it too.
#pragma once
#include <cstdint>

#include "graph/catalogue.h"
#include "graph/operator.h"
#include "graph/params.h"

namespace pelmar::testing {

// Sets every parameter of `op` to its class's authoring default, the value
// pelmar-show's reader gives an omitted parameter.
inline void applyAuthoringDefaults(Operator& op) {
  const ClassInfo* info = classInfo(op.typeId());
  if (!info) return;
  for (int i = 0; info->params[i].name && i < op.paramCount(); ++i) {
    const ParamSpec& entry = info->params[i];
    Operator* p = op.param(i);
    if (auto* v = dynamic_cast<IntOperator*>(p)) {
      v->setValue(int32_t(entry.def[0]));
    } else if (auto* f = dynamic_cast<FloatOperator*>(p)) {
      f->setValue(entry.def[0]);
    } else if (auto* text = dynamic_cast<StringOperator*>(p)) {
      text->setText(SimpleString(entry.text ? entry.text : ""));
    } else {
      // Vector and colour kinds: one component operator per value.
      for (int k = 0; k < p->paramCount(); ++k) {
        if (auto* ci = dynamic_cast<IntOperator*>(p->param(k))) ci->setValue(int32_t(entry.def[k]));
        if (auto* cf = dynamic_cast<FloatOperator*>(p->param(k))) cf->setValue(entry.def[k]);
      }
    }
  }
}

}  // namespace pelmar::testing
