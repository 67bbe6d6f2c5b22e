// Outputs and compositions.
//
//   RenderTarget  - the window (screen mode) or a pooled render texture with
//                   depth (texture mode); drawing it makes it the active output
//                   and clears it
//   RenderMerge   - makes its first input (a target) active, draws the other
//                   inputs into it, then returns to the previous output
#pragma once
#include "render/render_operator.h"
#include "render/render_params.h"

namespace pelmar {

class RenderTarget : public RenderOperator {
  PELMAR_OPERATOR(RenderTarget)
 public:
  static constexpr int kMode = paramIndex(kParams_RenderTarget, "mode");
  static constexpr int kWidth = paramIndex(kParams_RenderTarget, "width");
  static constexpr int kHeight = paramIndex(kParams_RenderTarget, "height");
  static constexpr int kSamples = paramIndex(kParams_RenderTarget, "samples");
  static constexpr int kLinearFilter = paramIndex(kParams_RenderTarget, "linearFilter");
  static constexpr int kClearFlags = paramIndex(kParams_RenderTarget, "clearFlags");
  static constexpr int kClearColor = paramIndex(kParams_RenderTarget, "clearColor");

  RenderTarget();
  ~RenderTarget() override;

  // Takes the size from the parameters (limited to what the context can make)
  // and the sample setting into a held texture.
  void update() override;
  // Becomes the active output, bound and cleared by its clear flags.
  void draw() override;
  // Invalidates itself (readers of its texture recompute) and resolves.
  void finish() override;
  GLuint colorTexture() override;
  GLuint depthTexture() override;
  RenderSize outputSize() override { return size_; }

  virtual void bind();
  // The texture's size in texture mode, the window's in screen mode.
  RenderSize targetSize();

  bool screenMode();

 private:
  int32_t clampedSamples();
};

class RenderMerge : public RenderOperator {
  PELMAR_OPERATOR(RenderMerge)
 public:
  void update() override;
  void draw() override;
  GLuint colorTexture() override;
  GLuint depthTexture() override;
};

}  // namespace pelmar
