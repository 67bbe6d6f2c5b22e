// Colour and displacement effects: one shader pass each into a pooled texture.
//
//   ChannelMixer           - a 4 x 4 colour matrix plus an offset
//   fxContrast             - per-channel scale and offset
//   fxDisplace2D           - shift by a polar offset read from a second image
//   RenderDisplace2DHeight - shift along the slope of a height map
#pragma once
#include "render/effects_common.h"

namespace pelmar {

class ChannelMixer : public EffectOperator {
  PELMAR_OPERATOR(ChannelMixer)
 public:
  static constexpr int kMulR = paramIndex(kParams_ChannelMixer, "mulR");
  static constexpr int kMulG = paramIndex(kParams_ChannelMixer, "mulG");
  static constexpr int kMulB = paramIndex(kParams_ChannelMixer, "mulB");
  static constexpr int kMulA = paramIndex(kParams_ChannelMixer, "mulA");
  static constexpr int kAdd = paramIndex(kParams_ChannelMixer, "add");

  ChannelMixer() { initParams(kParams); }
  // Re-renders only when something it reads changed.
  void update() override;
  void apply();
};

class fxContrast : public EffectOperator {
  PELMAR_OPERATOR(fxContrast)
 public:
  static constexpr int kFactor = paramIndex(kParams_fxContrast, "factor");
  static constexpr int kOffset = paramIndex(kParams_fxContrast, "offset");

  fxContrast() { initParams(kParams); }
  void update() override;
  void apply();
};

class fxDisplace2D : public EffectOperator {
  PELMAR_OPERATOR(fxDisplace2D)
 public:
  static constexpr int kDistance = paramIndex(kParams_fxDisplace2D, "distance");
  static constexpr int kAngle = paramIndex(kParams_fxDisplace2D, "angle");
  static constexpr int kClampEdges = paramIndex(kParams_fxDisplace2D, "clampEdges");

  fxDisplace2D() { initParams(kParams); }
  void update() override;
  void apply();
  // The size of the texture it draws: the larger of the two inputs' sizes on
  // each axis. Its outputSize() stays input 0's, as for every effect: the
  // larger texture is drawn, but what follows sizes itself by the image.
  RenderSize textureSize();
};

class RenderDisplace2DHeight : public EffectOperator {
  PELMAR_OPERATOR(RenderDisplace2DHeight)
 public:
  static constexpr int kStrength = paramIndex(kParams_RenderDisplace2DHeight, "strength");
  static constexpr int kRadius = paramIndex(kParams_RenderDisplace2DHeight, "radius");

  RenderDisplace2DHeight() { initParams(kParams); }
  // Re-renders only when something it reads changed.
  void update() override;
  void apply();
};

}  // namespace pelmar
