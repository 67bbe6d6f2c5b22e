// Bitmap generators: images made from parameters, optionally drawn over an
// input.
//
//   Canvas       - flat colour at the size of its own size record
//   Rect         - rectangle, over the input or on its own colour
//   Radial       - disc, ring or repeating radial ramp through a gamma table
//   Gradient     - linear ramp along a segment through a gamma table
//   PerlinNoise  - value noise octaves mapped onto a colour range
#pragma once
#include <vector>

#include "bitmap/bitmap_operator.h"
#include "bitmap/bitmap_params.h"

namespace pelmar {

class Canvas : public BitmapOperator {
  PELMAR_OPERATOR(Canvas)
 public:
  Canvas() { initParams(kParams); }
  // Size record (width, height), then the fill colour.
  void load(Reader& reader) override;
  void adaptSize() override {}
  void update() override;

 private:
  static constexpr auto kFill = paramKey<kParams_Canvas, "fill">();
};

class Rect : public BitmapOperator {
  PELMAR_OPERATOR(Rect)
 public:
  Rect() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kPosition = paramKey<kParams_Rect, "position">();
  static constexpr auto kSize = paramKey<kParams_Rect, "size">();
  static constexpr auto kColor = paramKey<kParams_Rect, "color">();
};

class Radial : public BitmapOperator {
  PELMAR_OPERATOR(Radial)
 public:
  Radial() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kMode = paramKey<kParams_Radial, "mode">();
  static constexpr auto kCenter = paramKey<kParams_Radial, "center">();
  static constexpr auto kRadius = paramKey<kParams_Radial, "radius">();
  static constexpr auto kInnerColor = paramKey<kParams_Radial, "innerColor">();
  static constexpr auto kGamma = paramKey<kParams_Radial, "gamma">();
  static constexpr auto kOuterColor = paramKey<kParams_Radial, "outerColor">();
};

class Gradient : public BitmapOperator {
  PELMAR_OPERATOR(Gradient)
 public:
  Gradient() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kMode = paramKey<kParams_Gradient, "mode">();
  static constexpr auto kStart = paramKey<kParams_Gradient, "start">();
  static constexpr auto kEnd = paramKey<kParams_Gradient, "end">();
  static constexpr auto kStartColor = paramKey<kParams_Gradient, "startColor">();
  static constexpr auto kGamma = paramKey<kParams_Gradient, "gamma">();
  static constexpr auto kEndColor = paramKey<kParams_Gradient, "endColor">();
};

class PerlinNoise : public BitmapOperator {
  PELMAR_OPERATOR(PerlinNoise)
 public:
  PerlinNoise() : BitmapOperator(256, 256) { initParams(kParams); }
  void update() override;
  uint64_t heldBytes() const override { return BitmapOperator::heldBytes() + values_.capacity() * sizeof(float); }

 private:
  static constexpr auto kPersistence = paramKey<kParams_PerlinNoise, "persistence">();
  static constexpr auto kUnusedInt1 = paramKey<kParams_PerlinNoise, "unusedInt1">();
  static constexpr auto kOctaves = paramKey<kParams_PerlinNoise, "octaves">();
  static constexpr auto kSeed = paramKey<kParams_PerlinNoise, "seed">();
  static constexpr auto kTiling = paramKey<kParams_PerlinNoise, "tiling">();
  static constexpr auto kLow = paramKey<kParams_PerlinNoise, "low">();
  static constexpr auto kHigh = paramKey<kParams_PerlinNoise, "high">();
  ChargedVector<float> values_;  // one sample per output pixel
};

}  // namespace pelmar
