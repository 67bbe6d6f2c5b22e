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
  static constexpr int kPosition = paramIndex(kParams_Layer2D, "position");
  static constexpr int kAnchor = paramIndex(kParams_Layer2D, "anchor");
  static constexpr int kScale = paramIndex(kParams_Layer2D, "scale");
  static constexpr int kAngle = paramIndex(kParams_Layer2D, "angle");
  static constexpr int kColor = paramIndex(kParams_Layer2D, "color");
  static constexpr int kSrcRGB = paramIndex(kParams_Layer2D, "srcRGB");
  static constexpr int kSrcAlpha = paramIndex(kParams_Layer2D, "srcAlpha");
  static constexpr int kDstRGB = paramIndex(kParams_Layer2D, "dstRGB");
  static constexpr int kDstAlpha = paramIndex(kParams_Layer2D, "dstAlpha");
  static constexpr int kEquationRGB = paramIndex(kParams_Layer2D, "equationRGB");
  static constexpr int kEquationAlpha = paramIndex(kParams_Layer2D, "equationAlpha");
  static constexpr int kFitWidth = paramIndex(kParams_Layer2D, "fitWidth");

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
  static constexpr int kTranslation = paramIndex(kParams_RenderTransform, "translation");

  RenderTransform() { initParams(kParams); }
  // Runs the shift pass into its own texture (every update re-renders).
  void update() override;
};

}  // namespace pelmar
