// The box-kernel forms of a blur pass (every weight 1, AVX2), kept apart
// from the float form in blur.cpp; they give the same bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "bitmap/blur.h"

namespace pelmar::detail {

// Which form a pass takes: `box` when the vector level has AVX2 and every
// weight is 1, and within it `fixed` when the sums fit 16 bits and every
// scale has a checked fixed-point form (`mul`, `shift`).
struct BoxPassPlan {
  bool box = false;
  bool fixed = false;
  std::vector<uint16_t> mul;
  int shift = 0;
};
BoxPassPlan planBoxPass(const BlurPassSettings& s, const std::vector<float>& scales);

// Rows y0..y1-1 of a pass whose plan has `box` set.
void boxPassRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s, const std::vector<float>& scales,
                 const BoxPassPlan& plan, int32_t y0, int32_t y1);

}  // namespace pelmar::detail
