// 2D layers and the texture-space shift.
//
// [layer 2d] [render transform]
#include "render/render_layers.h"

#include <cstdint>

#include "base/convert.h"
#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/gl_values.h"
#include "gpu/program.h"
#include "graph/params.h"
#include "shaders/all_shaders.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [layer 2d]

void Layer2D::update() {
  // Nothing happens when beginUpdate refuses; otherwise input 0 is pulled only if it exists and is
  // non-null.
  if (!beginUpdate()) return;
  if (!inputs.empty() && inputs[0]) pullUpdate(inputs[0]);
}

// With fitWidth 0, an output of 800 x 600, an input of 400 x 400 and scale 1, 1: base is 600, w
// and h are both 600, x0 is (800 - 600) / 2 / 800 = 0.125 and y0 is 0, which gives {0.125, 0.875,
// 0, 1} before the position and anchor shift.
LayerRect Layer2D::placement(RenderSize out, RenderSize in) {
  float position[2], anchor[2], scale[2];
  param(kPosition)->get(position);
  param(kAnchor)->get(anchor);
  param(kScale)->get(scale);

  const float aspect = float(in.width) / float(in.height);
  // When fitWidth is nonzero, the layer's width follows the output's width and the input's aspect
  // is not used. When it is 0, the width is the output's height times the input's aspect, so at
  // scale 1, 1 the layer keeps the input's proportions.
  const int32_t base = param(kFitWidth)->getValue() != 0 ? out.width : truncToInt32(float(out.height) * aspect);
  // Layer size in pixels; the centring offset is a whole number of pixels.
  const int32_t w = truncToInt32(float(base) * scale[0]);
  const int32_t h = truncToInt32(float(out.height) * scale[1]);
  // The subtraction is done in 64 bits and then halved with integer division, so an odd difference
  // loses half a pixel: 801 - 600 = 201 becomes 100.
  const float x0 = float((int64_t(out.width) - w) / 2) / float(out.width);
  const float y0 = float((int64_t(out.height) - h) / 2) / float(out.height);
  // The anchor is scaled by the layer's own size in output fractions. An anchor of 0.5 on a layer
  // half the output's width moves it left by 0.25.
  const float dx = position[0] - anchor[0] * float(w) / float(out.width);
  const float dy = position[1] - anchor[1] * float(h) / float(out.height);
  return {x0 + dx, (1 - x0) + dx, y0 + dy, (1 - y0) + dy};
}

void Layer2D::onDraw() {
  update();
  // Only the case of exactly one render input is drawn.
  RenderOperator* input = inputs.size() == 1 ? renderInput(0) : nullptr;
  if (!input) return;
  const GLuint texture = input->colorTexture();

  ActiveTarget& active = ActiveTarget::instance();
  // Placement divides by the output's size: with no output, or one of size
  // 0, there is nowhere to draw.
  const RenderSize out = active.activeOutputSize();
  if (!out.positive()) return;
  active.bindActiveOutput();
  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);

  gpu::MatrixScope projection(GL_PROJECTION, true);
  // The view spans -0.5 to 0.5, so the vertices below subtract 0.5 from the placement's 0..1
  // fractions.
  gluOrtho2D(-0.5, 0.5, -0.5, 0.5);
  gpu::MatrixScope textureMatrix(GL_TEXTURE, true);

  const LayerRect r = placement(out, input->outputSize());
  float position[2];
  param(kPosition)->get(position);
  // The layer is rotated by angle degrees about the point given by position, in the -0.5..0.5 view
  // coordinates.
  gpu::MatrixScope modelview(GL_MODELVIEW, true);
  glTranslatef(position[0], position[1], 0);
  glRotatef(param(kAngle)->getValue(), 0, 0, 1);
  glTranslatef(-position[0], -position[1], 0);

  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnable(GL_BLEND);
  // A call GL would refuse (a 0 equation, a factor it does not know) is not
  // made: the blending in effect stays, as it would after GL's refusal.
  const GLint srcRGB = param(kSrcRGB)->getValue();
  const GLint dstRGB = param(kDstRGB)->getValue();
  const GLint srcAlpha = param(kSrcAlpha)->getValue();
  const GLint dstAlpha = param(kDstAlpha)->getValue();
  // The source factors are checked with false and the destination factors with true. All four must
  // pass, or none of them is sent.
  if (gpu::isBlendFactor(srcRGB, false) && gpu::isBlendFactor(dstRGB, true) && gpu::isBlendFactor(srcAlpha, false) &&
      gpu::isBlendFactor(dstAlpha, true))
    gl().glBlendFuncSeparate(GLenum(srcRGB), GLenum(dstRGB), GLenum(srcAlpha), GLenum(dstAlpha));
  const GLint equationRGB = param(kEquationRGB)->getValue();
  const GLint equationAlpha = param(kEquationAlpha)->getValue();
  if (gpu::isBlendEquation(equationRGB) && gpu::isBlendEquation(equationAlpha))
    gl().glBlendEquationSeparate(GLenum(equationRGB), GLenum(equationAlpha));
  // The colour's bytes become 0..1 floats, so 255 gives 1.0 and 128 gives about 0.502.
  uint8_t c[4];
  param(kColor)->getColor(c);
  glColor4f(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);

  glBegin(GL_QUADS);
  // Texture coordinate (0, 0) goes on the rectangle's left and bottom corner, so the image is not
  // flipped.
  glTexCoord2f(0, 0);
  glVertex2f(r.left - 0.5f, r.bottom - 0.5f);
  glTexCoord2f(1, 0);
  glVertex2f(r.right - 0.5f, r.bottom - 0.5f);
  glTexCoord2f(1, 1);
  glVertex2f(r.right - 0.5f, r.top - 0.5f);
  glTexCoord2f(0, 1);
  glVertex2f(r.left - 0.5f, r.top - 0.5f);
  glEnd();
}

// ---------------------------------------------------------------------------
// [render transform]

namespace render_transform {
// clang-format off
#define PELMAR_LIST(S, U) S(colorTexture, 0) U(translation)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"RenderTransform", nullptr, render_render_transform_frag, kUniforms};
}  // namespace render_transform

void RenderTransform::update() {
  // The operator is marked clean first, so it stays clean even when the input is missing and
  // nothing is rendered.
  markClean();
  RenderOperator* input = inputs.size() == 1 ? renderInput(0) : nullptr;
  if (!input) return;
  pullUpdate(input);

  // The pass writes into texture_ at the input's size. Clamp-to-edge makes samples shifted past
  // the border repeat the edge texels.
  FullScreenPass pass = gpu::opaqueNoDepthPass(&gpu::sharedProgram(render_transform::kProgram), 0);
  pass.sources[0] = {input->colorTexture(), GL_CLAMP_TO_EDGE, GL_LINEAR};
  // The translation is set inside this callback because the callback receives the pass's program,
  // and the uniform's location comes from that program.
  pass.setup = [this](const gpu::GpuProgram& program) {
    setUniform(program.uniform(render_transform::translation), param(kTranslation));
  };
  gpu::runFullScreenPass(texture_, input->outputSize(), pass);
}

}  // namespace pelmar
