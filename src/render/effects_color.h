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
  static constexpr auto kMulR = paramKey<kParams_ChannelMixer, "mulR">();
  static constexpr auto kMulG = paramKey<kParams_ChannelMixer, "mulG">();
  static constexpr auto kMulB = paramKey<kParams_ChannelMixer, "mulB">();
  static constexpr auto kMulA = paramKey<kParams_ChannelMixer, "mulA">();
  static constexpr auto kAdd = paramKey<kParams_ChannelMixer, "add">();

  ChannelMixer() { initParams(kParams); }
  // Re-renders only when something it reads changed.
  void update() override;
  void apply();
};

class fxContrast : public EffectOperator {
  PELMAR_OPERATOR(fxContrast)
 public:
  static constexpr auto kFactor = paramKey<kParams_fxContrast, "factor">();
  static constexpr auto kOffset = paramKey<kParams_fxContrast, "offset">();

  fxContrast() { initParams(kParams); }
  void update() override;
  void apply();
};

class fxDisplace2D : public EffectOperator {
  PELMAR_OPERATOR(fxDisplace2D)
 public:
  static constexpr auto kDistance = paramKey<kParams_fxDisplace2D, "distance">();
  static constexpr auto kAngle = paramKey<kParams_fxDisplace2D, "angle">();
  static constexpr auto kClampEdges = paramKey<kParams_fxDisplace2D, "clampEdges">();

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
  static constexpr auto kStrength = paramKey<kParams_RenderDisplace2DHeight, "strength">();
  static constexpr auto kRadius = paramKey<kParams_RenderDisplace2DHeight, "radius">();

  RenderDisplace2DHeight() { initParams(kParams); }
  // Re-renders only when something it reads changed.
  void update() override;
  void apply();
};

}  // namespace pelmar
