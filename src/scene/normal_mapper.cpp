// The normal mapper: program, textures, shadow maps and the scene input.
#include "scene/normal_mapper.h"

#include <vector>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "gpu/program.h"
#include "gpu/texture_source.h"
#include "graph/params.h"
#include "shaders/scene_normal_mapper_frag.h"
#include "shaders/scene_normal_mapper_vert.h"

namespace pelmar {

namespace {

enum {
  kUniformBase,
  kUniformNormalMap,
  kUniformParallaxScale,
  kUniformVertexColorIntensity,
  kUniformNumLights,
  kUniformScale,
  kUniformLightProjTCamera,
  kUniformShadowEnabled,
  kUniformShadowMap0,  // then 1 and 2
  kUniformFogEnabled = kUniformShadowMap0 + 3,
};
enum { kAttributeTangent, kAttributeBinormal };

const gpu::ProgramSource kNormalMapperProgram = {
    "SceneNormalMapper",
    scene_normal_mapper_vert,
    scene_normal_mapper_frag,
    {"base", "normalMap", "parallaxScale", "vertexColorIntensity", "numLights", "scale",
     "lightProjTCamera", "shadowEnabled", "ShadowMap0", "ShadowMap1", "ShadowMap2", "fogEnabled"},
    {"tangent", "binormal"}};

// Lights whose shadow maps the program reads.
constexpr int kShadowedLights = 3;
constexpr int kFirstShadowUnit = 2;

// Textures bound on units for a while: each unit's previous 2D binding, and
// the compare settings of the depth textures, come back at the end. The
// active unit is left to the caller's scope.
class UnitBindings {
 public:
  ~UnitBindings() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      gl().glActiveTexture(GL_TEXTURE0 + GLenum(it->unit));
      if (it->compared) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, it->compareMode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, it->compareFunc);
      }
      glBindTexture(GL_TEXTURE_2D, GLuint(it->previous));
    }
  }
  void bind(int unit, GLuint texture) {
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    Saved s{unit};
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    saved_.push_back(s);
  }
  // A depth texture read through a shadow sampler: r compared with LEQUAL.
  void bindDepth(int unit, GLuint texture) {
    bind(unit, texture);
    Saved& s = saved_.back();
    s.compared = true;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &s.compareMode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &s.compareFunc);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  }

 private:
  struct Saved {
    int unit;
    GLint previous = 0;
    bool compared = false;
    GLint compareMode = GL_NONE, compareFunc = GL_LEQUAL;
  };
  std::vector<Saved> saved_;
};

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
  if (context.pass == PassLights) {
    updateIfDirty(scene);
    scene->render(context);
    return;
  }
  update();
  const gpu::GpuProgram& program = gpu::sharedProgram(kNormalMapperProgram);
  if (!program.ok()) return;
  auto* baseSource = inputAs<TextureSource>(this, 1);
  auto* normalSource = inputAs<TextureSource>(this, 2);
  const GLuint baseTexture = baseSource ? baseSource->colorTexture() : 0;
  const GLuint normalTexture = normalSource ? normalSource->colorTexture() : 0;
  const GLEntryPoints& g = gl();

  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  gpu::ProgramScope useProgram(program.id());
  gpu::ActiveUnitScope activeUnit(0);
  UnitBindings units;
  glEnable(GL_TEXTURE_2D);
  units.bind(0, baseTexture);
  units.bind(1, normalTexture);

  g.glUniform1i(program.uniform(kUniformBase), 0);
  g.glUniform1i(program.uniform(kUniformNormalMap), 1);
  // Parallax in texture units, with the normal map's aspect.
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
  const float parallax = param(kParallax)->getValue();
  g.glUniform2f(program.uniform(kUniformParallaxScale), parallax,
                h > 0 ? parallax * float(w) / float(h) : parallax);
  g.glUniform1f(program.uniform(kUniformVertexColorIntensity),
                param(kVertexColorIntensity)->getValue());
  g.glUniform1i(program.uniform(kUniformNumLights), context.lightCount);
  g.glUniform1i(program.uniform(kUniformFogEnabled), glIsEnabled(GL_FOG) ? 1 : 0);
  ProgramFieldsScope programFields(context);
  context.fogLocation = program.uniform(kUniformFogEnabled);
  context.scaleLocation = program.uniform(kUniformScale);
  context.tangentLocation = program.attribute(kAttributeTangent);
  context.binormalLocation = program.attribute(kAttributeBinormal);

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
      g.glUniform1i(program.uniform(kUniformShadowMap0 + i), kFirstShadowUnit + i);
      matrices[i] = bias * slot.shadowMatrix * context.cameraToWorld;
    }
  }
  // Samplers of different types may not share a unit: unused shadow
  // samplers get units of their own.
  for (int i = 0; i < kShadowedLights; ++i)
    if (!flags[i]) g.glUniform1i(program.uniform(kUniformShadowMap0 + i), kFirstShadowUnit + i);
  g.glUniformMatrix4fv(program.uniform(kUniformLightProjTCamera), kMaxSceneLights, GL_FALSE,
                       matrices[0].m);
  g.glUniform1iv(program.uniform(kUniformShadowEnabled), kMaxSceneLights, flags);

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
