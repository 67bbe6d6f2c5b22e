// Render operators that place and shift an input's image.
//
//   Layer2D          - the input's texture as a positioned, scaled, rotated,
//                      tinted and blended rectangle in the active output
//   RenderTransform  - the input's image shifted by a texture-space offset
#pragma once
#include "gpu/fullscreen_pass.h"
#include "render/render_operator.h"
#include "render/render_params.h"

namespace pelmar {

// Where a layer lands, in fractions of the output (0..1 on both axes).
struct LayerRect {
  float left, right, bottom, top;
};

class Layer2D : public RenderOperator {
  PELMAR_OPERATOR(Layer2D)
 public:
  static constexpr auto kPosition = paramKey<kParams_Layer2D, "position">();
  static constexpr auto kAnchor = paramKey<kParams_Layer2D, "anchor">();
  static constexpr auto kScale = paramKey<kParams_Layer2D, "scale">();
  static constexpr auto kAngle = paramKey<kParams_Layer2D, "angle">();
  static constexpr auto kColor = paramKey<kParams_Layer2D, "color">();
  static constexpr auto kSrcRGB = paramKey<kParams_Layer2D, "srcRGB">();
  static constexpr auto kSrcAlpha = paramKey<kParams_Layer2D, "srcAlpha">();
  static constexpr auto kDstRGB = paramKey<kParams_Layer2D, "dstRGB">();
  static constexpr auto kDstAlpha = paramKey<kParams_Layer2D, "dstAlpha">();
  static constexpr auto kEquationRGB = paramKey<kParams_Layer2D, "equationRGB">();
  static constexpr auto kEquationAlpha = paramKey<kParams_Layer2D, "equationAlpha">();
  static constexpr auto kFitWidth = paramKey<kParams_Layer2D, "fitWidth">();

  Layer2D() { initParams(kParams); }
  void update() override;
  // Draws nothing without exactly one input, without an active output or on
  // an output of size 0.
  void onDraw() override;

  // The rectangle for an output of size `out` and an input of size `in`.
  LayerRect placement(RenderSize out, RenderSize in);
};

class RenderTransform : public RenderOperator {
  PELMAR_OPERATOR(RenderTransform)
 public:
  static constexpr auto kTranslation = paramKey<kParams_RenderTransform, "translation">();

  RenderTransform() { initParams(kParams); }
  // Runs the shift pass into its own texture (every update re-renders).
  void update() override;
};

}  // namespace pelmar
