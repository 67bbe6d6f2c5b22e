// Material, texture and render-state operators.
//
// [material] [set texture] [draw style] [fog] [zbuffer]
#include "scene/scene_state.h"

#include "base/gl_entry.h"
#include "graph/params.h"
#include "render/render_operator.h"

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

void Material::update() {
  markClean();
  updateDirtyInputs();
}

void Material::render(SceneRenderContext& context) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    SceneOperator* in = sceneInput(i);
    if (!in) continue;
    updateIfDirty(in);
    if (context.pass == PassLights) {
      in->render(context);
      continue;
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    float v[4];
    colorParamToFloats(param<ColorOperator>(kAmbient), v);
    glMaterialfv(GL_FRONT, GL_AMBIENT, v);
    colorParamToFloats(param<ColorOperator>(kDiffuse), v);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, v);
    colorParamToFloats(param<ColorOperator>(kSpecular), v);
    glMaterialfv(GL_FRONT, GL_SPECULAR, v);
    colorParamToFloats(param<ColorOperator>(kEmission), v);
    glMaterialfv(GL_FRONT, GL_EMISSION, v);
    glMaterialf(GL_FRONT, GL_SHININESS, param<FloatOperator>(kShininess)->getValue());
    if (param<IntOperator>(kColorMaterial)->getValue() != 0) {
      glColorMaterial(GL_FRONT, GL_DIFFUSE);
      glEnable(GL_COLOR_MATERIAL);
    }
    if (param<IntOperator>(kBlend)->getValue() != 0) {
      // Stored as srcRGB, srcAlpha, dstRGB, dstAlpha; GL takes them in
      // the order srcRGB, dstRGB, srcAlpha, dstAlpha.
      gl().glBlendFuncSeparate(GLenum(param<IntOperator>(kBlendSrcRGB)->getValue()),
                               GLenum(param<IntOperator>(kBlendDstRGB)->getValue()),
                               GLenum(param<IntOperator>(kBlendSrcAlpha)->getValue()),
                               GLenum(param<IntOperator>(kBlendDstAlpha)->getValue()));
      glEnable(GL_BLEND);
    }
    in->render(context);
    glPopAttrib();
  }
}

// ---------------------------------------------------------------------------
// [set texture]

void SetTexture::update() {
  markClean();
  if (inputs.size() != 2) return;
  updateIfDirty(inputs[0]);
  updateIfDirty(inputs[1]);
}

void SetTexture::render(SceneRenderContext& context) {
  if (inputs.size() != 2) return;
  SceneOperator* scene = sceneInput(0);
  if (!scene) return;
  if (isDirty()) update();

  RenderOperator* source = inputAs<RenderOperator>(this, 1);
  const GLuint texture = source && context.pass == PassDraw ? source->colorTexture() : 0;
  if (texture == 0) {
    scene->render(context);
    return;
  }

  // The context and the mesh drawing know two units.
  int32_t unit = param<IntOperator>(kUnit)->getValue();
  unit = unit < 0 ? 0 : (unit > 1 ? 1 : unit);
  const GLEntryPoints& g = gl();
  glPushAttrib(GL_TEXTURE_BIT);
  GLint savedUnit = GL_TEXTURE0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &savedUnit);
  g.glActiveTexture(GL_TEXTURE0 + unit);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, param<IntOperator>(kWrapS)->getValue());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, param<IntOperator>(kWrapT)->getValue());

  const TextureUnitState saved[2] = {context.textureUnits[0], context.textureUnits[1]};
  context.textureUnits[unit].enabled = true;
  context.textureUnits[unit].uvSet = param<IntOperator>(kUvSet)->getValue();

  scene->render(context);

  context.textureUnits[0] = saved[0];
  context.textureUnits[1] = saved[1];
  g.glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, 0);
  g.glActiveTexture(GLenum(savedUnit));
  glPopAttrib();
}

// ---------------------------------------------------------------------------
// [draw style]

void DrawStyle::update() {
  markClean();
  updateDirtyInputs();
}

void DrawStyle::render(SceneRenderContext& context) {
  for (size_t i = 0; i < inputs.size(); ++i) {
    SceneOperator* in = sceneInput(i);
    if (!in) continue;
    updateIfDirty(in);
    if (context.pass == PassLights) {
      in->render(context);
      continue;
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLenum face = GL_FRONT, cull = GL_BACK;
    bool culling = true;
    switch (param<IntOperator>(kCullMode)->getValue()) {
      case 1:
        face = GL_BACK;
        cull = GL_FRONT;
        break;
      case 2:
        face = GL_FRONT_AND_BACK;
        culling = false;
        break;
      default:
        break;
    }
    const int32_t polygonMode = param<IntOperator>(kPolygonMode)->getValue();
    glPolygonMode(face, polygonMode == 0 ? GL_POINT : polygonMode == 1 ? GL_LINE : GL_FILL);
    glCullFace(cull);
    if (culling)
      glEnable(GL_CULL_FACE);
    else
      glDisable(GL_CULL_FACE);
    if (param<IntOperator>(kAlphaTest)->getValue() != 0)
      glEnable(GL_ALPHA_TEST);
    else
      glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GLenum(param<IntOperator>(kAlphaFunc)->getValue()),
                param<FloatOperator>(kAlphaRef)->getValue());
    glLineWidth(param<FloatOperator>(kLineWidth)->getValue());
    in->render(context);
    glPopAttrib();
  }
}

// ---------------------------------------------------------------------------
// [fog]

void Fog::update() {
  markClean();
  updateDirtyInputs();
}

void Fog::render(SceneRenderContext& context) {
  if (inputs.empty()) return;
  const bool drawPass = context.pass == PassDraw;
  if (drawPass) {
    glPushAttrib(GL_HINT_BIT | GL_ENABLE_BIT | GL_FOG_BIT);
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_DONT_CARE);
    glFogi(GL_FOG_MODE, param<IntOperator>(kMode)->getValue());
    float color[4];
    colorParamToFloats(param<ColorOperator>(kColor), color);
    glFogfv(GL_FOG_COLOR, color);
    glFogf(GL_FOG_DENSITY, param<FloatOperator>(kDensity)->getValue());
    glFogf(GL_FOG_START, param<FloatOperator>(kStart)->getValue());
    glFogf(GL_FOG_END, param<FloatOperator>(kEnd)->getValue());
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    SceneOperator* in = sceneInput(i);
    if (!in) continue;
    updateIfDirty(in);
    in->render(context);
  }
  if (drawPass) glPopAttrib();
}

// ---------------------------------------------------------------------------
// [zbuffer]

void ZBuffer::update() {
  if (!isDirty()) return;
  markClean();
  if (SceneOperator* in = singleSceneInput()) updateIfDirty(in);
}

void ZBuffer::render(SceneRenderContext& context) {
  update();
  SceneOperator* input = singleSceneInput();
  if (!input) return;
  updateIfDirty(input);
  if (context.pass != PassDraw) {
    input->render(context);
    return;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  switch (param<IntOperator>(kDepthMode)->getValue()) {
    case 0:
      glDepthMask(GL_TRUE);
      glEnable(GL_DEPTH_TEST);
      break;
    case 1:
      glDepthMask(GL_FALSE);
      glEnable(GL_DEPTH_TEST);
      break;
    case 2:
      glDisable(GL_DEPTH_TEST);
      break;
    default:
      break;
  }
  glDepthFunc(GLenum(param<IntOperator>(kDepthFunc)->getValue()));
  input->render(context);
  glPopAttrib();
}

}  // namespace pelmar
