// Point and spot lights, and the spot light's depth map.
//
// [free light] [shadow map] [light base] [point light] [spot light]
#include "scene/lights.h"

#include <algorithm>

#include "gpu/gl_values.h"
#include "graph/params.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [free light]

GLenum findFreeLight() {
  for (GLenum light = GL_LIGHT0; light < GL_LIGHT0 + kMaxSceneLights; ++light)
    if (!glIsEnabled(light)) return light;
  return 0;
}

// ---------------------------------------------------------------------------
// [shadow map]

ShadowMap::~ShadowMap() { release(); }

void ShadowMap::make(int32_t size, const void* owner) {
  // Making the texture's framebuffer binds it; the output stays as it was.
  gpu::FramebufferScope output;
  refreshTexture(texture_, {size, size}, true, owner);
  // Single-sample with nearest filtering; the pool lends the same texture
  // back when only the offsets changed.
  texture_->setSamples(0, false);
}

void ShadowMap::release() {
  ActiveTarget::instance().forget(this);
  if (texture_) RenderTexturePool::giveBack(texture_);
}

void ShadowMap::bind() {
  if (texture_)
    texture_->bind();
  else
    gpu::bindDiscardOutput();
}

RenderSize ShadowMap::targetSize() { return texture_ ? RenderSize{texture_->width, texture_->height} : RenderSize{}; }

GLuint ShadowMap::depthTexture() { return texture_ ? texture_->depthTexture : 0; }

// ---------------------------------------------------------------------------
// [light base]

namespace {

// Colour byte / 255 times the intensity for red, green and blue; alpha is
// not scaled.
void lightColor(ColorOperator* param, float intensity, float out[4]) {
  uint8_t c[4];
  param->getColor(c);
  for (int i = 0; i < 3; ++i) out[i] = c[i] / 255.0f * intensity;
  out[3] = c[3] / 255.0f;
}

}  // namespace

void LightOperator::update() {
  markClean();
  updateDirtyInputs();
}

void LightOperator::drawPass(SceneRenderContext& context) {
  // Only the first eight lights of a scene are set up and counted; a disabled
  // light counts too, so it keeps its slot.
  if (context.pass == PassLights && context.lightCount < kMaxSceneLights) {
    applyLight();
    LightSlot& slot = context.lights[context.lightCount];
    fillSlot(slot);
    context.lightCount += 1;
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    SceneOperator* in = sceneInput(i);
    if (!in) continue;
    updateIfDirty(in);
    in->render(context);
  }
}

GLenum LightOperator::setUpLight() {
  // Parameters 0 to 4 are the same in both light classes.
  static_assert(PointLight::kAttenuation.index == SceneSpotLight::kAttenuation.index);
  const GLenum light = findFreeLight();
  if (light == 0) return 0;
  // At the origin of the current model-view frame; GL keeps it in eye space.
  const float origin[4] = {0, 0, 0, 1};
  glLightfv(light, GL_POSITION, origin);
  const Vec3 intensity = param(PointLight::kIntensity)->get();
  float c[4];
  lightColor(param(PointLight::kAmbient), intensity.x, c);
  glLightfv(light, GL_AMBIENT, c);
  lightColor(param(PointLight::kDiffuse), intensity.y, c);
  glLightfv(light, GL_DIFFUSE, c);
  lightColor(param(PointLight::kSpecular), intensity.z, c);
  glLightfv(light, GL_SPECULAR, c);
  // GL refuses a negative attenuation and keeps the one it had: not sending
  // it gives the same light without leaving an error.
  const Vec3 attenuation = param(PointLight::kAttenuation)->get();
  if (attenuation.x >= 0) glLightf(light, GL_CONSTANT_ATTENUATION, attenuation.x);
  if (attenuation.y >= 0) glLightf(light, GL_LINEAR_ATTENUATION, attenuation.y);
  if (attenuation.z >= 0) glLightf(light, GL_QUADRATIC_ATTENUATION, attenuation.z);
  return light;
}

// ---------------------------------------------------------------------------
// [point light]

void PointLight::applyLight() {
  if (param(kEnabled)->getValue() == 0) return;
  const GLenum light = setUpLight();
  if (light == 0) return;
  // No cone, whatever the GL light held before.
  glLightf(light, GL_SPOT_CUTOFF, 180);
  glEnable(GL_LIGHTING);
  glEnable(light);
}

// ---------------------------------------------------------------------------
// [spot light]

SceneSpotLight::~SceneSpotLight() { shadowMap_.release(); }

int32_t shadowMapSide(int32_t requested, int32_t contextLimit) {
  // Within the context's limit, and never beyond the largest image side a
  // show may ask for: the size comes from the file.
  constexpr int32_t kLargestSide = 8192;
  return std::min({requested, contextLimit, kLargestSide});
}

int32_t SceneSpotLight::mapSize() { return shadowMapSide(param(kShadowMapSize)->getValue(), maxRenderTextureSide()); }

void SceneSpotLight::applyLight() {
  if (param(kEnabled)->getValue() == 0) return;
  const GLenum light = setUpLight();
  if (light == 0) return;
  // A cutoff or exponent GL refuses is not sent: the light keeps the one it
  // had, as GL would keep it.
  const float cutoff = param(kCutoff)->getValue();
  const float exponent = param(kExponent)->getValue();
  if (gpu::isSpotCutoff(cutoff)) glLightf(light, GL_SPOT_CUTOFF, cutoff);
  if (gpu::isSpotExponent(exponent)) glLightf(light, GL_SPOT_EXPONENT, exponent);
  const float alongZ[4] = {0, 0, 1, 0};
  glLightfv(light, GL_SPOT_DIRECTION, alongZ);
  glEnable(GL_LIGHTING);
  glEnable(light);

  // The depth map is made at the first lights pass in which the light is
  // enabled and again when its size or offsets were changed (castShadow
  // alone keeps it). Making it binds nothing and changes no GL state: the
  // shadow pass sets up depth testing and the offsets each time it runs.
  const int32_t revisions[3] = {param(kShadowMapSize)->revision(), param(kOffsetFactor)->revision(),
                                param(kOffsetUnits)->revision()};
  if (shadowMapsMade_ > 0 && std::equal(revisions, revisions + 3, madeRevisions_)) return;
  std::copy(revisions, revisions + 3, madeRevisions_);
  shadowMapsMade_ += 1;
  const int32_t size = mapSize();
  if (size > 0)
    shadowMap_.make(size, this);
  else
    shadowMap_.release();
}

void SceneSpotLight::fillSlot(LightSlot& slot) {
  slot.shadowTarget = shadowMap();
  slot.shadowEnabled = param(kCastShadow)->getValue() != 0 && slot.shadowTarget;
  slot.shadowMapSize = mapSize();
  slot.offsetFactor = param(kOffsetFactor)->getValue();
  slot.offsetUnits = param(kOffsetUnits)->getValue();
}

}  // namespace pelmar
