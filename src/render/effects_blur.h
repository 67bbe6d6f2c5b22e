// Blur effects and the rescale.
//
//   fxPS2Blur             - two-pass glow blur along the texture axes
//   RenderDirectionalBlur - two-pass blur along a rotated pair of axes
//   RenderRadialBlur      - zoom blur away from a centre
//   RenderHalfRadialBlur  - its one-sided variant
//   fxResize              - mipmapped rescale to a fixed size
//
// The two-pass blurs borrow the texture between their passes from the pool
// for the length of one update only.
#pragma once
#include "render/effects_common.h"

namespace pelmar {

class fxPS2Blur : public EffectOperator {
  PELMAR_OPERATOR(fxPS2Blur)
 public:
  static constexpr auto kGlowFactor = paramKey<kParams_fxPS2Blur, "glowFactor">();
  static constexpr auto kStepDivisor = paramKey<kParams_fxPS2Blur, "stepDivisor">();
  static constexpr auto kOffset = paramKey<kParams_fxPS2Blur, "offset">();

  fxPS2Blur() { initParams(kParams); }
  void update() override;
};

class RenderDirectionalBlur : public EffectOperator {
  PELMAR_OPERATOR(RenderDirectionalBlur)
 public:
  static constexpr auto kDirection = paramKey<kParams_RenderDirectionalBlur, "direction">();
  static constexpr auto kAngle = paramKey<kParams_RenderDirectionalBlur, "angle">();
  static constexpr auto kScale = paramKey<kParams_RenderDirectionalBlur, "scale">();
  static constexpr auto kOffset = paramKey<kParams_RenderDirectionalBlur, "offset">();

  RenderDirectionalBlur() { initParams(kParams); }
  void update() override;
};

// The radial blurs share their pass; the half variant reads referenceDir
// too and uses its own program.
class RenderRadialBlur : public EffectOperator {
  PELMAR_OPERATOR(RenderRadialBlur)
 public:
  static constexpr auto kGlowFactor = paramKey<kParams_RenderRadialBlur, "glowFactor">();
  static constexpr auto kOffset = paramKey<kParams_RenderRadialBlur, "offset">();
  static constexpr auto kStepDivisor = paramKey<kParams_RenderRadialBlur, "stepDivisor">();
  static constexpr auto kCenter = paramKey<kParams_RenderRadialBlur, "center">();
  static constexpr auto kScale = paramKey<kParams_RenderRadialBlur, "scale">();
  static constexpr auto kBias = paramKey<kParams_RenderRadialBlur, "bias">();

  RenderRadialBlur() { initParams(kParams); }
  void update() override;
};

class RenderHalfRadialBlur : public EffectOperator {
  PELMAR_OPERATOR(RenderHalfRadialBlur)
 public:
  static constexpr auto kGlowFactor = paramKey<kParams_RenderHalfRadialBlur, "glowFactor">();
  static constexpr auto kOffset = paramKey<kParams_RenderHalfRadialBlur, "offset">();
  static constexpr auto kStepDivisor = paramKey<kParams_RenderHalfRadialBlur, "stepDivisor">();
  static constexpr auto kCenter = paramKey<kParams_RenderHalfRadialBlur, "center">();
  static constexpr auto kReferenceDir = paramKey<kParams_RenderHalfRadialBlur, "referenceDir">();
  static constexpr auto kScale = paramKey<kParams_RenderHalfRadialBlur, "scale">();
  static constexpr auto kBias = paramKey<kParams_RenderHalfRadialBlur, "bias">();

  RenderHalfRadialBlur() { initParams(kParams); }
  void update() override;
};

// fxResize's output size for the sides it asks for: each clamped to 0 and
// the context's limit (the memory estimate uses the same rule).
RenderSize fxResizeSize(int32_t width, int32_t height, int32_t contextLimit);

class fxResize : public EffectOperator {
  PELMAR_OPERATOR(fxResize)
 public:
  static constexpr auto kWidth = paramKey<kParams_fxResize, "width">();
  static constexpr auto kHeight = paramKey<kParams_fxResize, "height">();

  fxResize() { initParams(kParams); }
  // Takes width and height (bounded by what GL can make), then apply().
  void update() override;
  // Draws the input with trilinear minification (bilinear magnification)
  // into a texture of the current size; no program.
  void apply();
  RenderSize outputSize() override { return size_; }
  uint64_t heldBytes() const override { return mipmaps_.bytes(); }

 private:
  // The mip chain it builds on its input's texture (a third of that texture).
  MemoryCharge mipmaps_;
  // The texture and content the chain was last built for.
  GLuint chainSource_ = 0;
  uint64_t chainRevision_ = 0;
  GLint minFilter_ = GL_LINEAR;  // the input's own, put back after the pass
};

}  // namespace pelmar
