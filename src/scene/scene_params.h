// Parameter tables of the scene classes (see graph/catalogue.h), in load
// order. Defaults are what an author wants when a parameter is omitted: unit
// scales, white lights, a camera at z = 5 looking at the origin, GL enums for
// the usual render state (GL_REPEAT, GL_LEQUAL, GL_GREATER, GL_LINEAR fog).
//
//   structure   Camera, SceneTransform, SceneTransformUV, SceneAdd, SceneSwitch,
//               SceneExtract, SceneMultiply
//   state       MeshToScene, Material, SetTexture, DrawStyle, Fog, ZBuffer
//   lights      PointLight, SceneSpotLight
//   effects     SceneNormalMapper, SceneDustParticles, SceneParticleSphere,
//               SceneTwistedLines, SceneWireDeform
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

// --- structure -------------------------------------------------------------

inline constexpr ParamSpec kParams_Camera[] = {intParam("unusedInt", 0),  // loaded, not read
                                               vec3fParam("position", 0, 0, 5),
                                               vec3fParam("target", 0, 0, 0),
                                               floatParam("roll", 0),
                                               vec3fParam("unusedVector3", 0, 0, 0),  // loaded, not read
                                               floatParam("fieldOfView", 45),
                                               vec2fParam("zoom", 1, 1),
                                               vec2fParam("shift", 0, 0),
                                               floatParam("aspect", 1.3333334f),
                                               intParam("clearFlags", 3),
                                               colorParam("clearColor", 0, 0, 0, 255),
                                               floatParam("near", 0.1f),
                                               floatParam("far", 1000),
                                               vec3fParam("positionOffset", 0, 0, 0),
                                               vec3fParam("targetOffset", 0, 0, 0),
                                               kEndOfParams};

// SceneTransform::update reads these: scale and rotation each act about pivot, then translation
// moves the result. The scale also multiplies the context's accumulated scale for the subtree.
// With pivot (1,0,0) and scale (2,2,2), the point (1,0,0) stays put and (2,0,0) lands at (3,0,0).
inline constexpr ParamSpec kParams_SceneTransform[] = {vec3fParam("translation", 0, 0, 0),
                                                       vec3fParam("rotation", 0, 0, 0), vec3fParam("scale", 1, 1, 1),
                                                       vec3fParam("pivot", 0, 0, 0), kEndOfParams};

// unit chooses which texture matrix the translation, rotation and scale are multiplied into. 0 or
// 1 picks that unit, a negative value picks both, and anything above 1 changes neither matrix. The
// defaults give an identity matrix, so an untouched operator changes no coordinates.
inline constexpr ParamSpec kParams_SceneTransformUV[] = {intParam("unit", 0), vec3fParam("translation", 0, 0, 0),
                                                         vec3fParam("rotation", 0, 0, 0), vec3fParam("scale", 1, 1, 1),
                                                         kEndOfParams};

// Has no parameters; every input that is a scene operator is drawn, in input order.
inline constexpr ParamSpec kParams_SceneAdd[] = {kEndOfParams};

// selector 0 draws the first input; the kAll and kLast values of SceneSwitch draw every input or
// only the last. Any other value outside 0 to inputs − 1 draws nothing, so with three inputs a
// selector of 3 or −2 draws nothing.
inline constexpr ParamSpec kParams_SceneSwitch[] = {intParam("selector", 0), kEndOfParams};

// index counts the inputs of this operator's first input, not its own inputs. If that first input
// has three inputs, 2 draws the third of them, and 3 or −1 draws nothing.
inline constexpr ParamSpec kParams_SceneExtract[] = {intParam("index", 0), kEndOfParams};

// count is capped at kMaxCopies, and 0 or less draws no copy. Each copy gets one more step than
// the one before it, and the step is applied in the previous copy's frame, so a rotationStep bends
// the row of copies into an arc. With the defaults, two copies are drawn and the second is shifted
// one unit along x.
inline constexpr ParamSpec kParams_SceneMultiply[] = {intParam("count", 2), vec3fParam("translationStep", 1, 0, 0),
                                                      vec3fParam("rotationStep", 0, 0, 0),
                                                      vec3fParam("scaleStep", 1, 1, 1), kEndOfParams};

// --- materials, textures and render state ----------------------------------

inline constexpr ParamSpec kParams_MeshToScene[] = {intParam("billboard", 0), kEndOfParams};

inline constexpr ParamSpec kParams_Material[] = {colorParam("ambient", 51, 51, 51, 255),
                                                 colorParam("diffuse", 204, 204, 204, 255),
                                                 colorParam("specular", 0, 0, 0, 255),
                                                 colorParam("emission", 0, 0, 0, 255),
                                                 floatParam("shininess", 16),
                                                 intParam("colorMaterial", 0),
                                                 intParam("blendSrcRGB", 1),    // GL_ONE
                                                 intParam("blendSrcAlpha", 1),  // GL_ONE
                                                 intParam("blendDstRGB", 0),    // GL_ZERO
                                                 intParam("blendDstAlpha", 0),  // GL_ZERO
                                                 intParam("blend", 0),
                                                 kEndOfParams};

// unit is clamped into 0 to 1, so 5 acts as 1 and −2 acts as 0. uvSet is written into the
// context's state for that unit, where the meshes below read it, and is put back after the
// subtree. A wrap mode of 0, or any other mode GL refuses, keeps the texture's own mode.
inline constexpr ParamSpec kParams_SetTexture[] = {intParam("unit", 0), intParam("uvSet", 0), intParam("wrapS", 10497),
                                                   intParam("wrapT", 10497),  // GL_REPEAT
                                                   kEndOfParams};

// cullMode 0 styles front faces and culls back faces, 1 swaps the two, and 2 styles both faces
// with culling off; any other value acts as 0. polygonMode 0 draws points, 1 draws lines and any
// other value draws filled. The alpha function and reference are sent even with alphaTest 0,
// unless gpu::isCompareFunction refuses the function. lineWidth is sent only when above 0.
inline constexpr ParamSpec kParams_DrawStyle[] = {
    intParam("cullMode", 0),      intParam("polygonMode", 2),  // filled
    intParam("alphaTest", 0),     intParam("alphaFunc", 516),  // GL_GREATER
    floatParam("alphaRef", 0.5f), floatParam("lineWidth", 1), kEndOfParams};

// Fog::applyState sends mode only if gpu::isFogMode accepts it, and density only when it is not
// negative; colour, start and end are always sent. Under the default linear mode, GL fades between
// distances 1 and 100 and does not use density.
inline constexpr ParamSpec kParams_Fog[] = {intParam("mode", 9729),  // GL_LINEAR
                                            colorParam("color", 128, 128, 128, 255),
                                            floatParam("density", 1),
                                            floatParam("start", 1),
                                            floatParam("end", 100),
                                            kEndOfParams};

// depthMode 0 tests and writes depth, 1 tests without writing, and 2 turns the test off; any other
// value leaves both as they were. depthFunc is sent only if gpu::isCompareFunction accepts it.
// Under GL_LEQUAL a fragment at equal depth passes, so a second pass over the same geometry still
// draws.
inline constexpr ParamSpec kParams_ZBuffer[] = {intParam("depthMode", 0), intParam("depthFunc", 515),  // GL_LEQUAL
                                                kEndOfParams};

// --- lights ----------------------------------------------------------------

inline constexpr ParamSpec kParams_PointLight[] = {colorParam("ambient", 0, 0, 0, 255),
                                                   colorParam("diffuse", 255, 255, 255, 255),
                                                   colorParam("specular", 255, 255, 255, 255),
                                                   vec3fParam("intensity", 1, 1, 1),
                                                   vec3fParam("attenuation", 1, 0, 0),
                                                   intParam("enabled", 1),
                                                   kEndOfParams};

// The first five entries match PointLight's in name, order and default; spot cone, enable and
// shadow settings follow them.
inline constexpr ParamSpec kParams_SceneSpotLight[] = {colorParam("ambient", 0, 0, 0, 255),
                                                       colorParam("diffuse", 255, 255, 255, 255),
                                                       colorParam("specular", 255, 255, 255, 255),
                                                       vec3fParam("intensity", 1, 1, 1),
                                                       vec3fParam("attenuation", 1, 0, 0),
                                                       floatParam("cutoff", 45),
                                                       floatParam("exponent", 0),
                                                       intParam("enabled", 1),
                                                       intParam("castShadow", 0),
                                                       intParam("shadowMapSize", 1024),
                                                       floatParam("offsetFactor", 1),
                                                       floatParam("offsetUnits", 1),
                                                       kEndOfParams};

// --- surfaces, particles, lines --------------------------------------------

inline constexpr ParamSpec kParams_SceneNormalMapper[] = {floatParam("parallax", 0.02f),
                                                          floatParam("vertexColorIntensity", 0), kEndOfParams};

// Every wave entry defaults to zero except waveThickness, which is 1.
inline constexpr ParamSpec kParams_SceneDustParticles[] = {intParam("count", 1000),
                                                           intParam("seed", 1),
                                                           floatParam("gridSize", 10),
                                                           vec2fParam("sizeRange", 0.05f, 0.2f),
                                                           vec3fParam("offset", 0, 0, 0),
                                                           floatParam("focusDistance", 5),
                                                           floatParam("focusRange", 5),
                                                           vec2iParam("textureCells", 1, 1),
                                                           vec3fParam("waveOffset", 0, 0, 0),
                                                           vec3fParam("waveFrequency", 0, 0, 0),
                                                           vec3fParam("waveAmplitude", 0, 0, 0),
                                                           vec3fParam("waveCenter", 0, 0, 0),
                                                           floatParam("waveCenterDist", 0),
                                                           floatParam("waveThickness", 1),
                                                           floatParam("waveIntensity", 0),
                                                           kEndOfParams};

// Both seeds have defaults, 1 and 2, and distortSaturation starts at zero in all four components.
inline constexpr ParamSpec kParams_SceneParticleSphere[] = {
    intParam("count", 1000),
    intParam("seed", 1),
    floatParam("radius", 1),
    floatParam("speed", 1),
    intParam("attractorCount", 8),
    intParam("attractorSeed", 2),
    intParam("lifetime", 200),
    vec2fParam("sizeRange", 0.02f, 0.05f),
    vec4fParam("distortSaturation", 0, 0, 0, 0),
    vec2fParam("distortScale", 1, 1),
    vec2fParam("distortOffset", 0, 0),
    colorParam("unusedColor1", 255, 255, 255, 255),  // loaded, not read
    colorParam("unusedColor2", 255, 255, 255, 255),  // loaded, not read
    kEndOfParams};

// The A and B groups have identical defaults: zero offset and phase, and unit scale and frequency
// in all four components.
inline constexpr ParamSpec kParams_SceneTwistedLines[] = {vec4fParam("offsetA", 0, 0, 0, 0),
                                                          vec4fParam("scaleA", 1, 1, 1, 1),
                                                          vec4fParam("frequencyA", 1, 1, 1, 1),
                                                          vec4fParam("phaseA", 0, 0, 0, 0),
                                                          vec4fParam("offsetB", 0, 0, 0, 0),
                                                          vec4fParam("scaleB", 1, 1, 1, 1),
                                                          vec4fParam("frequencyB", 1, 1, 1, 1),
                                                          vec4fParam("phaseB", 0, 0, 0, 0),
                                                          colorParam("lineColor", 255, 255, 255, 255),
                                                          vec4fParam("scatterFrequency", 1, 1, 1, 1),
                                                          floatParam("scatterStrength", 0),
                                                          floatParam("pointSizeScale", 1),
                                                          floatParam("pointSizeRangeMin", 1),
                                                          floatParam("pointSizeRangeMax", 1),
                                                          floatParam("pathShift", 0),
                                                          floatParam("pathDelta", 0.01f),
                                                          floatParam("variationOffset", 0),
                                                          floatParam("variationScale", 1),
                                                          kEndOfParams};

// lengthAxis and upAxis default to the x and y axes, which are perpendicular to each other.
inline constexpr ParamSpec kParams_SceneWireDeform[] = {
    vec3fParam("lengthAxis", 1, 0, 0), vec3fParam("upAxis", 0, 1, 0),
    floatParam("uStart", 0),           floatParam("uLength", 1),
    intParam("resolution", 64),        vec2fParam("splineValueRange", 0, 1),
    floatParam("tangentDelta", 0.01f), floatParam("scale", 1),
    floatParam("deltaScale", 0),       floatParam("rotation", 0),
    floatParam("deltaRotation", 0),    floatParam("deltaOrigin", 0),
    intParam("glossMap", 0),           kEndOfParams};

}  // namespace pelmar
