// Render operator base, shader programs, uniform helpers and the effect pass.
//
// [render operator] [quad] [programs and uniforms] [effect pass]
#include "render/render_operator.h"

#include "base/gl_entry.h"
#include "graph/params.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [render operator]

void RenderOperator::draw() {
  update();
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, colorTexture());
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  drawTexturedQuad();

  glBindTexture(GL_TEXTURE_2D, 0);
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glPopAttrib();
}

GLuint RenderOperator::colorTexture() { return texture_ ? texture_->colorTexture : 0; }

GLuint RenderOperator::depthTexture() {
  if (RenderOperator* in = renderInput(0)) return in->depthTexture();
  return texture_ ? texture_->depthTexture : 0;
}

RenderSize RenderOperator::outputSize() {
  if (RenderOperator* in = renderInput(0)) return in->outputSize();
  return size_;
}

// ---------------------------------------------------------------------------
// [quad]

void drawTexturedQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(-1, -1);
  glTexCoord2f(1, 0);
  glVertex2f(1, -1);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
}

// ---------------------------------------------------------------------------
// [programs and uniforms]

FragmentProgram buildFragmentProgram(const char* source) {
  const GLEntryPoints& g = gl();
  FragmentProgram p;
  p.shader = g.glCreateShader(GL_FRAGMENT_SHADER);
  g.glShaderSource(p.shader, 1, &source, nullptr);
  g.glCompileShader(p.shader);
  p.program = g.glCreateProgram();
  g.glAttachShader(p.program, p.shader);
  g.glLinkProgram(p.program);
  return p;
}

void setUniformInt(GLuint program, const char* name, GLint value) {
  gl().glUniform1i(gl().glGetUniformLocation(program, name), value);
}

void setUniformIntParam(GLuint program, const char* name, IntOperator* param) {
  gl().glUniform1i(gl().glGetUniformLocation(program, name), param->getValue());
}

void setUniformFloatParam(GLuint program, const char* name, FloatOperator* param) {
  gl().glUniform1f(gl().glGetUniformLocation(program, name), param->getValue());
}

void setUniformVec2(GLuint program, const char* name, const float v[2]) {
  gl().glUniform2f(gl().glGetUniformLocation(program, name), v[0], v[1]);
}

void setUniformVec4(GLuint program, const char* name, const float v[4]) {
  gl().glUniform4fv(gl().glGetUniformLocation(program, name), 1, v);
}

void setUniformVec2Param(GLuint program, const char* name, Vector2FloatOperator* param) {
  float v[2];
  param->get(v);
  setUniformVec2(program, name, v);
}

void setUniformVec4Param(GLuint program, const char* name, Vector4FloatOperator* param) {
  float v[4];
  param->get(v);
  setUniformVec4(program, name, v);
}

// ---------------------------------------------------------------------------
// [effect pass]

void runEffectPass(RenderTexture*& output, RenderSize size, const EffectPass& pass) {
  if (!size.positive()) return;
  const GLEntryPoints& g = gl();
  refreshTexture(output, size, false);
  output->bind();

  glPushAttrib(pass.attribBits);
  if (pass.setClearColor)
    glClearColor(pass.clearColor[0], pass.clearColor[1], pass.clearColor[2], pass.clearColor[3]);
  glClear(pass.clearMask);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  if (pass.disableDepthTest) glDisable(GL_DEPTH_TEST);

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(-1, 1, -1, 1);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  // Further units first, so the pass continues on unit 0.
  const int units = pass.unitCount < 1 ? 1
                    : pass.unitCount > kMaxEffectUnits ? kMaxEffectUnits
                                                       : pass.unitCount;
  for (int u = units - 1; u >= 0; --u) {
    g.glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, pass.sources[u]);
  }
  g.glUseProgram(pass.program);
  if (pass.setup) pass.setup(pass.program);
  g.glActiveTexture(GL_TEXTURE0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glEnable(GL_TEXTURE_2D);

  drawTexturedQuad();

  g.glUseProgram(0);
  for (int u = units - 1; u >= 0; --u) {
    g.glActiveTexture(GL_TEXTURE0 + u);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();

  output->resolve();
}

}  // namespace pelmar
