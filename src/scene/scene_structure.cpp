// Scene structure operators.
//
// [transform] [uv transform] [add] [switch] [extract] [multiply]
#include "scene/scene_structure.h"

#include <optional>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "graph/params.h"

namespace pelmar {

namespace {

// The input under `matrix`, with the accumulated scale multiplied by `scale`
// for the subtree; matrix and context are as before afterwards.
void renderTransformed(SceneOperator& input, const Matrix4& matrix, const Vec3& scale, SceneRenderContext& context) {
  updateIfDirty(&input);
  const Vec3 saved = context.accumulatedScale;
  // The scale nests as a componentwise product. Inside a scale of (2,2,2), a child scale of
  // (0.5,1,1) gives (1,2,2), and the outer value returns once this subtree is done.
  context.accumulatedScale = {saved.x * scale.x, saved.y * scale.y, saved.z * scale.z};
  {
    // The inner block ends the modelview scope right after the input renders, so the matrix is
    // popped before the scale is restored.
    gpu::MatrixScope modelview(GL_MODELVIEW);
    glMultMatrixf(matrix.m);
    input.render(context);
  }
  context.accumulatedScale = saved;
}

}  // namespace

// ---------------------------------------------------------------------------
// [transform]

void SceneTransform::update() {
  if (!beginUpdate()) return;
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  updateIfDirty(input);
  const Vec3 pivot = param(kPivot)->get();
  const Matrix4 toPivot = translation(pivot);
  Matrix4 fromPivot = toPivot;
  // Inverting the rigid translation to the pivot gives the translation back from it. Rotation and
  // scale are each wrapped in this pair, so both act about the pivot rather than the origin.
  invertRigid(fromPivot);
  // T(translation) T(pivot) R T(-pivot) T(pivot) S T(-pivot), left to right.
  matrix_ = translation(param(kTranslation)->get()) * toPivot * rotationFromEuler(param(kRotation)->get()) * fromPivot *
            toPivot * scaling(param(kScale)->get()) * fromPivot;
}

void SceneTransform::drawPass(SceneRenderContext& context) {
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  // Uses the matrix built by the last update, but reads the scale parameter again for the
  // accumulated scale.
  renderTransformed(*input, matrix_, param(kScale)->get(), context);
}

// ---------------------------------------------------------------------------
// [uv transform]

void SceneTransformUV::update() {
  if (!beginUpdate()) return;
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  updateIfDirty(input);
  // Cached here because drawPass does not call this operator's update; drawing uses the unit and
  // matrix of the last update.
  unit_ = param(kUnit)->getValue();
  matrix_ = composeTRS(param(kTranslation)->get(), param(kRotation)->get(), param(kScale)->get());
}

void SceneTransformUV::drawPass(SceneRenderContext& context) {
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  updateIfDirty(input);
  // Unit 0, 1, or both when below 0; the mesh drawing knows no other unit,
  // so a larger value changes no matrix.
  if (unit_ > 1) {
    input->render(context);
    return;
  }
  // A negative unit gives the range 0 to 1, otherwise the single unit. For unit 1, first and last
  // are both 1, and only scopes[0] is filled.
  const int first = unit_ < 0 ? 0 : unit_;
  const int last = unit_ < 0 ? 1 : unit_;
  GLint mode = GL_MODELVIEW;
  // The current mode is saved so that the input renders with the matrix mode it had before the
  // texture scopes were opened.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  // Popped in reverse order when the scopes end (array elements are
  // destroyed last to first).
  std::optional<gpu::MatrixScope> scopes[2];
  for (int u = first; u <= last; ++u) {
    scopes[u - first].emplace(GL_TEXTURE, false, u);
    scopes[u - first]->multiply(matrix_.m);
  }
  glMatrixMode(GLenum(mode));
  input->render(context);
}

// ---------------------------------------------------------------------------
// [add]

void SceneAdd::update() {
  if (!beginUpdate()) return;
  updateDirtyInputs();
}

void SceneAdd::drawPass(SceneRenderContext& context) {
  // Null inputs, and inputs that are not scene operators, are skipped; the rest render in input
  // order.
  for (size_t i = 0; i < inputs.size(); ++i) {
    SceneOperator* in = sceneInput(i);
    if (!in) continue;
    updateIfDirty(in);
    in->render(context);
  }
}

// ---------------------------------------------------------------------------
// [switch]

void SceneSwitch::update() {
  if (!beginUpdate()) return;
  // Cleared on every update so that a changed selector or input list leaves no pointer from an
  // earlier selection.
  selection_.clear();
  if (inputs.empty()) return;
  const int32_t selector = param(kSelector)->getValue();
  const int32_t n = int32_t(inputs.size());
  if (selector == kAll) {
    for (int32_t i = 0; i < n; ++i)
      if (SceneOperator* in = sceneInput(size_t(i))) selection_.push_back(in);
  } else if (selector == kLast) {
    // With three inputs, kLast picks input 2.
    if (SceneOperator* in = sceneInput(size_t(n - 1))) selection_.push_back(in);
  } else if (selector >= 0 && selector < n) {
    if (SceneOperator* in = sceneInput(size_t(selector))) selection_.push_back(in);
  }
  for (SceneOperator* in : selection_) updateIfDirty(in);
}

void SceneSwitch::drawPass(SceneRenderContext& context) {
  if (inputs.empty()) return;
  // update runs here too, so the selection is rebuilt from the current selector before anything is
  // drawn.
  update();
  for (SceneOperator* in : selection_) {
    updateIfDirty(in);
    in->render(context);
  }
}

// ---------------------------------------------------------------------------
// [extract]

void SceneExtract::update() {
  if (!beginUpdate()) return;
  selected_ = nullptr;
  // A missing or null first input leaves selected_ null, and drawPass then draws nothing.
  if (inputs.empty() || !inputs[0]) return;
  const Operator* source = inputs[0];
  const int32_t index = param(kIndex)->getValue();
  // The range is the source's own input count, not this operator's.
  if (index < 0 || size_t(index) >= source->inputs.size()) return;
  selected_ = inputAs<SceneOperator>(source, size_t(index));
  updateIfDirty(selected_);
}

void SceneExtract::drawPass(SceneRenderContext& context) {
  if (inputs.empty()) return;
  update();
  if (selected_) selected_->render(context);
}

// ---------------------------------------------------------------------------
// [multiply]

void SceneMultiply::update() {
  if (!beginUpdate()) return;
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  updateIfDirty(input);
  int32_t n = param(kCount)->getValue();
  if (n <= 0) return;
  // The draw loop also stops at copies_.size(), so a count above kMaxCopies draws only kMaxCopies
  // copies.
  if (n > kMaxCopies) n = kMaxCopies;

  copyScale_ = param(kScaleStep)->get();
  const Matrix4 step = composeTRS(param(kTranslationStep)->get(), param(kRotationStep)->get(), copyScale_);
  copies_.assign(size_t(n), kIdentity);
  // Each matrix is the previous one times step, so copy i carries step applied i times. With
  // translationStep (1,0,0) and count 3, the copies sit at x = 0, 1 and 2.
  for (size_t i = 1; i < copies_.size(); ++i) copies_[i] = copies_[i - 1] * step;
}

void SceneMultiply::drawPass(SceneRenderContext& context) {
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  updateIfDirty(input);
  const int32_t count = param(kCount)->getValue();
  // count is read again at draw time, so the copies drawn are the smaller of count and the number
  // built at the last update.
  for (int32_t i = 0; i < count && size_t(i) < copies_.size(); ++i)
    renderTransformed(*input, copies_[size_t(i)], copyScale_, context);
}

}  // namespace pelmar
