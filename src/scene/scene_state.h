// Operators that change fixed-function GL state for their subtree.
//
//   Material   - lighting material, colour material, blending
//   SetTexture - a render operator's colour texture on unit 0 or 1
//   DrawStyle  - culling, polygon mode, alpha test, line width
//   Fog        - fixed-function fog (also read by the GLSL surfaces)
//   ZBuffer    - depth test and depth writes
// Every change is made inside a bracket (gpu/gl_state.h) around the subtree;
// Material, DrawStyle, Fog and ZBuffer share the loop of StateOperator.
#pragma once
#include "scene/scene_operator.h"
#include "scene/scene_params.h"

namespace pelmar {

class Material : public StateOperator {
  PELMAR_OPERATOR(Material)
 public:
  static constexpr auto kAmbient = paramKey<kParams_Material, "ambient">();
  static constexpr auto kDiffuse = paramKey<kParams_Material, "diffuse">();
  static constexpr auto kSpecular = paramKey<kParams_Material, "specular">();
  static constexpr auto kEmission = paramKey<kParams_Material, "emission">();
  static constexpr auto kShininess = paramKey<kParams_Material, "shininess">();
  static constexpr auto kColorMaterial = paramKey<kParams_Material, "colorMaterial">();
  static constexpr auto kBlendSrcRGB = paramKey<kParams_Material, "blendSrcRGB">();
  static constexpr auto kBlendSrcAlpha = paramKey<kParams_Material, "blendSrcAlpha">();
  static constexpr auto kBlendDstRGB = paramKey<kParams_Material, "blendDstRGB">();
  static constexpr auto kBlendDstAlpha = paramKey<kParams_Material, "blendDstAlpha">();
  static constexpr auto kBlend = paramKey<kParams_Material, "blend">();

  // Shadow and draw passes: the state is set and restored around each input.
  Material() : StateOperator(Passes::ShadowAndDraw, Bracket::EachInput, Inputs::Any, GL_ALL_ATTRIB_BITS) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

class SetTexture : public SceneOperator {
  PELMAR_OPERATOR(SetTexture)
 public:
  static constexpr auto kUnit = paramKey<kParams_SetTexture, "unit">();
  static constexpr auto kUvSet = paramKey<kParams_SetTexture, "uvSet">();
  static constexpr auto kWrapS = paramKey<kParams_SetTexture, "wrapS">();
  static constexpr auto kWrapT = paramKey<kParams_SetTexture, "wrapT">();

  SetTexture() { initParams(kParams); }
  void update() override;
  // Draw pass with a texture: binds it and has the meshes below feed the
  // chosen coordinate set to the unit. Otherwise the scene as it is.
  void drawPass(SceneRenderContext& context) override;
};

class DrawStyle : public StateOperator {
  PELMAR_OPERATOR(DrawStyle)
 public:
  static constexpr auto kCullMode = paramKey<kParams_DrawStyle, "cullMode">();
  static constexpr auto kPolygonMode = paramKey<kParams_DrawStyle, "polygonMode">();
  static constexpr auto kAlphaTest = paramKey<kParams_DrawStyle, "alphaTest">();
  static constexpr auto kAlphaFunc = paramKey<kParams_DrawStyle, "alphaFunc">();
  static constexpr auto kAlphaRef = paramKey<kParams_DrawStyle, "alphaRef">();
  static constexpr auto kLineWidth = paramKey<kParams_DrawStyle, "lineWidth">();

  DrawStyle() : StateOperator(Passes::ShadowAndDraw, Bracket::EachInput, Inputs::Any, GL_ALL_ATTRIB_BITS) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

class Fog : public StateOperator {
  PELMAR_OPERATOR(Fog)
 public:
  static constexpr auto kMode = paramKey<kParams_Fog, "mode">();
  static constexpr auto kColor = paramKey<kParams_Fog, "color">();
  static constexpr auto kDensity = paramKey<kParams_Fog, "density">();
  static constexpr auto kStart = paramKey<kParams_Fog, "start">();
  static constexpr auto kEnd = paramKey<kParams_Fog, "end">();

  // Fog is switched on for the draw pass only, once around all inputs.
  Fog() : StateOperator(Passes::DrawOnly, Bracket::AllInputs, Inputs::Any, GL_HINT_BIT | GL_ENABLE_BIT | GL_FOG_BIT) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

class ZBuffer : public StateOperator {
  PELMAR_OPERATOR(ZBuffer)
 public:
  static constexpr auto kDepthMode = paramKey<kParams_ZBuffer, "depthMode">();
  static constexpr auto kDepthFunc = paramKey<kParams_ZBuffer, "depthFunc">();

  // Draw pass: 0 test and write, 1 test only, 2 no test, other as it is.
  ZBuffer() : StateOperator(Passes::DrawOnly, Bracket::EachInput, Inputs::ExactlyOne, GL_ALL_ATTRIB_BITS) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

}  // namespace pelmar
