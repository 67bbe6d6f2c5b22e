// Merge: input 0 is the base; every further input is a layer centred on the
// result so far, shifted by an offset, clipped, and combined pixel by pixel
// through a blend function (per channel) and a compositing function (how the
// blended value and the two alphas make the output pixel).
#pragma once
#include "bitmap/bitmap_operator.h"
#include "bitmap/bitmap_params.h"

namespace pelmar {

inline constexpr int32_t kMergeBlendCount = 15;     // blend functions 0..14
inline constexpr int32_t kMergeCompositeCount = 7;  // compositing functions 0..6

class Merge : public BitmapOperator {
  PELMAR_OPERATOR(Merge)
 public:
  Merge() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kBlend = paramKey<kParams_Merge, "blend">();
  static constexpr auto kComposite = paramKey<kParams_Merge, "composite">();
  static constexpr auto kClamp = paramKey<kParams_Merge, "clamp">();
  static constexpr auto kSelect1 = paramKey<kParams_Merge, "select1">();
  static constexpr auto kSelect2 = paramKey<kParams_Merge, "select2">();
  static constexpr auto kOffset = paramKey<kParams_Merge, "offset">();
  // The selected functions; a parameter out of range keeps the previous one.
  int32_t blend_ = 0;
  int32_t composite_ = 0;
};

// Overlap of a layer (lw x lh) placed on a base (bw x bh): centred, shifted by
// (dx, dy), the position clamped to -lw..bw-1 (and likewise vertically).
struct MergePlacement {
  int32_t baseX, baseY;    // first overlapping base pixel
  int32_t layerX, layerY;  // first overlapping layer pixel
  int32_t width, height;   // size of the overlap (0 when none)
};
MergePlacement placeLayer(int32_t bw, int32_t bh, int32_t lw, int32_t lh, int32_t dx, int32_t dy);

}  // namespace pelmar
