// Scene drawing and bitmap upload.
//
// [scene to render] [bitmap to render]
#include "render/render_sources.h"

#include <vector>

#include "base/gl_entry.h"
#include "gpu/fullscreen_pass.h"
#include "gpu/gl_state.h"
#include "gpu/gl_values.h"
#include "bitmap/bitmap_operator.h"
#include "graph/params.h"
#include "scene/scene_operator.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [scene to render]

SceneOperator* SceneToRender::scene() const { return inputs.size() == 1 ? inputAs<SceneOperator>(this, 0) : nullptr; }

void SceneToRender::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 1) updateIfDirty(inputs[0]);
}

RenderSize SceneToRender::outputSize() { return ActiveTarget::instance().activeOutputSize(); }

void SceneToRender::onDraw() {
  update();
  SceneOperator* root = scene();
  if (!root) return;

  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  SceneRenderContext context;
  context.pass = PassLights;
  root->render(context);

  // Without lights every surface shows its texture at full brightness through
  // a white emission; a Material below overrides it for its subtree.
  if (context.lightCount == 0) {
    const float white[4] = {1, 1, 1, 1};
    glMaterialfv(GL_FRONT, GL_EMISSION, white);
    glEnable(GL_LIGHTING);
    gl().glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
  }

  context.pass = PassShadow;
  const int32_t lights = context.lightCount < kMaxSceneLights ? context.lightCount : kMaxSceneLights;
  for (int32_t i = 0; i < lights; ++i) root->renderShadowMap(context, i);

  context.pass = PassDraw;
  root->render(context);
}

// ---------------------------------------------------------------------------
// [bitmap to render]

BitmapToRender::~BitmapToRender() {
  if (bitmapTexture_ != 0) glDeleteTextures(1, &bitmapTexture_);
}

void BitmapToRender::update() {
  // Other than exactly one input: nothing (the upload stays as it is).
  if (inputs.size() != 1) return;
  BitmapOperator* input = inputAs<BitmapOperator>(this, 0);
  if (!input) {
    // The name is kept: binding it again on the next upload re-creates it.
    glDeleteTextures(1, &bitmapTexture_);
    uploadCharge_.clear();
    size_ = {};
    return;
  }
  if (!beginUpdate()) return;
  updateIfDirty(input);

  const PixelBuffer& bitmap = input->getBitmap();
  const int32_t w = bitmap.width, h = bitmap.height;
  const bool is2D = param(kIs2D)->getValue() != 0;
  const bool mipmaps = param(kMipmaps)->getValue() != 0;
  // The texture (a third more with its mip chain) and the rows of the upload
  // are charged before either exists; refused, there is no texture.
  const uint64_t texels = is2D ? bitmap.count() : uint64_t(w);
  if (!uploadCharge_.set(texels * 4 + (mipmaps ? texels * 4 / 3 : 0) + bitmap.count() * 4, "texture upload", this)) {
    glDeleteTextures(1, &bitmapTexture_);
    bitmapTexture_ = 0;
    size_ = {};
    return;
  }

  if (bitmapTexture_ == 0) glGenTextures(1, &bitmapTexture_);
  size_ = {w, h};

  // Bitmap rows run top down, GL rows bottom up: reversing them puts the
  // bitmap's top row at the texture's top.
  std::vector<uint32_t> rows(bitmap.count());
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* src = bitmap.row(y);
    std::copy(src, src + w, rows.begin() + ptrdiff_t(h - 1 - y) * w);
  }

  const GLenum target = is2D ? GL_TEXTURE_2D : GL_TEXTURE_1D;
  // The upload binds on the active unit; the binding found is kept.
  GLint previous = 0;
  glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_1D, &previous);
  glBindTexture(target, bitmapTexture_);
  content_ = gpu::nextContentRevision();
  if (target == GL_TEXTURE_2D)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  else  // the bottom row of the bitmap
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());

  // A filter GL refuses (0 among them) is not sent: the texture keeps the one
  // it had, as after GL's refusal (a new texture's minification filter wants
  // mipmaps, so without them it samples as black).
  const GLint magFilter = param(kMagFilter)->getValue();
  if (gpu::isMagFilter(magFilter)) glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
  if (mipmaps) gl().glGenerateMipmap(target);
  const GLint minFilter = mipmaps ? param(kMipmapMinFilter)->getValue() : magFilter;
  if (gpu::isMinFilter(minFilter)) glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
  glBindTexture(target, GLuint(previous));
  // The rows are gone; the texture stays charged.
  uploadCharge_.set(texels * 4 + (mipmaps ? texels * 4 / 3 : 0));
}

}  // namespace pelmar
