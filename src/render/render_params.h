// Parameter tables of the render classes (see graph/catalogue.h), in load
// order. Defaults are what an author wants when a parameter is omitted: a
// 512 x 512 texture target, identity colour transforms, alpha blending for
// layers, clip ranges that match the camera's default near and far planes.
//
//   targets     SceneToRender, BitmapToRender, RenderTarget, Layer2D,
//               RenderMerge, RenderTransform
//   blurs       fxPS2Blur, RenderDirectionalBlur, RenderRadialBlur,
//               RenderHalfRadialBlur, fxResize
//   depth       DepthOfField, RenderSSAO, RenderMotionBlur, RenderDepthToColor
//   colour      ChannelMixer, fxContrast, fxDisplace2D, RenderDisplace2DHeight
//   simulation  RenderFloodFill
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

// --- targets and layers ----------------------------------------------------

inline constexpr ParamSpec kParams_SceneToRender[] = {kEndOfParams};

// These entries are read by BitmapToRender::update. When mipmaps is 0, magFilter is also used as
// the minification filter. When mipmaps is nonzero, a mip chain is generated and a third more
// memory is charged: a 256 x 256 2D bitmap is charged 262144 + 87381 + 262144 bytes during the
// upload and 349525 after it. With is2D at 0, a 1D texture is made that is as wide as the bitmap
// and holds its bottom row.
inline constexpr ParamSpec kParams_BitmapToRender[] = {intParam("magFilter", 9729),  // GL_LINEAR
                                                       intParam("mipmaps", 1),
                                                       intParam("mipmapMinFilter", 9987),  // GL_LINEAR_MIPMAP_LINEAR
                                                       intParam("is2D", 1), kEndOfParams};

// The clearColor entry gives opaque black, with alpha 255.
inline constexpr ParamSpec kParams_RenderTarget[] = {intParam("mode", 1),
                                                     intParam("width", 512),
                                                     intParam("height", 512),
                                                     intParam("samples", 0),
                                                     intParam("linearFilter", 1),
                                                     intParam("clearFlags", 3),
                                                     colorParam("clearColor", 0, 0, 0, 255),
                                                     kEndOfParams};

// At these defaults with fitWidth 1, placement gives {0, 1, 0, 1}, which is the whole view, and
// color becomes glColor4f(1, 1, 1, 1). The blend entries are read as GLint and sent only if all
// four factors, or both equations, pass their checks. The RGB source is SRC_ALPHA, while the alpha
// source is ONE.
inline constexpr ParamSpec kParams_Layer2D[] = {vec2fParam("position", 0, 0),
                                                vec2fParam("anchor", 0, 0),
                                                vec2fParam("scale", 1, 1),
                                                floatParam("angle", 0),
                                                colorParam("color", 255, 255, 255, 255),
                                                intParam("srcRGB", 770),           // GL_SRC_ALPHA
                                                intParam("srcAlpha", 1),           // GL_ONE
                                                intParam("dstRGB", 771),           // GL_ONE_MINUS_SRC_ALPHA
                                                intParam("dstAlpha", 771),         // GL_ONE_MINUS_SRC_ALPHA
                                                intParam("equationRGB", 32774),    // GL_FUNC_ADD
                                                intParam("equationAlpha", 32774),  // GL_FUNC_ADD
                                                intParam("fitWidth", 1),
                                                intParam("unusedInt", 0),  // loaded, not read
                                                kEndOfParams};

// The table holds only the end marker, so RenderMerge has no parameters.
inline constexpr ParamSpec kParams_RenderMerge[] = {kEndOfParams};

// Layer2D sends this value to the shader as a two-float uniform, and the default of 0, 0 is a zero
// offset.
inline constexpr ParamSpec kParams_RenderTransform[] = {vec2fParam("translation", 0, 0), kEndOfParams};

// --- blurs -----------------------------------------------------------------

inline constexpr ParamSpec kParams_fxPS2Blur[] = {floatParam("glowFactor", 1), intParam("stepDivisor", 256),
                                                  floatParam("offset", 0), kEndOfParams};

// The default direction has no vertical part.
inline constexpr ParamSpec kParams_RenderDirectionalBlur[] = {vec2fParam("direction", 0.004f, 0),
                                                              floatParam("angle", 0), floatParam("scale", 1),
                                                              floatParam("offset", 0), kEndOfParams};

// The stepDivisor entry is an int between two floats, so the table's entries are not grouped by
// type.
inline constexpr ParamSpec kParams_RenderRadialBlur[] = {floatParam("glowFactor", 1),
                                                         floatParam("offset", 0),
                                                         intParam("stepDivisor", 256),
                                                         vec2fParam("center", 0.5f, 0.5f),
                                                         floatParam("scale", 1),
                                                         floatParam("bias", 0),
                                                         kEndOfParams};

// The entries are RenderRadialBlur's list with referenceDir inserted after center, so from scale
// onward the two tables differ in position.
inline constexpr ParamSpec kParams_RenderHalfRadialBlur[] = {floatParam("glowFactor", 1),
                                                             floatParam("offset", 0),
                                                             intParam("stepDivisor", 256),
                                                             vec2fParam("center", 0.5f, 0.5f),
                                                             vec2fParam("referenceDir", 1, 0),
                                                             floatParam("scale", 1),
                                                             floatParam("bias", 0),
                                                             kEndOfParams};

// A resize that is left at its defaults yields a 256 x 256 result.
inline constexpr ParamSpec kParams_fxResize[] = {intParam("width", 256), intParam("height", 256), kEndOfParams};

// --- depth-based effects ---------------------------------------------------

inline constexpr ParamSpec kParams_DepthOfField[] = {floatParam("focusDistance", 10), floatParam("focusRange", 10),
                                                     vec2fParam("clipRange", 0.1f, 1000), kEndOfParams};

// The clipRange entry holds near and far together as one vec2, with the same 0.1 and 1000 that
// RenderDepthToColor keeps in two floats.
inline constexpr ParamSpec kParams_RenderSSAO[] = {vec2fParam("clipRange", 0.1f, 1000), intParam("passes", 4),
                                                   floatParam("kernelScale", 8), floatParam("initSum", 0),
                                                   kEndOfParams};

inline constexpr ParamSpec kParams_RenderMotionBlur[] = {floatParam("strength", 1), floatParam("maximalColor", 1),
                                                         kEndOfParams};

// The near and far clip planes are separate floats here, unlike the clipRange vec2 of DepthOfField
// and RenderSSAO.
inline constexpr ParamSpec kParams_RenderDepthToColor[] = {floatParam("nearClip", 0.1f), floatParam("farClip", 1000),
                                                           floatParam("begin", 0.1f), floatParam("end", 100),
                                                           kEndOfParams};

// --- colour and displacement -----------------------------------------------

inline constexpr ParamSpec kParams_ChannelMixer[] = {vec4fParam("mulR", 1, 0, 0, 0), vec4fParam("mulG", 0, 1, 0, 0),
                                                     vec4fParam("mulB", 0, 0, 1, 0), vec4fParam("mulA", 0, 0, 0, 1),
                                                     vec4fParam("add", 0, 0, 0, 0),  kEndOfParams};

// The defaults are a factor of 1 and an offset of 0 on all four channels.
inline constexpr ParamSpec kParams_fxContrast[] = {vec4fParam("factor", 1, 1, 1, 1), vec4fParam("offset", 0, 0, 0, 0),
                                                   kEndOfParams};

// The clampEdges entry is an int and is 0 by default.
inline constexpr ParamSpec kParams_fxDisplace2D[] = {vec2fParam("distance", 1, 0), vec2fParam("angle", 6.2832f, 0),
                                                     intParam("clampEdges", 0), kEndOfParams};

// Both entries are vec2 values, and both default to 1 on each axis.
inline constexpr ParamSpec kParams_RenderDisplace2DHeight[] = {vec2fParam("strength", 1, 1), vec2fParam("radius", 1, 1),
                                                               kEndOfParams};

// --- flood-fill simulation -------------------------------------------------

inline constexpr ParamSpec kParams_RenderFloodFill[] = {intParam("resetTrigger", 0),
                                                        floatParam("speed", 1),
                                                        floatParam("insertThreshold", 0.5f),
                                                        floatParam("targetInsertFactor", 1),
                                                        floatParam("insertAlpha", 1),
                                                        vec2fParam("radiusForGradient", 1, 1),
                                                        vec2fParam("strengthFlood", 1, 1),
                                                        vec2fParam("strengthConcentration", 1, 1),
                                                        vec2fParam("sampleRadius", 1, 1),
                                                        floatParam("persistency", 1),
                                                        floatParam("expansion", 1),
                                                        floatParam("colorFlow", 1),
                                                        vec4fParam("targetTextureFactor", 1, 1, 1, 1),
                                                        kEndOfParams};

}  // namespace pelmar
