// Descriptions of the render classes (see "Descriptions" in graph/catalogue.h).
// Texture coordinates run 0..1 across an image; "output units" span the
// output once, centre at 0.
#pragma once
#include "registry/class_docs_common.h"

namespace pelmar::docs {

// Slot for the render classes that take one image. Most pass inputs(1, 1, kRenderImage).
inline constexpr InputSlot kRenderImage{kRenderIn, "image"};

// --- targets and layers ------------------------------------------------------
inline constexpr ClassDoc kDoc_SceneToRender{"a scene drawn into the current output (usually under a Camera)",
                                             inputs(1, 1, {kSceneIn, "scene"}), kNoParams};
// Both filter entries take GL filter numbers from kGlFilters, passed to GL unchanged.
// mipmapMinFilter matters only when mipmaps is non-zero.
inline constexpr ParamDoc kDocs_BitmapToRender[] = {
    {"magFilter", "magnification filter (and minification without mipmaps)", "", &kGlFilters},
    {"mipmaps", "non-zero: mipmaps are made", "0 or 1"},
    {"mipmapMinFilter", "minification filter with mipmaps", "", &kGlFilters},
    {"is2D", "non-zero: a 2D texture; 0: a 1D texture of the bottom row", "0 or 1"},
    kEnd};
// Exactly one bitmap, which joins the bitmap family to the render and scene families.
inline constexpr ClassDoc kDoc_BitmapToRender{"a bitmap uploaded as a texture for render and scene operators",
                                              inputs(1, 1, {kBitmapIn, "bitmap"}), kDocs_BitmapToRender};
// Two target modes: 0 is the window and 1 is an off-screen texture.
PELMAR_VALUE_NAMES(kTargetModes, {"screen", 0}, {"texture", 1})
inline constexpr ParamDoc kDocs_RenderTarget[] = {
    {"mode", "the window, or an off-screen texture with depth", "", &kTargetModes},
    {"width", "texture width", "pixels"},
    {"height", "texture height", "pixels"},
    {"samples", "multisamples of the texture", "0, 2, 4"},
    {"linearFilter", "non-zero: the multisampled texture is filtered linearly", "0 or 1"},
    {"clearFlags", "buffers cleared when the target is drawn", "", &kClearFlags},
    {"clearColor", "colour cleared to", "colour"},
    kEnd};
// No inputs. clearFlags is a flag set, so 1 | 2 = 3 clears both colour and depth, and 0 clears
// nothing.
inline constexpr ClassDoc kDoc_RenderTarget{"an output (the window or a texture), made current and cleared when drawn",
                                            noInputs(), kDocs_RenderTarget};
// All six blend entries take GL numbers from kGlBlendFactors or kGlBlendEquations. unusedInt stays
// listed so the list matches the table's load order.
inline constexpr ParamDoc kDocs_Layer2D[] = {
    {"position", "where the layer's anchor sits; also the rotation pivot", "output units, centre 0"},
    {"anchor", "point of the layer placed at position", "layer sizes from its centre"},
    {"scale", "x scales the base width, y the output height", "factor"},
    {"angle", "rotation about position, counter-clockwise", "degrees"},
    {"color", "tint and opacity", "colour"},
    {"srcRGB", "blend factor of the layer's colour", "", &kGlBlendFactors},
    {"srcAlpha", "blend factor of the layer's alpha", "", &kGlBlendFactors},
    {"dstRGB", "blend factor of the colour below", "", &kGlBlendFactors},
    {"dstAlpha", "blend factor of the alpha below", "", &kGlBlendFactors},
    {"equationRGB", "how the colours combine", "", &kGlBlendEquations},
    {"equationAlpha", "how the alphas combine", "", &kGlBlendEquations},
    {"fitWidth", "non-zero: base width = output width; 0: output height x input aspect", "0 or 1"},
    {"unusedInt", "stored, not read", "any"},
    kEnd};
// Exactly one render input, drawn as one rectangle.
inline constexpr ClassDoc kDoc_Layer2D{"an image drawn as a placed, turned, tinted, blended rectangle",
                                       inputs(1, 1, kRenderImage), kDocs_Layer2D};
// At least two inputs, with no upper bound. Input 0 is the target and each later input is drawn
// into it in turn, so order decides what lies on top.
inline constexpr ClassDoc kDoc_RenderMerge{
    "a composition: input 0 made current and cleared, the other inputs drawn into it in order",
    inputs(2, kAnyInputs, {kRenderIn, "output target (a RenderTarget)"}, {kRenderIn, "layer drawn"}), kNoParams};
// The shift is in texture units, so 0.5 moves the image half its width.
inline constexpr ParamDoc kDocs_RenderTransform[] = {{"translation", "shift of the image", "texture units"}, kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_RenderTransform{"an image shifted", inputs(1, 1, kRenderImage), kDocs_RenderTransform};

// --- blurs -------------------------------------------------------------------
inline constexpr ParamDoc kDocs_fxPS2Blur[] = {{"glowFactor", "multiplies the blurred colour in each pass", "factor"},
                                               {"stepDivisor", "tap step = 1 / stepDivisor", "1 / texture units"},
                                               {"offset", "added to every channel in each pass", "0..1"},
                                               kEnd};
// The tap step is 1 / stepDivisor, so 512 gives a step of one texel on a 512-wide texture. A
// glowFactor above 1 brightens the result on each of the two passes.
inline constexpr ClassDoc kDoc_fxPS2Blur{"a two-pass Gaussian blur (a glow when glowFactor > 1)",
                                         inputs(1, 1, kRenderImage), kDocs_fxPS2Blur};
// direction holds the tap step along each axis. angle turns both axes together, counter-clockwise.
inline constexpr ParamDoc kDocs_RenderDirectionalBlur[] = {
    {"direction", "tap step along the first and the second axis", "texture units"},
    {"angle", "rotation of the axes, counter-clockwise", "radians"},
    {"scale", "multiplies the blurred colour in each pass", "factor"},
    {"offset", "added to every channel in each pass", "0..1"},
    kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_RenderDirectionalBlur{"a blur along two turned axes", inputs(1, 1, kRenderImage),
                                                     kDocs_RenderDirectionalBlur};
// Its list opens as fxPS2Blur's does, but in a different order: offset comes before stepDivisor.
inline constexpr ParamDoc kDocs_RenderRadialBlur[] = {
    {"glowFactor", "multiplies the blurred colour", "factor"},
    {"offset", "added to red, green and blue", "0..1"},
    {"stepDivisor", "tap step = 1 / stepDivisor", "1 / texture units"},
    {"center", "centre of the zoom", "texture units"},
    {"scale", "multiplies the tap spacing", "factor"},
    {"bias", "shifts all taps along the ray", "tap spacings"},
    kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_RenderRadialBlur{"a zoom blur from a centre", inputs(1, 1, kRenderImage),
                                                kDocs_RenderRadialBlur};
// Matches RenderRadialBlur's list except that referenceDir sits before scale. It is still listed,
// though it changes nothing, because each table entry must be named in load order.
inline constexpr ParamDoc kDocs_RenderHalfRadialBlur[] = {
    {"glowFactor", "multiplies the blurred colour", "factor"},
    {"offset", "added to red, green and blue", "0..1"},
    {"stepDivisor", "tap step = 1 / stepDivisor", "1 / texture units"},
    {"center", "centre of the zoom", "texture units"},
    {"referenceDir", "passed to the shader; does not change the image", "direction"},
    {"scale", "multiplies the tap spacing", "factor"},
    {"bias", "shifts all taps along the ray", "tap spacings"},
    kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_RenderHalfRadialBlur{"a zoom blur taking taps on one side only",
                                                    inputs(1, 1, kRenderImage), kDocs_RenderHalfRadialBlur};
// Width and height set the output size in pixels, independent of the input's size.
inline constexpr ParamDoc kDocs_fxResize[] = {
    {"width", "output width", "pixels"}, {"height", "output height", "pixels"}, kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_fxResize{"an image resampled to another size", inputs(1, 1, kRenderImage),
                                        kDocs_fxResize};

// --- depth-based effects -----------------------------------------------------
inline constexpr ParamDoc kDocs_DepthOfField[] = {
    {"focusDistance", "eye distance that stays sharp", "units"},
    {"focusRange", "distance from the focus where the blurred image is reached", "units"},
    {"clipRange", "near and far planes of the camera that drew the depth", "units"},
    kEnd};
// Exactly two inputs in fixed order: first the sharp image carrying depth, then the blurred image.
// clipRange must match the camera that drew the depth.
inline constexpr ClassDoc kDoc_DepthOfField{
    "a sharp and a blurred image mixed by depth",
    inputs(2, 2, {kRenderIn, "sharp image with depth (a merge of a scene)"}, {kRenderIn, "blurred image"}),
    kDocs_DepthOfField};
// passes is bounded to 0..32 by its unit text. clipRange again gives the camera's near and far
// planes.
inline constexpr ParamDoc kDocs_RenderSSAO[] = {{"clipRange", "near and far planes of the camera", "units"},
                                                {"passes", "random kernel rotations per pixel", "0..32"},
                                                {"kernelScale", "kernel radius", "pixels"},
                                                {"initSum", "starting value of the occlusion", "factor"},
                                                kEnd};
// Two inputs: first the image with depth, then the random vectors.
inline constexpr ClassDoc kDoc_RenderSSAO{"ambient occlusion from a depth buffer",
                                          inputs(2, 2, {kRenderIn, "image with depth"}, {kRenderIn, "random vectors"}),
                                          kDocs_RenderSSAO};
// Each tap is clamped to maximalColor, so 1 leaves the 0..1 range untouched.
inline constexpr ParamDoc kDocs_RenderMotionBlur[] = {
    {"strength", "multiplies the velocity", "factor"}, {"maximalColor", "upper clamp of each tap", "0..1"}, kEnd};
// Exactly one input, which must carry depth.
inline constexpr ClassDoc kDoc_RenderMotionBlur{"a blur along the camera's motion since the last frame",
                                                inputs(1, 1, {kRenderIn, "image with depth"}), kDocs_RenderMotionBlur};
// Distances from begin to end map onto black through white. nearClip and farClip describe the
// camera that drew the depth.
inline constexpr ParamDoc kDocs_RenderDepthToColor[] = {{"nearClip", "near plane of the camera", "units"},
                                                        {"farClip", "far plane of the camera", "units"},
                                                        {"begin", "distance shown black", "units"},
                                                        {"end", "distance shown white", "units"},
                                                        kEnd};
// Exactly one input carrying depth.
inline constexpr ClassDoc kDoc_RenderDepthToColor{"depth shown as grey", inputs(1, 1, {kRenderIn, "image with depth"}),
                                                  kDocs_RenderDepthToColor};

// --- colour and displacement -------------------------------------------------
inline constexpr ParamDoc kDocs_ChannelMixer[] = {{"mulR", "weights of r, g, b, a in the output red", "factor"},
                                                  {"mulG", "weights of r, g, b, a in the output green", "factor"},
                                                  {"mulB", "weights of r, g, b, a in the output blue", "factor"},
                                                  {"mulA", "weights of r, g, b, a in the output alpha", "factor"},
                                                  {"add", "added to r, g, b, a", "0..1"},
                                                  kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_ChannelMixer{"each output channel a weighted sum of the input channels",
                                            inputs(1, 1, kRenderImage), kDocs_ChannelMixer};
inline constexpr ParamDoc kDocs_fxContrast[] = {
    {"factor", "per-channel multiplier", "factor"}, {"offset", "per-channel addend", "0..1"}, kEnd};
// Exactly one render input.
inline constexpr ClassDoc kDoc_fxContrast{"colour x factor + offset, per channel", inputs(1, 1, kRenderImage),
                                          kDocs_fxContrast};
// distance counts in 1/100 of the texture, so a y of 5 adds a shift of 0.05 of the texture. Its x
// scales with the map's red.
inline constexpr ParamDoc kDocs_fxDisplace2D[] = {
    {"distance", "x: distance per unit of the map's red; y: added distance", "1/100 of the texture"},
    {"angle", "x: angle per unit of the map's green; y: added angle", "radians"},
    {"clampEdges", "non-zero: textures clamp at the edges; 0: repeat", "0 or 1"},
    kEnd};
// Exactly two inputs in fixed order: the image first, then the map.
inline constexpr ClassDoc kDoc_fxDisplace2D{"an image displaced by a map (distance in red, angle in green)",
                                            inputs(2, 2, kRenderImage, {kRenderIn, "displacement map"}),
                                            kDocs_fxDisplace2D};
// radius is measured in pixels of the height map, not of the image.
inline constexpr ParamDoc kDocs_RenderDisplace2DHeight[] = {
    {"strength", "displacement per axis", "factor"},
    {"radius", "distance at which the slope is sampled", "pixels of the height map"},
    kEnd};
// Exactly two inputs: the image first, then the height map.
inline constexpr ClassDoc kDoc_RenderDisplace2DHeight{"an image displaced by the slope of a height map",
                                                      inputs(2, 2, kRenderImage, {kRenderIn, "height map"}),
                                                      kDocs_RenderDisplace2DHeight};

// --- flood-fill simulation ---------------------------------------------------
inline constexpr ParamDoc kDocs_RenderFloodFill[] = {
    {"resetTrigger", "going from 0 to 1 or more clears the state", "0, then 1 to reset"},
    {"speed", "simulation speed; below 0.001 it pauses", "factor"},
    {"insertThreshold", "level above which the insertion image enters", "0..1"},
    {"targetInsertFactor", "weight of the target image in the insertion", "factor"},
    {"insertAlpha", "opacity of the insertion", "0..1"},
    {"radiusForGradient", "distance at which the gradient is sampled", "pixels"},
    {"strengthFlood", "strength of the flow", "factor"},
    {"strengthConcentration", "strength of the concentration", "factor"},
    {"sampleRadius", "distance of the neighbour samples", "pixels"},
    {"persistency", "how much of the state is kept per step", "0..1"},
    {"expansion", "spread per step", "factor"},
    {"colorFlow", "how far colour travels with the flow", "factor"},
    {"targetTextureFactor", "weight of the target image per channel", "factor"},
    kEnd};
// Exactly three inputs in fixed order: target, insertion, then property image. The target sets the
// size of the simulation.
inline constexpr ClassDoc kDoc_RenderFloodFill{
    "a flood of colour spreading over a target image, paced by the clock",
    inputs(3, 3, {kRenderIn, "target image (sets the size)"}, {kRenderIn, "insertion image"},
           {kRenderIn, "property image (alpha)"}),
    kDocs_RenderFloodFill};

}  // namespace pelmar::docs
