// Render operators that bring other families into images.
//
//   SceneToRender   - walks a scene in its three passes into the bound output
//   BitmapToRender  - uploads a CPU bitmap as a 2D (or 1D) GL texture
#pragma once
#include "render/render_operator.h"
#include "render/render_params.h"

namespace pelmar {

class SceneOperator;

class SceneToRender : public RenderOperator {
  PELMAR_OPERATOR(SceneToRender)
 public:
  void update() override;
  // Lights pass, the white-emission fallback when no light was enabled, one
  // shadow pass per light, then the visible drawing; all GL state restored.
  void onDraw() override;
  GLuint colorTexture() override { return 0; }
  GLuint depthTexture() override { return 0; }
  RenderSize outputSize() override;

 private:
  SceneOperator* scene() const;
};

class BitmapToRender : public RenderOperator {
  PELMAR_OPERATOR(BitmapToRender)
 public:
  static constexpr auto kMagFilter = paramKey<kParams_BitmapToRender, "magFilter">();
  static constexpr auto kMipmaps = paramKey<kParams_BitmapToRender, "mipmaps">();
  static constexpr auto kMipmapMinFilter = paramKey<kParams_BitmapToRender, "mipmapMinFilter">();
  static constexpr auto kIs2D = paramKey<kParams_BitmapToRender, "is2D">();

  BitmapToRender() { initParams(kParams); }
  // Deletes the uploaded texture: a graph goes while its context is current
  // (the player lets the graph go before the context), so loading one show
  // after another does not pile up textures in the driver.
  ~BitmapToRender() override;

  // Uploads the input's pixels when this operator is dirty; with other than
  // exactly one input it does nothing.
  void update() override;
  GLuint colorTexture() override { return bitmapTexture_; }
  // New at every upload.
  uint64_t contentRevision() override { return bitmapTexture_ ? content_ : 0; }
  GLuint depthTexture() override { return 0; }
  RenderSize outputSize() override { return size_; }
  uint64_t heldBytes() const override { return uploadCharge_.bytes(); }

 private:
  GLuint bitmapTexture_ = 0;
  uint64_t content_ = 0;
  MemoryCharge uploadCharge_;  // the uploaded texture, with its mip chain
};

}  // namespace pelmar
