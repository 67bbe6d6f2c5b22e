// Material, texture and render-state operators.
//
// [material] [set texture] [draw style] [fog] [zbuffer]
#include "scene/scene_state.h"

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/gl_values.h"
#include "gpu/texture_source.h"
#include "graph/params.h"

namespace pelmar {

namespace {

void colorParamToFloats(ColorOperator* param, float out[4]) {
  uint8_t c[4];
  param->getColor(c);
  for (int i = 0; i < 4; ++i) out[i] = c[i] / 255.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// [material]

void Material::applyState() {
  float v[4];
  colorParamToFloats(param(kAmbient), v);
  glMaterialfv(GL_FRONT, GL_AMBIENT, v);
  colorParamToFloats(param(kDiffuse), v);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, v);
  colorParamToFloats(param(kSpecular), v);
  glMaterialfv(GL_FRONT, GL_SPECULAR, v);
  colorParamToFloats(param(kEmission), v);
  glMaterialfv(GL_FRONT, GL_EMISSION, v);
  // Values GL refuses are not sent; GL would keep what it had (gpu/gl_values.h).
  const float shininess = param(kShininess)->getValue();
  if (gpu::isShininess(shininess)) glMaterialf(GL_FRONT, GL_SHININESS, shininess);
  if (param(kColorMaterial)->getValue() != 0) {
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
  }
  if (param(kBlend)->getValue() != 0) {
    // Stored as srcRGB, srcAlpha, dstRGB, dstAlpha; GL takes them in the
    // order srcRGB, dstRGB, srcAlpha, dstAlpha.
    const GLint srcRGB = param(kBlendSrcRGB)->getValue();
    const GLint dstRGB = param(kBlendDstRGB)->getValue();
    const GLint srcAlpha = param(kBlendSrcAlpha)->getValue();
    const GLint dstAlpha = param(kBlendDstAlpha)->getValue();
    if (gpu::isBlendFactor(srcRGB, false) && gpu::isBlendFactor(dstRGB, true) && gpu::isBlendFactor(srcAlpha, false) &&
        gpu::isBlendFactor(dstAlpha, true))
      gl().glBlendFuncSeparate(GLenum(srcRGB), GLenum(dstRGB), GLenum(srcAlpha), GLenum(dstAlpha));
    glEnable(GL_BLEND);
  }
}

// ---------------------------------------------------------------------------
// [set texture]

void SetTexture::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 2) return;
  updateIfDirty(inputs[0]);
  updateIfDirty(inputs[1]);
}

void SetTexture::drawPass(SceneRenderContext& context) {
  if (inputs.size() != 2) return;
  SceneOperator* scene = sceneInput(0);
  if (!scene) return;
  update();

  TextureSource* source = inputAs<TextureSource>(this, 1);
  const GLuint texture = source && context.pass == PassDraw ? source->colorTexture() : 0;
  if (texture == 0) {
    scene->render(context);
    return;
  }

  // The context and the mesh drawing know two units.
  int32_t unit = param(kUnit)->getValue();
  unit = unit < 0 ? 0 : (unit > 1 ? 1 : unit);
  gpu::AttribScope attributes(GL_TEXTURE_BIT);
  gpu::ActiveUnitScope activeUnit(unit);
  glEnable(GL_TEXTURE_2D);
  // GL restores only the textures bound at the push: the wrap modes set on
  // this one are put back by their own scope. A mode of 0, or any other that
  // GL refuses, keeps the texture's own.
  gpu::TextureParamScope wrap;
  wrap.change(texture, param(kWrapS)->getValue(), param(kWrapT)->getValue(), 0);
  glBindTexture(GL_TEXTURE_2D, texture);

  const TextureUnitState saved[2] = {context.textureUnits[0], context.textureUnits[1]};
  context.textureUnits[unit].enabled = true;
  context.textureUnits[unit].uvSet = param(kUvSet)->getValue();

  scene->render(context);

  context.textureUnits[0] = saved[0];
  context.textureUnits[1] = saved[1];
  glBindTexture(GL_TEXTURE_2D, 0);
}

// ---------------------------------------------------------------------------
// [draw style]

void DrawStyle::applyState() {
  GLenum face = GL_FRONT, cull = GL_BACK;
  bool culling = true;
  switch (param(kCullMode)->getValue()) {
    case 1:
      face = GL_BACK;
      cull = GL_FRONT;
      break;
    case 2:
      face = GL_FRONT_AND_BACK;
      culling = false;
      break;
    default: break;
  }
  const int32_t polygonMode = param(kPolygonMode)->getValue();
  glPolygonMode(face, polygonMode == 0 ? GL_POINT : polygonMode == 1 ? GL_LINE : GL_FILL);
  glCullFace(cull);
  if (culling)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
  if (param(kAlphaTest)->getValue() != 0)
    glEnable(GL_ALPHA_TEST);
  else
    glDisable(GL_ALPHA_TEST);
  // Values GL refuses are not sent; GL would keep what it had.
  const GLint alphaFunc = param(kAlphaFunc)->getValue();
  if (gpu::isCompareFunction(alphaFunc)) glAlphaFunc(GLenum(alphaFunc), param(kAlphaRef)->getValue());
  const float lineWidth = param(kLineWidth)->getValue();
  if (lineWidth > 0) glLineWidth(lineWidth);
}

// ---------------------------------------------------------------------------
// [fog]

void Fog::applyState() {
  glEnable(GL_FOG);
  glHint(GL_FOG_HINT, GL_DONT_CARE);
  // Values GL refuses are not sent; GL would keep what it had.
  const GLint mode = param(kMode)->getValue();
  if (gpu::isFogMode(mode)) glFogi(GL_FOG_MODE, mode);
  float color[4];
  colorParamToFloats(param(kColor), color);
  glFogfv(GL_FOG_COLOR, color);
  const float density = param(kDensity)->getValue();
  if (density >= 0) glFogf(GL_FOG_DENSITY, density);
  glFogf(GL_FOG_START, param(kStart)->getValue());
  glFogf(GL_FOG_END, param(kEnd)->getValue());
}

// ---------------------------------------------------------------------------
// [zbuffer]

void ZBuffer::applyState() {
  switch (param(kDepthMode)->getValue()) {
    case 0:
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      break;
    case 1:
      glDepthMask(GL_FALSE);
      glEnable(GL_DEPTH_TEST);
      break;
    case 2: glDisable(GL_DEPTH_TEST); break;
    default: break;
  }
  const GLint depthFunc = param(kDepthFunc)->getValue();
  if (gpu::isCompareFunction(depthFunc)) glDepthFunc(GLenum(depthFunc));
}

}  // namespace pelmar
