// Bitmap filters: one input bitmap to an output of the same size. Without a
// bitmap input each performs the base update (opaque black).
//
//   Blur           - separable box, triangle or Gaussian blur
//   AdjustLevel2D  - per-channel levels with gamma
//   DetectEdges    - edge strength of the red channel as grey
//   HSB2RGB        - hue, saturation, lightness bytes to RGB
//   NormalMap      - red channel height to a normal map (height kept in alpha)
#pragma once
#include "bitmap/bitmap_operator.h"
#include "bitmap/bitmap_params.h"

namespace pelmar {

class Blur : public BitmapOperator {
  PELMAR_OPERATOR(Blur)
 public:
  Blur() : BitmapOperator(256, 256), temp_(256, 256) { initParams(kParams); }
  void update() override;
  uint64_t heldBytes() const override { return BitmapOperator::heldBytes() + temp_.count() * 4; }

 private:
  static constexpr auto kType = paramKey<kParams_Blur, "type">();
  static constexpr auto kDirection = paramKey<kParams_Blur, "direction">();
  static constexpr auto kWrap = paramKey<kParams_Blur, "wrap">();
  static constexpr auto kRadius = paramKey<kParams_Blur, "radius">();
  static constexpr auto kIntensity = paramKey<kParams_Blur, "intensity">();
  PixelBuffer temp_;  // result of the horizontal pass when blurring both ways
};

class AdjustLevel2D : public BitmapOperator {
  PELMAR_OPERATOR(AdjustLevel2D)
 public:
  AdjustLevel2D() : BitmapOperator(256, 256) { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kInputLow = paramKey<kParams_AdjustLevel2D, "inputLow">();
  static constexpr auto kInputHigh = paramKey<kParams_AdjustLevel2D, "inputHigh">();
  static constexpr auto kGamma = paramKey<kParams_AdjustLevel2D, "gamma">();
  static constexpr auto kOutputLow = paramKey<kParams_AdjustLevel2D, "outputLow">();
  static constexpr auto kOutputHigh = paramKey<kParams_AdjustLevel2D, "outputHigh">();
  // The per-channel tables and the five colours they were built from: an
  // update with unchanged colours (a new input) reuses them.
  uint32_t lutColors_[5] = {};
  bool lutValid_ = false;
  uint32_t lut_[4][256] = {};
};

class DetectEdges : public BitmapOperator {
  PELMAR_OPERATOR(DetectEdges)
 public:
  DetectEdges() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kStrength = paramKey<kParams_DetectEdges, "strength">();
  static constexpr auto kMode = paramKey<kParams_DetectEdges, "mode">();
};

class HSB2RGB : public BitmapOperator {
  PELMAR_OPERATOR(HSB2RGB)
 public:
  void update() override;
};

class NormalMap : public BitmapOperator {
  PELMAR_OPERATOR(NormalMap)
 public:
  NormalMap() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kStrength = paramKey<kParams_NormalMap, "strength">();
};

}  // namespace pelmar
