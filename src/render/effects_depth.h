// Effects that read the depth of a drawn scene, through input 0's
// depthTexture() (which passes through effects down to a texture target).
//
//   DepthOfField        - sharp and blurred image mixed by distance from focus
//   RenderSSAO          - screen-space ambient occlusion
//   RenderMotionBlur    - blur along the screen velocity of each pixel
//   RenderDepthToColor  - linear depth as grey between two distances
#pragma once
#include "render/effects_common.h"

namespace pelmar {

class DepthOfField : public EffectOperator {
  PELMAR_OPERATOR(DepthOfField)
 public:
  static constexpr auto kFocusDistance = paramKey<kParams_DepthOfField, "focusDistance">();
  static constexpr auto kFocusRange = paramKey<kParams_DepthOfField, "focusRange">();
  static constexpr auto kClipRange = paramKey<kParams_DepthOfField, "clipRange">();

  DepthOfField() { initParams(kParams); }
  // Inputs: 0 the sharp image with its depth, 1 the blurred image.
  void update() override;
  void apply();
};

class RenderSSAO : public EffectOperator {
  PELMAR_OPERATOR(RenderSSAO)
 public:
  static constexpr auto kClipRange = paramKey<kParams_RenderSSAO, "clipRange">();
  static constexpr auto kPasses = paramKey<kParams_RenderSSAO, "passes">();
  static constexpr auto kKernelScale = paramKey<kParams_RenderSSAO, "kernelScale">();
  static constexpr auto kInitSum = paramKey<kParams_RenderSSAO, "initSum">();
  // More kernel rotations than this add nothing visible and could stall the GPU.
  static constexpr int kMaxPasses = 32;

  RenderSSAO() { initParams(kParams); }
  // Inputs: 0 gives the depth, 1 the random vectors.
  void update() override;
  void apply();
};

class RenderMotionBlur : public EffectOperator {
  PELMAR_OPERATOR(RenderMotionBlur)
 public:
  static constexpr auto kStrength = paramKey<kParams_RenderMotionBlur, "strength">();
  static constexpr auto kMaximalColor = paramKey<kParams_RenderMotionBlur, "maximalColor">();

  RenderMotionBlur() { initParams(kParams); }
  // Reads the current camera's matrices of this frame and the previous one.
  void update() override;
};

class RenderDepthToColor : public EffectOperator {
  PELMAR_OPERATOR(RenderDepthToColor)
 public:
  static constexpr auto kNearClip = paramKey<kParams_RenderDepthToColor, "nearClip">();
  static constexpr auto kFarClip = paramKey<kParams_RenderDepthToColor, "farClip">();
  static constexpr auto kBegin = paramKey<kParams_RenderDepthToColor, "begin">();
  static constexpr auto kEnd = paramKey<kParams_RenderDepthToColor, "end">();

  RenderDepthToColor() { initParams(kParams); }
  void update() override;
};

}  // namespace pelmar
