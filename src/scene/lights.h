// Fixed-function lights placed by the scene graph.
//
//   findFreeLight   - the lowest GL light not yet enabled
//   shadowMapSide   - the size rule of a spot light's depth map
//   ShadowMap       - a spot light's depth-only output (a pooled render
//                     texture with depth), drawn in the shadow pass
//   PointLight      - a positional GL light at the origin of its frame
//   SceneSpotLight  - a spot light looking along +z of its frame, which can
//                     cast shadows through its ShadowMap
//
// In the lights pass each light takes the next slot of the context (the first
// eight lights only) and, when enabled, the lowest free GL light; a disabled
// light takes its slot but no GL light, so later slots and GL light indices
// differ from there on. The GL light state lives inside the attribute
// bracket of the scene's draw and is undone at its end.
#pragma once
#include "gpu/output.h"
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

// GL_LIGHT0 .. GL_LIGHT7, the first that is not enabled; 0 when all are.
GLenum findFreeLight();

// The side of a spot light's depth map for a requested size: at most the
// context's limit and 8192; 0 or less means no map. The memory estimate
// uses the same rule.
int32_t shadowMapSide(int32_t requested, int32_t contextLimit);

class ShadowMap : public gpu::OutputTarget {
 public:
  ShadowMap() = default;
  ~ShadowMap() override;
  ShadowMap(const ShadowMap&) = delete;
  ShadowMap& operator=(const ShadowMap&) = delete;

  // Holds a square single-sample texture with depth of this edge (nearest
  // filtering: the lookups filter by their own taps).
  void make(int32_t size, const void* owner = nullptr);
  void release();
  bool exists() const { return texture_ != nullptr; }

  void bind() override;
  void begin() override { bind(); }  // clears nothing: the shadow pass clears depth
  void finish() override {}
  RenderSize targetSize() override;
  GLuint depthTexture() override;

 private:
  RenderTexture* texture_ = nullptr;
};

// What PointLight and SceneSpotLight share: the colours, the slot rule and
// the container walk.
class LightOperator : public SceneOperator {
 public:
  void update() override;
  void drawPass(SceneRenderContext& context) final;

 protected:
  // Sets up a GL light when enabled; called once per lights pass.
  virtual void applyLight() = 0;
  // Fills the light's slot (the point light leaves the initial values).
  virtual void fillSlot(LightSlot&) {}
  // Position, colours and attenuation of `light` from parameters 0 to 4;
  // returns the GL light or 0 when none is free.
  GLenum setUpLight();
};

class PointLight : public LightOperator {
  PELMAR_OPERATOR(PointLight)
 public:
  static constexpr auto kAmbient = paramKey<kParams_PointLight, "ambient">();
  static constexpr auto kDiffuse = paramKey<kParams_PointLight, "diffuse">();
  static constexpr auto kSpecular = paramKey<kParams_PointLight, "specular">();
  static constexpr auto kIntensity = paramKey<kParams_PointLight, "intensity">();
  static constexpr auto kAttenuation = paramKey<kParams_PointLight, "attenuation">();
  static constexpr auto kEnabled = paramKey<kParams_PointLight, "enabled">();

  PointLight() { initParams(kParams); }

 protected:
  void applyLight() override;
};

class SceneSpotLight : public LightOperator {
  PELMAR_OPERATOR(SceneSpotLight)
 public:
  static constexpr auto kAmbient = paramKey<kParams_SceneSpotLight, "ambient">();
  static constexpr auto kDiffuse = paramKey<kParams_SceneSpotLight, "diffuse">();
  static constexpr auto kSpecular = paramKey<kParams_SceneSpotLight, "specular">();
  static constexpr auto kIntensity = paramKey<kParams_SceneSpotLight, "intensity">();
  static constexpr auto kAttenuation = paramKey<kParams_SceneSpotLight, "attenuation">();
  static constexpr auto kCutoff = paramKey<kParams_SceneSpotLight, "cutoff">();
  static constexpr auto kExponent = paramKey<kParams_SceneSpotLight, "exponent">();
  static constexpr auto kEnabled = paramKey<kParams_SceneSpotLight, "enabled">();
  static constexpr auto kCastShadow = paramKey<kParams_SceneSpotLight, "castShadow">();
  static constexpr auto kShadowMapSize = paramKey<kParams_SceneSpotLight, "shadowMapSize">();
  static constexpr auto kOffsetFactor = paramKey<kParams_SceneSpotLight, "offsetFactor">();
  static constexpr auto kOffsetUnits = paramKey<kParams_SceneSpotLight, "offsetUnits">();

  SceneSpotLight() { initParams(kParams); }
  ~SceneSpotLight() override;

  // The depth map; null until the light was first enabled, and while its
  // size is not positive.
  ShadowMap* shadowMap() { return shadowMap_.exists() ? &shadowMap_ : nullptr; }
  // How often the depth map has been made or dropped (for tests).
  int32_t shadowMapsMade() const { return shadowMapsMade_; }

 protected:
  void applyLight() override;
  void fillSlot(LightSlot& slot) override;

 private:
  // The edge the depth map is made with: shadowMapSize within the context's
  // limit; 0 or less means no shadow.
  int32_t mapSize();

  ShadowMap shadowMap_;
  int32_t shadowMapsMade_ = 0;
  // Revisions of shadowMapSize, offsetFactor and offsetUnits when the depth
  // map was last made.
  int32_t madeRevisions_[3] = {-1, -1, -1};
};

}  // namespace pelmar
