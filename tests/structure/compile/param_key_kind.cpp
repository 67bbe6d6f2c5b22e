// Compiled by tests/structure/check_compile.cmake, once per case: a parameter
// read through its key compiles only as the parameter class of its kind, and
// a key of a name the table lacks does not compile at all.
#include "bitmap/bitmap_params.h"
#include "graph/params.h"

namespace pelmar {

int32_t readRadius(const Operator& op) {
#if defined(CASE_RIGHT_KIND)
  constexpr auto kRadius = paramKey<kParams_Radial, "radius">();
  IntOperator* radius = op.param(kRadius);
  return radius->getValue();
#elif defined(CASE_WRONG_KIND)
  constexpr auto kRadius = paramKey<kParams_Radial, "radius">();
  FloatOperator* radius = op.param(kRadius);  // an int parameter read as a float
  return int32_t(radius->getValue());
#elif defined(CASE_WRONG_KEY_TYPE)
  constexpr auto kRadius = paramKey<kParams_Radial, "radius">();
  const ParamKey<ParamKind::Float> asFloat = kRadius;  // a key passed on as another kind
  return int32_t(op.param(asFloat)->getValue());
#elif defined(CASE_MISSPELT_NAME)
  constexpr auto kRadius = paramKey<kParams_Radial, "radious">();
  return op.param(kRadius)->getValue();
#endif
}

}  // namespace pelmar
