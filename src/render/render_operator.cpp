// Render operator base and the uniform helpers.
#include "render/render_operator.h"

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "graph/params.h"

namespace pelmar {

// The update runs before drawing so that the texture bound is the current one. With no texture,
// colorTexture gives 0 and no texture is bound.
void RenderOperator::onDraw() {
  update();
  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  gpu::MatrixScope textureMatrix(GL_TEXTURE, true);
  gpu::MatrixScope modelview(GL_MODELVIEW, true);

  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, colorTexture());
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawTexturedQuad();
  // The active unit's 2D binding is left at 0 after the quad.
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The result is 0 while no pool texture is borrowed.
GLuint RenderOperator::colorTexture() { return texture_ ? texture_->colorTexture : 0; }

// Each operator with a render input asks input 0, so the answer comes from the first operator up
// the chain that has none.
GLuint RenderOperator::depthTexture() {
  if (RenderOperator* in = renderInput(0)) return in->depthTexture();
  return texture_ ? texture_->depthTexture : 0;
}

uint64_t RenderOperator::depthRevision() {
  if (RenderOperator* in = renderInput(0)) return in->depthRevision();
  return contentRevision();
}

RenderSize RenderOperator::outputSize() {
  if (RenderOperator* in = renderInput(0)) return in->outputSize();
  return size_;
}

// The integer value is cast to GLint before it is set.
void setUniform(GLint location, IntOperator* param) { setUniform(location, GLint(param->getValue())); }

void setUniform(GLint location, FloatOperator* param) { setUniform(location, param->getValue()); }

void setUniform(GLint location, Vector2FloatOperator* param) {
  float v[2];
  param->get(v);
  setUniform(location, gpu::Vec2f{v[0], v[1]});
}

void setUniform(GLint location, Vector4FloatOperator* param) {
  float v[4];
  param->get(v);
  setUniform(location, Vec4{v[0], v[1], v[2], v[3]});
}

}  // namespace pelmar
