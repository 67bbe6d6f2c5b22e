// The normal mapper: program, textures, shadow maps and the scene input.
#include "scene/normal_mapper.h"

#include <vector>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/program.h"
#include "gpu/texture_units.h"
#include "gpu/texture_source.h"
#include "gpu/uniforms.h"
#include "graph/params.h"
#include "shaders/scene_normal_mapper_frag.h"
#include "shaders/scene_normal_mapper_vert.h"

namespace pelmar {

namespace {}  // namespace

namespace normal_mapper {
// clang-format off
#define PELMAR_LIST(S, U)                                                                                             \
  S(base, 0)                                                                                                          \
  S(normalMap, 1) U(parallaxScale) U(vertexColorIntensity) U(numLights) U(scale) U(lightProjTCamera) U(shadowEnabled) \
      S(ShadowMap0, 2) S(ShadowMap1, 3) S(ShadowMap2, 4) U(fogEnabled)
PELMAR_UNIFORMS(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
// clang-format off
#define PELMAR_LIST(A) A(tangent) A(binormal)
PELMAR_ATTRIBUTES(PELMAR_LIST)
#undef PELMAR_LIST
// clang-format on
const gpu::RegisteredProgram kProgram{"SceneNormalMapper", scene_normal_mapper_vert, scene_normal_mapper_frag,
                                      kUniforms, kAttributes};
}  // namespace normal_mapper

namespace {

// Lights whose shadow maps the program reads.
constexpr int kShadowedLights = 3;
constexpr int kFirstShadowUnit = 2;
// Samplers of different types may not share a unit: each shadow map has its
// own, used or not.
static_assert(normal_mapper::ShadowMap1 == normal_mapper::ShadowMap0 + 1 &&
              normal_mapper::ShadowMap2 == normal_mapper::ShadowMap0 + 2 &&
              normal_mapper::kUniforms[normal_mapper::ShadowMap0].samplerUnit == kFirstShadowUnit &&
              normal_mapper::kUniforms[normal_mapper::ShadowMap2].samplerUnit == kFirstShadowUnit + 2);

// Maps clip coordinates -1..1 to texture coordinates 0..1.
Matrix4 biasMatrix() {
  Matrix4 b = kIdentity;
  b.m[0] = b.m[5] = b.m[10] = 0.5f;
  b.m[12] = b.m[13] = b.m[14] = 0.5f;
  return b;
}

}  // namespace

void SceneNormalMapper::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 3) return;
  for (Operator* in : inputs) updateIfDirty(in);
}

void SceneNormalMapper::drawPass(SceneRenderContext& context) {
  if (inputs.size() != 3) return;
  SceneOperator* scene = sceneInput(0);
  if (!scene) return;
  if (passLightsThrough(scene, context)) return;
  update();
  const gpu::GpuProgram& program = gpu::sharedProgram(normal_mapper::kProgram);
  if (!program.ok()) return;
  auto* baseSource = inputAs<TextureSource>(this, 1);
  auto* normalSource = inputAs<TextureSource>(this, 2);
  const GLuint baseTexture = baseSource ? baseSource->colorTexture() : 0;
  const GLuint normalTexture = normalSource ? normalSource->colorTexture() : 0;

  ProgramDrawScope scope(program);
  gpu::UnitTextures units;
  glEnable(GL_TEXTURE_2D);
  units.bind(0, baseTexture);
  units.bind(1, normalTexture);

  // Parallax in texture units, with the normal map's aspect.
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  const float parallax = param(kParallax)->getValue();
  gpu::setUniform(program.uniform(normal_mapper::parallaxScale),
                  gpu::Vec2f{parallax, h > 0 ? parallax * float(w) / float(h) : parallax});
  gpu::setUniform(program.uniform(normal_mapper::vertexColorIntensity), param(kVertexColorIntensity)->getValue());
  gpu::setUniform(program.uniform(normal_mapper::numLights), GLint(context.lightCount));
  gpu::setUniform(program.uniform(normal_mapper::fogEnabled), GLint(glIsEnabled(GL_FOG) ? 1 : 0));
  ProgramFieldsScope programFields(context);
  context.fogLocation = program.uniform(normal_mapper::fogEnabled);
  context.scaleLocation = program.uniform(normal_mapper::scale);
  context.tangentLocation = program.attribute(normal_mapper::tangent);
  context.binormalLocation = program.attribute(normal_mapper::binormal);

  // Shadow maps of the first three lights. Not in the shadow pass: the map
  // being drawn would be read while it is written.
  Matrix4 matrices[kMaxSceneLights];
  GLint flags[kMaxSceneLights] = {};
  for (Matrix4& m : matrices) m = kIdentity;
  if (context.pass == PassDraw) {
    const Matrix4 bias = biasMatrix();
    for (int i = 0; i < kShadowedLights && i < context.lightCount; ++i) {
      const LightSlot& slot = context.lights[i];
      const GLuint depth = slot.shadowEnabled && slot.shadowTarget ? slot.shadowTarget->depthTexture() : 0;
      if (depth == 0) continue;
      flags[i] = 1;
      units.bindDepth(kFirstShadowUnit + i, depth);
      matrices[i] = bias * slot.shadowMatrix * context.cameraToWorld;
    }
  }
  gpu::setUniformArray(program.uniform(normal_mapper::lightProjTCamera), matrices, kMaxSceneLights);
  gpu::setUniformArray(program.uniform(normal_mapper::shadowEnabled), flags, kMaxSceneLights);

  // The mesh drawing feeds tangent, binormal and scale, and unit 0's uv0.
  const TextureUnitState savedUnits[2] = {context.textureUnits[0], context.textureUnits[1]};
  context.tangentAttributes = context.tangentLocation >= 0 && context.binormalLocation >= 0;
  context.textureUnits[0].enabled = true;
  context.textureUnits[0].uvSet = 0;

  updateIfDirty(scene);
  scene->render(context);

  context.textureUnits[0] = savedUnits[0];
  context.textureUnits[1] = savedUnits[1];
}

}  // namespace pelmar
