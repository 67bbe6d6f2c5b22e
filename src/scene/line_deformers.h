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
  static constexpr auto kOffsetA = paramKey<kParams_SceneTwistedLines, "offsetA">();
  static constexpr auto kScaleA = paramKey<kParams_SceneTwistedLines, "scaleA">();
  static constexpr auto kFrequencyA = paramKey<kParams_SceneTwistedLines, "frequencyA">();
  static constexpr auto kPhaseA = paramKey<kParams_SceneTwistedLines, "phaseA">();
  static constexpr auto kOffsetB = paramKey<kParams_SceneTwistedLines, "offsetB">();
  static constexpr auto kScaleB = paramKey<kParams_SceneTwistedLines, "scaleB">();
  static constexpr auto kFrequencyB = paramKey<kParams_SceneTwistedLines, "frequencyB">();
  static constexpr auto kPhaseB = paramKey<kParams_SceneTwistedLines, "phaseB">();
  static constexpr auto kLineColor = paramKey<kParams_SceneTwistedLines, "lineColor">();
  static constexpr auto kScatterFrequency = paramKey<kParams_SceneTwistedLines, "scatterFrequency">();
  static constexpr auto kScatterStrength = paramKey<kParams_SceneTwistedLines, "scatterStrength">();
  static constexpr auto kPointSizeScale = paramKey<kParams_SceneTwistedLines, "pointSizeScale">();
  static constexpr auto kPointSizeRangeMin = paramKey<kParams_SceneTwistedLines, "pointSizeRangeMin">();
  static constexpr auto kPointSizeRangeMax = paramKey<kParams_SceneTwistedLines, "pointSizeRangeMax">();
  static constexpr auto kPathShift = paramKey<kParams_SceneTwistedLines, "pathShift">();
  static constexpr auto kPathDelta = paramKey<kParams_SceneTwistedLines, "pathDelta">();
  static constexpr auto kVariationOffset = paramKey<kParams_SceneTwistedLines, "variationOffset">();
  static constexpr auto kVariationScale = paramKey<kParams_SceneTwistedLines, "variationScale">();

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
  static constexpr auto kLengthAxis = paramKey<kParams_SceneWireDeform, "lengthAxis">();
  static constexpr auto kUpAxis = paramKey<kParams_SceneWireDeform, "upAxis">();
  static constexpr auto kUStart = paramKey<kParams_SceneWireDeform, "uStart">();
  static constexpr auto kULength = paramKey<kParams_SceneWireDeform, "uLength">();
  static constexpr auto kResolution = paramKey<kParams_SceneWireDeform, "resolution">();
  static constexpr auto kSplineValueRange = paramKey<kParams_SceneWireDeform, "splineValueRange">();
  static constexpr auto kTangentDelta = paramKey<kParams_SceneWireDeform, "tangentDelta">();
  static constexpr auto kScale = paramKey<kParams_SceneWireDeform, "scale">();
  static constexpr auto kDeltaScale = paramKey<kParams_SceneWireDeform, "deltaScale">();
  static constexpr auto kRotation = paramKey<kParams_SceneWireDeform, "rotation">();
  static constexpr auto kDeltaRotation = paramKey<kParams_SceneWireDeform, "deltaRotation">();
  static constexpr auto kDeltaOrigin = paramKey<kParams_SceneWireDeform, "deltaOrigin">();
  static constexpr auto kGlossMap = paramKey<kParams_SceneWireDeform, "glossMap">();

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
