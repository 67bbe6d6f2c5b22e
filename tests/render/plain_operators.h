// Starting values for the render and scene operators the GL tests build.
// The engine starts every parameter at 0, as a data record without a value
// does; a test writes `Plain<Layer2D> layer;` to start from the values below
// (a layer covering its output, a 512 x 512 texture target clearing to black,
// white lights, a camera at z = 5, GL's usual render state) and then sets
// what it is about. Classes without an entry here start at 0.
#pragma once
#include <utility>

#include "render/effects_blur.h"
#include "render/effects_color.h"
#include "render/effects_depth.h"
#include "render/effects_flood.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "render_test_support.h"
#include "scene/camera.h"
#include "scene/lights.h"
#include "scene/mesh_to_scene.h"
#include "scene/normal_mapper.h"
#include "scene/scene_state.h"
#include "scene/scene_structure.h"

namespace pelmar::testing {

// Catch-all for types with no overload of their own: they reach it by conversion to Operator& and
// keep every parameter at the engine's 0. A type derived from one of the types below picks that
// type's overload instead, because the derived-to-base conversion to it ranks better than the one
// to Operator&.
inline void plainValues(Operator&) {}

// Mode 1 draws into a texture taken from the pool; the window tests set 0 to draw to the screen
// instead. Clear flags 3 sets both bits, bit 0 clearing colour and bit 1 depth, so each draw
// starts from opaque black. Samples 0 keeps the texture single-sampled.
inline void plainValues(RenderTarget& t) {
  setInt(t, RenderTarget::kMode, 1);
  setInt(t, RenderTarget::kWidth, 512);
  setInt(t, RenderTarget::kHeight, 512);
  setInt(t, RenderTarget::kSamples, 0);
  setInt(t, RenderTarget::kLinearFilter, 1);
  setInt(t, RenderTarget::kClearFlags, 3);
  setColor(t, RenderTarget::kClearColor, 0, 0, 0, 255);
}

// Position 0, anchor 0 and scale 1 make the layer fill its output exactly. The blend is the usual
// alpha blend: a colour of (255, 128, 0, 128) over black gives about 255 * 128/255 = 128 red and
// 128 * 128/255 = 64 green.
inline void plainValues(Layer2D& l) {
  setVec2(l, Layer2D::kPosition, 0, 0);
  setVec2(l, Layer2D::kAnchor, 0, 0);
  setVec2(l, Layer2D::kScale, 1, 1);
  setFloat(l, Layer2D::kAngle, 0);
  setColor(l, Layer2D::kColor, 255, 255, 255, 255);
  setInt(l, Layer2D::kSrcRGB, GL_SRC_ALPHA);
  setInt(l, Layer2D::kSrcAlpha, GL_ONE);
  setInt(l, Layer2D::kDstRGB, GL_ONE_MINUS_SRC_ALPHA);
  setInt(l, Layer2D::kDstAlpha, GL_ONE_MINUS_SRC_ALPHA);
  setInt(l, Layer2D::kEquationRGB, GL_FUNC_ADD);
  setInt(l, Layer2D::kEquationAlpha, GL_FUNC_ADD);
  // With 0 the layer keeps its input's aspect at the output's height instead: a 4:3 input on 64 x
  // 36 is 48 wide with 8 pixels each side.
  setInt(l, Layer2D::kFitWidth, 1);
}

// With mipmaps on, the min filter comes from kMipmapMinFilter; with 0 the tests see the mag filter
// used for both. kIs2D 0 uploads a 1D texture from the bitmap's bottom row.
inline void plainValues(BitmapToRender& b) {
  setInt(b, BitmapToRender::kMagFilter, GL_LINEAR);
  setInt(b, BitmapToRender::kMipmaps, 1);
  setInt(b, BitmapToRender::kMipmapMinFilter, GL_LINEAR_MIPMAP_LINEAR);
  setInt(b, BitmapToRender::kIs2D, 1);
}

// Looks from z = 5 at the origin and clears colour and depth (both flag bits) to opaque black each
// frame.
inline void plainValues(Camera& c) {
  setVec3(c, Camera::kPosition, 0, 0, 5);
  setVec3(c, Camera::kTarget, 0, 0, 0);
  setFloat(c, Camera::kRoll, 0);
  setFloat(c, Camera::kFieldOfView, 45);
  setVec2(c, Camera::kZoom, 1, 1);
  setVec2(c, Camera::kShift, 0, 0);
  setFloat(c, Camera::kAspect, 4.0f / 3.0f);
  setInt(c, Camera::kClearFlags, 3);
  setColor(c, Camera::kClearColor, 0, 0, 0, 255);
  setFloat(c, Camera::kNear, 0.1f);
  setFloat(c, Camera::kFar, 1000);
  setVec3(c, Camera::kPositionOffset, 0, 0, 0);
  setVec3(c, Camera::kTargetOffset, 0, 0, 0);
}

inline void plainValues(SceneTransform& t) {
  setVec3(t, SceneTransform::kTranslation, 0, 0, 0);
  setVec3(t, SceneTransform::kRotation, 0, 0, 0);
  setVec3(t, SceneTransform::kScale, 1, 1, 1);
  setVec3(t, SceneTransform::kPivot, 0, 0, 0);
}

inline void plainValues(SceneTransformUV& t) {
  setInt(t, SceneTransformUV::kUnit, 0);
  setVec3(t, SceneTransformUV::kTranslation, 0, 0, 0);
  setVec3(t, SceneTransformUV::kRotation, 0, 0, 0);
  setVec3(t, SceneTransformUV::kScale, 1, 1, 1);
}

// Unlike the transforms above, this does not leave its input as it is: a count of 2 with a
// one-unit step along x.
inline void plainValues(SceneMultiply& m) {
  setInt(m, SceneMultiply::kCount, 2);
  setVec3(m, SceneMultiply::kTranslationStep, 1, 0, 0);
  setVec3(m, SceneMultiply::kRotationStep, 0, 0, 0);
  setVec3(m, SceneMultiply::kScaleStep, 1, 1, 1);
}

// GL's own default material.
inline void plainValues(Material& m) {
  // 51 and 204 are 0.2 and 0.8 of 255. Blend ONE, ZERO with kBlend 0 writes the fragment as it is.
  setColor(m, Material::kAmbient, 51, 51, 51, 255);
  setColor(m, Material::kDiffuse, 204, 204, 204, 255);
  setColor(m, Material::kSpecular, 0, 0, 0, 255);
  setColor(m, Material::kEmission, 0, 0, 0, 255);
  setFloat(m, Material::kShininess, 16);
  setInt(m, Material::kColorMaterial, 0);
  setInt(m, Material::kBlendSrcRGB, GL_ONE);
  setInt(m, Material::kBlendSrcAlpha, GL_ONE);
  setInt(m, Material::kBlendDstRGB, GL_ZERO);
  setInt(m, Material::kBlendDstAlpha, GL_ZERO);
  setInt(m, Material::kBlend, 0);
}

inline void plainValues(SetTexture& t) {
  setInt(t, SetTexture::kUnit, 0);
  setInt(t, SetTexture::kUvSet, 0);
  setInt(t, SetTexture::kWrapS, GL_REPEAT);
  setInt(t, SetTexture::kWrapT, GL_REPEAT);
}

inline void plainValues(DrawStyle& d) {
  setInt(d, DrawStyle::kCullMode, 0);
  setInt(d, DrawStyle::kPolygonMode, 2);  // filled
  setInt(d, DrawStyle::kAlphaTest, 0);
  setInt(d, DrawStyle::kAlphaFunc, GL_GREATER);
  setFloat(d, DrawStyle::kAlphaRef, 0.5f);
  setFloat(d, DrawStyle::kLineWidth, 1);
}

// Linear fog from distance 1 to 100.
inline void plainValues(Fog& f) {
  setInt(f, Fog::kMode, GL_LINEAR);
  setColor(f, Fog::kColor, 128, 128, 128, 255);
  setFloat(f, Fog::kDensity, 1);
  setFloat(f, Fog::kStart, 1);
  setFloat(f, Fog::kEnd, 100);
}

inline void plainValues(ZBuffer& z) {
  setInt(z, ZBuffer::kDepthMode, 0);
  setInt(z, ZBuffer::kDepthFunc, GL_LEQUAL);
}

// A white light without ambient, unattenuated, enabled.
inline void plainValues(PointLight& l) {
  setColor(l, PointLight::kAmbient, 0, 0, 0, 255);
  setColor(l, PointLight::kDiffuse, 255, 255, 255, 255);
  setColor(l, PointLight::kSpecular, 255, 255, 255, 255);
  setVec3(l, PointLight::kIntensity, 1, 1, 1);
  setVec3(l, PointLight::kAttenuation, 1, 0, 0);
  setInt(l, PointLight::kEnabled, 1);
}

// The same with a 45 degree cone and a 1024 pixel depth map, not casting.
inline void plainValues(SceneSpotLight& l) {
  setColor(l, SceneSpotLight::kAmbient, 0, 0, 0, 255);
  setColor(l, SceneSpotLight::kDiffuse, 255, 255, 255, 255);
  setColor(l, SceneSpotLight::kSpecular, 255, 255, 255, 255);
  setVec3(l, SceneSpotLight::kIntensity, 1, 1, 1);
  setVec3(l, SceneSpotLight::kAttenuation, 1, 0, 0);
  // The cone and the 1024 depth map size matter only where shadows are cast, which kCastShadow 0
  // turns off.
  setFloat(l, SceneSpotLight::kCutoff, 45);
  setFloat(l, SceneSpotLight::kExponent, 0);
  setInt(l, SceneSpotLight::kEnabled, 1);
  setInt(l, SceneSpotLight::kCastShadow, 0);
  setInt(l, SceneSpotLight::kShadowMapSize, 1024);
  setFloat(l, SceneSpotLight::kOffsetFactor, 1);
  setFloat(l, SceneSpotLight::kOffsetUnits, 1);
}

// Effects that leave their input as it is where they can: unit factors,
// zero offsets, identity colour matrix.
inline void plainValues(fxPS2Blur& b) {
  setFloat(b, fxPS2Blur::kGlowFactor, 1);
  setInt(b, fxPS2Blur::kStepDivisor, 256);
  setFloat(b, fxPS2Blur::kOffset, 0);
}

inline void plainValues(RenderDirectionalBlur& b) {
  // A non-zero direction, so unlike its neighbours this blur does move its input.
  setVec2(b, RenderDirectionalBlur::kDirection, 0.004f, 0);
  setFloat(b, RenderDirectionalBlur::kAngle, 0);
  setFloat(b, RenderDirectionalBlur::kScale, 1);
  setFloat(b, RenderDirectionalBlur::kOffset, 0);
}

inline void plainValues(RenderRadialBlur& b) {
  setFloat(b, RenderRadialBlur::kGlowFactor, 1);
  setFloat(b, RenderRadialBlur::kOffset, 0);
  setInt(b, RenderRadialBlur::kStepDivisor, 256);
  setVec2(b, RenderRadialBlur::kCenter, 0.5f, 0.5f);
  setFloat(b, RenderRadialBlur::kScale, 1);
  setFloat(b, RenderRadialBlur::kBias, 0);
}

inline void plainValues(RenderHalfRadialBlur& b) {
  setFloat(b, RenderHalfRadialBlur::kGlowFactor, 1);
  setFloat(b, RenderHalfRadialBlur::kOffset, 0);
  setInt(b, RenderHalfRadialBlur::kStepDivisor, 256);
  setVec2(b, RenderHalfRadialBlur::kCenter, 0.5f, 0.5f);
  setVec2(b, RenderHalfRadialBlur::kReferenceDir, 1, 0);
  setFloat(b, RenderHalfRadialBlur::kScale, 1);
  setFloat(b, RenderHalfRadialBlur::kBias, 0);
}

inline void plainValues(fxResize& r) {
  setInt(r, fxResize::kWidth, 256);
  setInt(r, fxResize::kHeight, 256);
}

// The clip range matches the plain camera's near and far planes; a test that reads another
// camera's depth must set that camera's own planes here.
inline void plainValues(DepthOfField& d) {
  setFloat(d, DepthOfField::kFocusDistance, 10);
  setFloat(d, DepthOfField::kFocusRange, 10);
  setVec2(d, DepthOfField::kClipRange, 0.1f, 1000);
}

inline void plainValues(RenderSSAO& s) {
  setVec2(s, RenderSSAO::kClipRange, 0.1f, 1000);
  setInt(s, RenderSSAO::kPasses, 4);
  setFloat(s, RenderSSAO::kKernelScale, 8);
  setFloat(s, RenderSSAO::kInitSum, 0);
}

inline void plainValues(RenderMotionBlur& m) {
  setFloat(m, RenderMotionBlur::kStrength, 1);
  setFloat(m, RenderMotionBlur::kMaximalColor, 1);
}

// Begin and End map distance linearly to grey: with Begin 1 and End 9 a distance of 2 gives (2 -
// 1) / 8 of 255, about 32. Anything beyond End is white.
inline void plainValues(RenderDepthToColor& d) {
  setFloat(d, RenderDepthToColor::kNearClip, 0.1f);
  setFloat(d, RenderDepthToColor::kFarClip, 1000);
  setFloat(d, RenderDepthToColor::kBegin, 0.1f);
  setFloat(d, RenderDepthToColor::kEnd, 100);
}

inline void plainValues(ChannelMixer& m) {
  // Four-component parameters are set through param() and set() rather than a helper.
  const ParamKey<ParamKind::Vector4Float> rows[4] = {ChannelMixer::kMulR, ChannelMixer::kMulG, ChannelMixer::kMulB,
                                                     ChannelMixer::kMulA};
  // Each comparison converts to 1 or 0, so row i has a 1 only in column i: the identity matrix,
  // and with a zero add the colours pass unchanged.
  for (int i = 0; i < 4; ++i) m.param(rows[i])->set(i == 0, i == 1, i == 2, i == 3);
  m.param(ChannelMixer::kAdd)->set(0, 0, 0, 0);
}

inline void plainValues(fxContrast& c) {
  // A factor of 1 and an offset of 0 in every channel.
  c.param(fxContrast::kFactor)->set(1, 1, 1, 1);
  c.param(fxContrast::kOffset)->set(0, 0, 0, 0);
}

inline void plainValues(fxDisplace2D& d) {
  setVec2(d, fxDisplace2D::kDistance, 1, 0);
  setVec2(d, fxDisplace2D::kAngle, 6.2832f, 0);
  setInt(d, fxDisplace2D::kClampEdges, 0);
}

inline void plainValues(RenderDisplace2DHeight& d) {
  setVec2(d, RenderDisplace2DHeight::kStrength, 1, 1);
  setVec2(d, RenderDisplace2DHeight::kRadius, 1, 1);
}

// T with the starting values above (and its constructor's arguments).
template <class T>
struct Plain : T {
  // T's constructor runs first with the forwarded arguments, then plainValues overwrites the
  // parameters it lists. Anything a test sets after construction therefore wins over these values.
  // The cast makes overload resolution go by T itself.
  template <class... Args>
  explicit Plain(Args&&... args) : T(std::forward<Args>(args)...) {
    plainValues(static_cast<T&>(*this));
  }
};

}  // namespace pelmar::testing
