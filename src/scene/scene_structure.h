// Operators that place, group, select and repeat scene subtrees.
//
//   SceneTransform    - model matrix (translation, rotation, scale about a pivot)
//   SceneTransformUV  - texture matrix of unit 0, 1 or both
//   SceneAdd          - every input in order
//   SceneSwitch       - all, the last, one or none of its inputs
//   SceneExtract      - one input of its input
//   SceneMultiply     - its input drawn count times, each a step further
#pragma once
#include <vector>

#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

class SceneTransform : public SceneOperator {
  PELMAR_OPERATOR(SceneTransform)
 public:
  static constexpr auto kTranslation = paramKey<kParams_SceneTransform, "translation">();
  static constexpr auto kRotation = paramKey<kParams_SceneTransform, "rotation">();
  static constexpr auto kScale = paramKey<kParams_SceneTransform, "scale">();
  static constexpr auto kPivot = paramKey<kParams_SceneTransform, "pivot">();

  SceneTransform() { initParams(kParams); }
  // Recomputes the matrix (only with exactly one input).
  void update() override;
  // Draws the input under the matrix of the last update.
  void drawPass(SceneRenderContext& context) override;
  const Matrix4& matrix() const { return matrix_; }

 private:
  Matrix4 matrix_ = kIdentity;
};

class SceneTransformUV : public SceneOperator {
  PELMAR_OPERATOR(SceneTransformUV)
 public:
  static constexpr auto kUnit = paramKey<kParams_SceneTransformUV, "unit">();
  static constexpr auto kTranslation = paramKey<kParams_SceneTransformUV, "translation">();
  static constexpr auto kRotation = paramKey<kParams_SceneTransformUV, "rotation">();
  static constexpr auto kScale = paramKey<kParams_SceneTransformUV, "scale">();

  SceneTransformUV() { initParams(kParams); }
  void update() override;
  void drawPass(SceneRenderContext& context) override;

 private:
  int32_t unit_ = -1;
  Matrix4 matrix_ = kIdentity;
};

class SceneAdd : public SceneOperator {
  PELMAR_OPERATOR(SceneAdd)
 public:
  void update() override;
  void drawPass(SceneRenderContext& context) override;
};

class SceneSwitch : public SceneOperator {
  PELMAR_OPERATOR(SceneSwitch)
 public:
  static constexpr auto kSelector = paramKey<kParams_SceneSwitch, "selector">();
  static constexpr int32_t kAll = -3;
  static constexpr int32_t kLast = -2;

  SceneSwitch() { initParams(kParams); }
  // Chooses the selection; it changes only here.
  void update() override;
  void drawPass(SceneRenderContext& context) override;

 private:
  std::vector<SceneOperator*> selection_;
};

class SceneExtract : public SceneOperator {
  PELMAR_OPERATOR(SceneExtract)
 public:
  static constexpr auto kIndex = paramKey<kParams_SceneExtract, "index">();

  SceneExtract() { initParams(kParams); }
  void update() override;
  // Draws the chosen input of input 0, never input 0 itself.
  void drawPass(SceneRenderContext& context) override;

 private:
  SceneOperator* selected_ = nullptr;
};

class SceneMultiply : public SceneOperator {
  PELMAR_OPERATOR(SceneMultiply)
 public:
  static constexpr auto kCount = paramKey<kParams_SceneMultiply, "count">();
  static constexpr auto kTranslationStep = paramKey<kParams_SceneMultiply, "translationStep">();
  static constexpr auto kRotationStep = paramKey<kParams_SceneMultiply, "rotationStep">();
  static constexpr auto kScaleStep = paramKey<kParams_SceneMultiply, "scaleStep">();
  // More copies than this are not made: the count comes from the file.
  static constexpr int32_t kMaxCopies = 1 << 16;

  SceneMultiply() { initParams(kParams); }
  // Rebuilds the copies when the count is positive; otherwise keeps them.
  void update() override;
  // Draws the input once per copy, copy i with the step applied i times.
  void drawPass(SceneRenderContext& context) override;

 private:
  // Copy i: the step matrix applied i times. Every copy scales the
  // accumulated scale by the scale step as it was at the last rebuild.
  std::vector<Matrix4> copies_;
  Vec3 copyScale_{1, 1, 1};
};

}  // namespace pelmar
