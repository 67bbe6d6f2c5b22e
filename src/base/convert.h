// Float-to-int conversions with defined results for every input.
#pragma once
#include <cstdint>

namespace pelmar {

// Truncates toward zero like the processor's conversion instruction: NaN and
// values outside the int32 range give INT32_MIN (the "integer indefinite"
// value) instead of undefined behaviour.
inline int32_t truncToInt32(float x) {
  if (x > -2147483648.0f && x < 2147483648.0f) return static_cast<int32_t>(x);
  return INT32_MIN;
}
inline int32_t truncToInt32(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int32_t>(x);
  return INT32_MIN;
}

}  // namespace pelmar
