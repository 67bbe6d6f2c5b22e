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
  static constexpr int kFill = paramIndex(kParams_Canvas, "fill");
};

class Rect : public BitmapOperator {
  PELMAR_OPERATOR(Rect)
 public:
  Rect() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kPosition = paramIndex(kParams_Rect, "position");
  static constexpr int kSize = paramIndex(kParams_Rect, "size");
  static constexpr int kColor = paramIndex(kParams_Rect, "color");
};

class Radial : public BitmapOperator {
  PELMAR_OPERATOR(Radial)
 public:
  Radial() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kMode = paramIndex(kParams_Radial, "mode");
  static constexpr int kCenter = paramIndex(kParams_Radial, "center");
  static constexpr int kRadius = paramIndex(kParams_Radial, "radius");
  static constexpr int kInnerColor = paramIndex(kParams_Radial, "innerColor");
  static constexpr int kGamma = paramIndex(kParams_Radial, "gamma");
  static constexpr int kOuterColor = paramIndex(kParams_Radial, "outerColor");
};

class Gradient : public BitmapOperator {
  PELMAR_OPERATOR(Gradient)
 public:
  Gradient() { initParams(kParams); }
  void update() override;

 private:
  static constexpr int kMode = paramIndex(kParams_Gradient, "mode");
  static constexpr int kStart = paramIndex(kParams_Gradient, "start");
  static constexpr int kEnd = paramIndex(kParams_Gradient, "end");
  static constexpr int kStartColor = paramIndex(kParams_Gradient, "startColor");
  static constexpr int kGamma = paramIndex(kParams_Gradient, "gamma");
  static constexpr int kEndColor = paramIndex(kParams_Gradient, "endColor");
};

class PerlinNoise : public BitmapOperator {
  PELMAR_OPERATOR(PerlinNoise)
 public:
  PerlinNoise() : BitmapOperator(256, 256) { initParams(kParams); }
  void update() override;
  uint64_t heldBytes() const override {
    return BitmapOperator::heldBytes() + values_.capacity() * sizeof(float);
  }

 private:
  static constexpr int kPersistence = paramIndex(kParams_PerlinNoise, "persistence");
  static constexpr int kUnusedInt1 = paramIndex(kParams_PerlinNoise, "unusedInt1");
  static constexpr int kOctaves = paramIndex(kParams_PerlinNoise, "octaves");
  static constexpr int kSeed = paramIndex(kParams_PerlinNoise, "seed");
  static constexpr int kTiling = paramIndex(kParams_PerlinNoise, "tiling");
  static constexpr int kLow = paramIndex(kParams_PerlinNoise, "low");
  static constexpr int kHigh = paramIndex(kParams_PerlinNoise, "high");
  ChargedVector<float> values_;  // one sample per output pixel
};

}  // namespace pelmar
