// Outputs and compositions.
//
//   RenderTarget  - the window (screen mode) or a pooled render texture with
//                   depth (texture mode); drawing it makes it the active output
//                   and clears it. A texture-mode target whose size is not
//                   positive still becomes the output, but what is drawn then
//                   lands nowhere.
//   RenderMerge   - makes its first input (a target) active, draws the other
//                   inputs into it, then returns to the previous output
#pragma once
#include "render/render_operator.h"
#include "render/render_params.h"

namespace pelmar {

// The size of a texture-mode target for the sides it asks for: each cut to
// the context's limit; a side that is not positive stays so (no texture).
// The memory estimate uses the same rule.
RenderSize renderTargetSize(int32_t width, int32_t height, int32_t contextLimit);

class RenderTarget : public RenderOperator, public gpu::OutputTarget {
  PELMAR_OPERATOR(RenderTarget)
 public:
  static constexpr auto kMode = paramKey<kParams_RenderTarget, "mode">();
  static constexpr auto kWidth = paramKey<kParams_RenderTarget, "width">();
  static constexpr auto kHeight = paramKey<kParams_RenderTarget, "height">();
  static constexpr auto kSamples = paramKey<kParams_RenderTarget, "samples">();
  static constexpr auto kLinearFilter = paramKey<kParams_RenderTarget, "linearFilter">();
  static constexpr auto kClearFlags = paramKey<kParams_RenderTarget, "clearFlags">();
  static constexpr auto kClearColor = paramKey<kParams_RenderTarget, "clearColor">();

  RenderTarget();
  ~RenderTarget() override;

  // Takes the size from the parameters (limited to what the context can make)
  // and the sample setting into a held texture.
  void update() override;
  // Becomes the active output, then begins.
  void onDraw() override;
  // Texture mode: fits the held texture to the size (with depth); then binds
  // and clears by its clear flags.
  void begin() override;
  // Invalidates itself (readers of its texture recompute) and resolves.
  void finish() override;
  GLuint colorTexture() override;
  GLuint depthTexture() override;
  RenderSize outputSize() override { return size_; }
  // New at every begin and finish; unknown while it is the active output
  // (what is drawn into it then is not counted) and in screen mode.
  uint64_t contentRevision() override;
  uint64_t depthRevision() override { return contentRevision(); }

  // Screen mode: framebuffer 0 with the window's viewport; texture mode: the
  // held texture, or, without one, the discarding output.
  void bind() override;
  // The texture's size in texture mode, the window's in screen mode.
  RenderSize targetSize() override;

  bool screenMode();

 private:
  // The samples parameter within 0 and the context's limit.
  int32_t clampedSamples();

  uint64_t content_ = 0;
};

class RenderMerge : public RenderOperator {
  PELMAR_OPERATOR(RenderMerge)
 public:
  void update() override;
  // Its target becomes the active output (finishing the previous one) and is
  // drawn; every other input is drawn into it in its own attribute bracket;
  // then the previous output is active and bound again, and the target is
  // finished once.
  void onDraw() override;
  GLuint colorTexture() override;
  // The second input's depth when it has one; otherwise (a scene drawn into
  // the target has none of its own) the depth of the merge's target.
  GLuint depthTexture() override;
  // New at every draw; unknown when the target (or the second input whose
  // depth the merge gives) has changed since without the merge.
  uint64_t contentRevision() override;
  uint64_t depthRevision() override { return contentRevision(); }

 private:
  uint64_t content_ = 0, targetAtDraw_ = 0, secondAtDraw_ = 0;
};

}  // namespace pelmar
