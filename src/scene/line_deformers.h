// GLSL wrappers that bend the geometry of their scene subtree in the vertex
// stage. Both pass the lights pass through to the subtree and draw it with
// their program in the shadow and draw passes, taking the modelview matrix
// current at the wrapper as the object-to-eye transform.
//
//   SceneTwistedLines - vertices (lines or points) become bundles of waving,
//                       scattered lines: two sine/cosine waves, a scatter
//                       wave, colour fading near and far, point sizes by
//                       variation and distance (twisted_lines.vert/.frag)
//   SceneWireDeform   - the subtree laid along a spline, sampled on the CPU
//                       into a float texture (position, tangent, thickness
//                       modulation per row); a moving frame with twist and
//                       thickness along the length; lit per vertex by GL
//                       lights 0 and 1 (wire_deform.vert, wire_deform.frag or
//                       wire_deform_gloss.frag)
//
// The wire deformer draws nothing with fewer than 2 or more than
// kMaxSplineRows samples.
#pragma once
#include <cstdint>

#include "base/math.h"
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

inline constexpr int32_t kMaxSplineRows = 65536;

class SceneTwistedLines : public SceneOperator {
  PELMAR_OPERATOR(SceneTwistedLines)
 public:
  static constexpr int kOffsetA = paramIndex(kParams_SceneTwistedLines, "offsetA");
  static constexpr int kScaleA = paramIndex(kParams_SceneTwistedLines, "scaleA");
  static constexpr int kFrequencyA = paramIndex(kParams_SceneTwistedLines, "frequencyA");
  static constexpr int kPhaseA = paramIndex(kParams_SceneTwistedLines, "phaseA");
  static constexpr int kOffsetB = paramIndex(kParams_SceneTwistedLines, "offsetB");
  static constexpr int kScaleB = paramIndex(kParams_SceneTwistedLines, "scaleB");
  static constexpr int kFrequencyB = paramIndex(kParams_SceneTwistedLines, "frequencyB");
  static constexpr int kPhaseB = paramIndex(kParams_SceneTwistedLines, "phaseB");
  static constexpr int kLineColor = paramIndex(kParams_SceneTwistedLines, "lineColor");
  static constexpr int kScatterFrequency = paramIndex(kParams_SceneTwistedLines, "scatterFrequency");
  static constexpr int kScatterStrength = paramIndex(kParams_SceneTwistedLines, "scatterStrength");
  static constexpr int kPointSizeScale = paramIndex(kParams_SceneTwistedLines, "pointSizeScale");
  static constexpr int kPointSizeRangeMin = paramIndex(kParams_SceneTwistedLines, "pointSizeRangeMin");
  static constexpr int kPointSizeRangeMax = paramIndex(kParams_SceneTwistedLines, "pointSizeRangeMax");
  static constexpr int kPathShift = paramIndex(kParams_SceneTwistedLines, "pathShift");
  static constexpr int kPathDelta = paramIndex(kParams_SceneTwistedLines, "pathDelta");
  static constexpr int kVariationOffset = paramIndex(kParams_SceneTwistedLines, "variationOffset");
  static constexpr int kVariationScale = paramIndex(kParams_SceneTwistedLines, "variationScale");

  SceneTwistedLines() { initParams(kParams); }
  // With exactly one input: brings it up to date.
  void update() override;
  // Lights pass: the input only. Shadow and draw passes: the input with the
  // program and its uniforms.
  void drawPass(SceneRenderContext& context) override;
};

class SceneWireDeform : public SceneOperator {
  PELMAR_OPERATOR(SceneWireDeform)
 public:
  uint64_t heldBytes() const override { return splineCharge_.bytes(); }
  static constexpr int kLengthAxis = paramIndex(kParams_SceneWireDeform, "lengthAxis");
  static constexpr int kUpAxis = paramIndex(kParams_SceneWireDeform, "upAxis");
  static constexpr int kUStart = paramIndex(kParams_SceneWireDeform, "uStart");
  static constexpr int kULength = paramIndex(kParams_SceneWireDeform, "uLength");
  static constexpr int kResolution = paramIndex(kParams_SceneWireDeform, "resolution");
  static constexpr int kSplineValueRange = paramIndex(kParams_SceneWireDeform, "splineValueRange");
  static constexpr int kTangentDelta = paramIndex(kParams_SceneWireDeform, "tangentDelta");
  static constexpr int kScale = paramIndex(kParams_SceneWireDeform, "scale");
  static constexpr int kDeltaScale = paramIndex(kParams_SceneWireDeform, "deltaScale");
  static constexpr int kRotation = paramIndex(kParams_SceneWireDeform, "rotation");
  static constexpr int kDeltaRotation = paramIndex(kParams_SceneWireDeform, "deltaRotation");
  static constexpr int kDeltaOrigin = paramIndex(kParams_SceneWireDeform, "deltaOrigin");
  static constexpr int kGlossMap = paramIndex(kParams_SceneWireDeform, "glossMap");

  SceneWireDeform() { initParams(kParams); }
  ~SceneWireDeform() override;
  // With two or three inputs: brings the scene up to date, builds the axis
  // matrix and samples the spline again when one of the five stamps changed.
  void update() override;
  // Lights pass: the scene input only. Shadow and draw passes: the scene with
  // the program chosen by this deformer's own glossMap setting.
  void drawPass(SceneRenderContext& context) override;

  // The spline samples as a 4 x resolution RGB float texture; 0 when the
  // resolution is out of bounds or nothing was sampled yet.
  GLuint splineTexture() const { return splineTexture_; }
  int uploadCount() const { return uploads_; }
  // The program the last render used (the gloss variant or the plain one).
  GLuint programInUse() const { return programInUse_; }
  const Matrix4& mapAxisTObject() const { return mapAxisTObject_; }

 private:
  void sampleSpline();

  Matrix4 mapAxisTObject_ = kIdentity;
  GLuint splineTexture_ = 0;
  MemoryCharge splineCharge_;  // the texture and its upload rows
  GLuint programInUse_ = 0;
  int uploads_ = 0;
  bool sampled_ = false;
  // Revisions of the spline, the modulating spline (-1 without), resolution,
  // splineValueRange and tangentDelta when the texture was last made.
  int32_t stamps_[5] = {-1, -1, -1, -1, -1};
};

}  // namespace pelmar
