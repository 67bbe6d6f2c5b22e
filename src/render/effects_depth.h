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
  static constexpr int kFocusDistance = paramIndex(kParams_DepthOfField, "focusDistance");
  static constexpr int kFocusRange = paramIndex(kParams_DepthOfField, "focusRange");
  static constexpr int kClipRange = paramIndex(kParams_DepthOfField, "clipRange");

  DepthOfField() { initParams(kParams); }
  // Inputs: 0 the sharp image with its depth, 1 the blurred image.
  void update() override;
  void apply();
};

class RenderSSAO : public EffectOperator {
  PELMAR_OPERATOR(RenderSSAO)
 public:
  static constexpr int kClipRange = paramIndex(kParams_RenderSSAO, "clipRange");
  static constexpr int kPasses = paramIndex(kParams_RenderSSAO, "passes");
  static constexpr int kKernelScale = paramIndex(kParams_RenderSSAO, "kernelScale");
  static constexpr int kInitSum = paramIndex(kParams_RenderSSAO, "initSum");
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
  static constexpr int kStrength = paramIndex(kParams_RenderMotionBlur, "strength");
  static constexpr int kMaximalColor = paramIndex(kParams_RenderMotionBlur, "maximalColor");

  RenderMotionBlur() { initParams(kParams); }
  // Reads the current camera's matrices of this frame and the previous one.
  void update() override;
};

class RenderDepthToColor : public EffectOperator {
  PELMAR_OPERATOR(RenderDepthToColor)
 public:
  static constexpr int kNearClip = paramIndex(kParams_RenderDepthToColor, "nearClip");
  static constexpr int kFarClip = paramIndex(kParams_RenderDepthToColor, "farClip");
  static constexpr int kBegin = paramIndex(kParams_RenderDepthToColor, "begin");
  static constexpr int kEnd = paramIndex(kParams_RenderDepthToColor, "end");

  RenderDepthToColor() { initParams(kParams); }
  void update() override;
};

}  // namespace pelmar
