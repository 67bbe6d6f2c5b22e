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
  static constexpr int kAmbient = paramIndex(kParams_Material, "ambient");
  static constexpr int kDiffuse = paramIndex(kParams_Material, "diffuse");
  static constexpr int kSpecular = paramIndex(kParams_Material, "specular");
  static constexpr int kEmission = paramIndex(kParams_Material, "emission");
  static constexpr int kShininess = paramIndex(kParams_Material, "shininess");
  static constexpr int kColorMaterial = paramIndex(kParams_Material, "colorMaterial");
  static constexpr int kBlendSrcRGB = paramIndex(kParams_Material, "blendSrcRGB");
  static constexpr int kBlendSrcAlpha = paramIndex(kParams_Material, "blendSrcAlpha");
  static constexpr int kBlendDstRGB = paramIndex(kParams_Material, "blendDstRGB");
  static constexpr int kBlendDstAlpha = paramIndex(kParams_Material, "blendDstAlpha");
  static constexpr int kBlend = paramIndex(kParams_Material, "blend");

  // Shadow and draw passes: the state is set and restored around each input.
  Material()
      : StateOperator(Passes::ShadowAndDraw, Bracket::EachInput, Inputs::Any, GL_ALL_ATTRIB_BITS) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

class SetTexture : public SceneOperator {
  PELMAR_OPERATOR(SetTexture)
 public:
  static constexpr int kUnit = paramIndex(kParams_SetTexture, "unit");
  static constexpr int kUvSet = paramIndex(kParams_SetTexture, "uvSet");
  static constexpr int kWrapS = paramIndex(kParams_SetTexture, "wrapS");
  static constexpr int kWrapT = paramIndex(kParams_SetTexture, "wrapT");

  SetTexture() { initParams(kParams); }
  void update() override;
  // Draw pass with a texture: binds it and has the meshes below feed the
  // chosen coordinate set to the unit. Otherwise the scene as it is.
  void drawPass(SceneRenderContext& context) override;
};

class DrawStyle : public StateOperator {
  PELMAR_OPERATOR(DrawStyle)
 public:
  static constexpr int kCullMode = paramIndex(kParams_DrawStyle, "cullMode");
  static constexpr int kPolygonMode = paramIndex(kParams_DrawStyle, "polygonMode");
  static constexpr int kAlphaTest = paramIndex(kParams_DrawStyle, "alphaTest");
  static constexpr int kAlphaFunc = paramIndex(kParams_DrawStyle, "alphaFunc");
  static constexpr int kAlphaRef = paramIndex(kParams_DrawStyle, "alphaRef");
  static constexpr int kLineWidth = paramIndex(kParams_DrawStyle, "lineWidth");

  DrawStyle()
      : StateOperator(Passes::ShadowAndDraw, Bracket::EachInput, Inputs::Any, GL_ALL_ATTRIB_BITS) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

class Fog : public StateOperator {
  PELMAR_OPERATOR(Fog)
 public:
  static constexpr int kMode = paramIndex(kParams_Fog, "mode");
  static constexpr int kColor = paramIndex(kParams_Fog, "color");
  static constexpr int kDensity = paramIndex(kParams_Fog, "density");
  static constexpr int kStart = paramIndex(kParams_Fog, "start");
  static constexpr int kEnd = paramIndex(kParams_Fog, "end");

  // Fog is switched on for the draw pass only, once around all inputs.
  Fog()
      : StateOperator(Passes::DrawOnly, Bracket::AllInputs, Inputs::Any,
                      GL_HINT_BIT | GL_ENABLE_BIT | GL_FOG_BIT) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

class ZBuffer : public StateOperator {
  PELMAR_OPERATOR(ZBuffer)
 public:
  static constexpr int kDepthMode = paramIndex(kParams_ZBuffer, "depthMode");
  static constexpr int kDepthFunc = paramIndex(kParams_ZBuffer, "depthFunc");

  // Draw pass: 0 test and write, 1 test only, 2 no test, other as it is.
  ZBuffer()
      : StateOperator(Passes::DrawOnly, Bracket::EachInput, Inputs::ExactlyOne,
                      GL_ALL_ATTRIB_BITS) {
    initParams(kParams);
  }

 protected:
  void applyState() override;
};

}  // namespace pelmar
