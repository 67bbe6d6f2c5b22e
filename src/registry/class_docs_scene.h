// Descriptions of the scene classes (see "Descriptions" in graph/catalogue.h).
// A scene class with "any number of scenes" applies its state to each input in
// turn; lights light what is drawn inside them, placed at the origin of the
// transform they sit in.
#pragma once
#include "registry/class_docs_common.h"

namespace pelmar::docs {

// Slot shared by every scene class whose input is a scene; the classes that want another label
// build their own slot from kSceneIn instead.
inline constexpr InputSlot kScene{kSceneIn, "scene"};
// From the counts passed to inputs() across these descriptions, the first two arguments are the
// fewest and most inputs accepted, so this accepts zero or more scenes; Add, Material, DrawStyle,
// Fog and both lights use it.
inline constexpr InputSpec kAnyScenes = inputs(0, kAnyInputs, kScene);

// --- structure ---------------------------------------------------------------
inline constexpr ParamDoc kDocs_Camera[] = {
    {"unusedInt", "stored, not read", "any"},
    {"position", "eye position", "units"},
    {"target", "point looked at", "units"},
    {"roll", "turn of the up vector about the view direction", "radians"},
    {"unusedVector3", "stored, not read", "any"},
    {"fieldOfView", "vertical field of view", "degrees"},
    {"zoom", "divides the view's half width and half height", "factor"},
    {"shift", "moves the view centre", "half widths / half heights"},
    {"aspect", "width / height of the view; link it to the aspect setting", "ratio"},
    {"clearFlags", "buffers cleared before drawing; clearing colour wipes what was drawn before", "", &kClearFlags},
    {"clearColor", "colour cleared to", "colour"},
    {"near", "near clipping distance", "units"},
    {"far", "far clipping distance", "units"},
    {"positionOffset", "added to position", "units"},
    {"targetOffset", "added to target", "units"},
    kEnd};
// The camera takes exactly one scene. Its parameter list keeps the two unused entries in place
// beside the rest. Zoom 2 halves the half width and half height, so half as much of the scene
// fills the view. A shift of 1 on x moves the view centre by one half width, onto the old edge.
inline constexpr ClassDoc kDoc_Camera{"the view and projection a scene is drawn with", inputs(1, 1, kScene),
                                      kDocs_Camera};
// The pivot applies to scale as well as rotation, so with pivot (1,0,0) and scale 2 the point
// (1,0,0) stays where it is.
inline constexpr ParamDoc kDocs_SceneTransform[] = {{"translation", "moves the input", "units"},
                                                    {"rotation", "Euler angles", "radians"},
                                                    {"scale", "scale per axis about the pivot", "factor"},
                                                    {"pivot", "centre of rotation and scale", "units"},
                                                    kEnd};
// Lights inside the input are carried by this transform, which is how lights are placed, because
// each light sits at the origin of its transform.
inline constexpr ClassDoc kDoc_SceneTransform{"its input moved, turned and scaled (lights inside move too)",
                                              inputs(1, 1, kScene), kDocs_SceneTransform};
// Unit -1 stands for both texture units at once; 0 and 1 pick a single unit.
PELMAR_VALUE_NAMES(kUvUnits, {"both", -1}, {"unit0", 0}, {"unit1", 1})
inline constexpr ParamDoc kDocs_SceneTransformUV[] = {
    {"unit", "texture unit whose coordinates are transformed", "", &kUvUnits},
    {"translation", "moves the texture coordinates", "texture units"},
    {"rotation", "Euler angles", "radians"},
    {"scale", "scale of the texture coordinates", "factor"},
    kEnd};
// Translation here is measured in texture units rather than scene units, unlike SceneTransform.
inline constexpr ClassDoc kDoc_SceneTransformUV{"its input drawn with transformed texture coordinates",
                                                inputs(1, 1, kScene), kDocs_SceneTransformUV};
// No parameters; input order is drawing order, which matters for blending and for a camera whose
// colour clear wipes earlier inputs.
inline constexpr ClassDoc kDoc_SceneAdd{"its inputs drawn in order", kAnyScenes, kNoParams};
// The two special selector values are negative, leaving 0 and up free for input indices.
PELMAR_VALUE_NAMES(kSwitchChoices, {"all", -3}, {"last", -2})
inline constexpr ParamDoc kDocs_SceneSwitch[] = {
    {"selector", "input drawn (from 0), all of them, or the last; other values draw none", "input index",
     &kSwitchChoices},
    kEnd};
// With three inputs, selector 1 draws input 1, -2 draws input 2, -3 draws all three, while -1 or 5
// draw nothing. Compare SwitchFloat, which falls back to the last input.
inline constexpr ClassDoc kDoc_SceneSwitch{"one of its inputs, or all", inputs(1, kAnyInputs, kScene),
                                           kDocs_SceneSwitch};
// Index counts inputs of the single input scene, not of this class.
inline constexpr ParamDoc kDocs_SceneExtract[] = {{"index", "which input of the input is drawn", "input index"}, kEnd};
// The slot reuses kSceneIn but gets its own label, since what is drawn is a child of the connected
// scene.
inline constexpr ClassDoc kDoc_SceneExtract{"one input of its input, drawn on its own",
                                            inputs(1, 1, {kSceneIn, "scene whose input is drawn"}), kDocs_SceneExtract};
// Each step accumulates per copy.
inline constexpr ParamDoc kDocs_SceneMultiply[] = {
    {"count", "number of copies", "count"},
    {"translationStep", "translation from one copy to the next", "units"},
    {"rotationStep", "rotation from one copy to the next", "radians"},
    {"scaleStep", "scale from one copy to the next", "factor"},
    kEnd};
// Exactly one input scene, repeated count times.
inline constexpr ClassDoc kDoc_SceneMultiply{"copies of its input, each one step further", inputs(1, 1, kScene),
                                             kDocs_SceneMultiply};

// --- materials, textures and render state ------------------------------------
PELMAR_VALUE_NAMES(kBillboard, {"off", 0}, {"on", 1})
inline constexpr ParamDoc kDocs_MeshToScene[] = {
    {"billboard", "on: the mesh faces the camera (rotation and scale dropped)", "", &kBillboard}, kEnd};
// The only class here whose input is a mesh; it bridges meshes into scenes. With billboard on, any
// rotation and scale are dropped so the mesh faces the camera.
inline constexpr ClassDoc kDoc_MeshToScene{"a mesh drawn in the scene", inputs(1, 1, {kMeshIn, "mesh"}),
                                           kDocs_MeshToScene};
// The four blend factors only take effect when blend is non-zero; emission also tints textures
// when lighting is off.
inline constexpr ParamDoc kDocs_Material[] = {
    {"ambient", "reflectance of ambient light", "colour"},
    {"diffuse", "reflectance of diffuse light", "colour"},
    {"specular", "colour of highlights", "colour"},
    {"emission", "light given off (also tints textures when unlit)", "colour"},
    {"shininess", "sharpness of highlights", "0..128"},
    {"colorMaterial", "non-zero: vertex colours drive the diffuse colour", "0 or 1"},
    {"blendSrcRGB", "blend factor of the drawn colour", "", &kGlBlendFactors},
    {"blendSrcAlpha", "blend factor of the drawn alpha", "", &kGlBlendFactors},
    {"blendDstRGB", "blend factor of the colour already there", "", &kGlBlendFactors},
    {"blendDstAlpha", "blend factor of the alpha already there", "", &kGlBlendFactors},
    {"blend", "non-zero: blending with the four factors", "0 or 1"},
    kEnd};
// Applies to any number of inputs, like the other state classes.
inline constexpr ClassDoc kDoc_Material{"surface colours and blending for its inputs", kAnyScenes, kDocs_Material};
// Unit and uvSet each take 0 or 1, matching the two units of kUvUnits.
inline constexpr ParamDoc kDocs_SetTexture[] = {{"unit", "texture unit", "0 or 1"},
                                                {"uvSet", "which texture coordinates of the mesh are used", "0 or 1"},
                                                {"wrapS", "wrap along u", "", &kGlWraps},
                                                {"wrapT", "wrap along v", "", &kGlWraps},
                                                kEnd};
// Exactly two inputs in fixed order: the scene first, then something drawable as an image.
inline constexpr ClassDoc kDoc_SetTexture{
    "input 0 drawn with input 1's image as texture",
    inputs(2, 2, {kSceneIn, "scene textured"}, {kRenderIn, "texture (a BitmapToRender, a target, an effect)"}),
    kDocs_SetTexture};
// Cull mode 0 culls back faces; 2 turns culling off and draws both sides.
PELMAR_VALUE_NAMES(kCullModes, {"back", 0}, {"front", 1}, {"none", 2})
PELMAR_VALUE_NAMES(kPolygonModes, {"points", 0}, {"lines", 1}, {"fill", 2})
inline constexpr ParamDoc kDocs_DrawStyle[] = {
    {"cullMode", "faces not drawn", "", &kCullModes},
    {"polygonMode", "how faces are drawn", "", &kPolygonModes},
    {"alphaTest", "non-zero: pixels failing the alpha test are not drawn", "0 or 1"},
    {"alphaFunc", "alpha test: drawn where alpha <func> alphaRef", "", &kGlCompareFuncs},
    {"alphaRef", "alpha test reference", "0..1"},
    {"lineWidth", "width of lines", "pixels"},
    kEnd};
// Alpha test example: with alphaFunc greater and alphaRef 0.5, a pixel with alpha 0.3 is not
// drawn.
inline constexpr ClassDoc kDoc_DrawStyle{"culling, polygon mode, alpha test and line width for its inputs", kAnyScenes,
                                         kDocs_DrawStyle};
// Density is used only by the exp and exp2 modes, start and end only by linear fog.
inline constexpr ParamDoc kDocs_Fog[] = {{"mode", "fog falloff", "", &kGlFogModes},
                                         {"color", "fog colour", "colour"},
                                         {"density", "density (exp, exp2)", "per unit"},
                                         {"start", "distance where linear fog begins", "units"},
                                         {"end", "distance where linear fog is full", "units"},
                                         kEnd};
// Like Material, the fog settings hold for each of any number of inputs.
inline constexpr ClassDoc kDoc_Fog{"distance fog for its inputs", kAnyScenes, kDocs_Fog};
// Mode 3 leaves the depth state as the surrounding scene set it.
PELMAR_VALUE_NAMES(kDepthModes, {"testAndWrite", 0}, {"testOnly", 1}, {"off", 2}, {"unchanged", 3})
inline constexpr ParamDoc kDocs_ZBuffer[] = {
    {"depthMode", "depth test and depth writes", "", &kDepthModes},
    {"depthFunc", "depth test: drawn where depth <func> stored depth", "", &kGlCompareFuncs},
    kEnd};
// Unlike the other state classes it takes exactly one input.
inline constexpr ClassDoc kDoc_ZBuffer{"the depth test for its input", inputs(1, 1, kScene), kDocs_ZBuffer};

// --- lights ------------------------------------------------------------------
inline constexpr ParamDoc kDocs_PointLight[] = {
    {"ambient", "ambient colour", "colour"},
    {"diffuse", "diffuse colour", "colour"},
    {"specular", "highlight colour", "colour"},
    {"intensity", "x scales ambient, y diffuse, z specular", "factor"},
    {"attenuation", "constant, linear and quadratic falloff with distance", "1 / (c + l d + q d^2)"},
    {"enabled", "0: the light is off", "0 or 1"},
    kEnd};
// Attenuation example: c 1, l 0, q 0.1 at distance 10 gives 1 / (1 + 0 + 0.1 × 100) = 1/11 of the
// light. Only the inputs are lit, and the light sits at its transform's origin, hence the
// SceneTransform advice.
inline constexpr ClassDoc kDoc_PointLight{
    "a light at the origin of its transform, lighting its inputs (place it with a SceneTransform around it)",
    kAnyScenes, kDocs_PointLight};
// Cutoff is a half angle, so 30 gives a 60-degree cone. The two offset entries apply only to the
// shadow pass, used when castShadow is non-zero.
inline constexpr ParamDoc kDocs_SceneSpotLight[] = {
    {"ambient", "ambient colour", "colour"},
    {"diffuse", "diffuse colour", "colour"},
    {"specular", "highlight colour", "colour"},
    {"intensity", "x scales ambient, y diffuse, z specular", "factor"},
    {"attenuation", "constant, linear and quadratic falloff with distance", "1 / (c + l d + q d^2)"},
    {"cutoff", "half angle of the cone", "degrees, 0..90"},
    {"exponent", "concentration towards the cone's axis", "0..128"},
    {"enabled", "0: the light is off", "0 or 1"},
    {"castShadow", "non-zero: the light casts shadows", "0 or 1"},
    {"shadowMapSize", "edge of the shadow map", "pixels"},
    {"offsetFactor", "polygon offset factor of the shadow pass", "factor"},
    {"offsetUnits", "polygon offset units of the shadow pass", "depth units"},
    kEnd};
// The cone points along +z of the transform, so a SceneTransform rotation aims it as well as
// placing it.
inline constexpr ClassDoc kDoc_SceneSpotLight{
    "a spot light at the origin of its transform looking along +z, optionally casting shadows", kAnyScenes,
    kDocs_SceneSpotLight};

// --- surfaces, particles, lines ----------------------------------------------
inline constexpr ParamDoc kDocs_SceneNormalMapper[] = {
    {"parallax", "strength of the parallax shift from the normal map's alpha", "texture units"},
    {"vertexColorIntensity", "above 0: the lit colour is multiplied by this times the vertex colour", "factor"},
    kEnd};
// Three inputs in fixed order: scene, base map, normal map, whose alpha channel holds the height
// read by parallax. VertexColorIntensity 0 or below leaves the lit colour unmodulated.
inline constexpr ClassDoc kDoc_SceneNormalMapper{
    "its scene lit per pixel with a base map and a normal map (RGB normal, A height)",
    inputs(3, 3, kScene, {kRenderIn, "base colour map"}, {kRenderIn, "normal map"}), kDocs_SceneNormalMapper};
// Particles fill a gridSize cube that moves with the camera; waveCenterDist grows the shock wave's
// radius and waveThickness sets how wide the push is.
inline constexpr ParamDoc kDocs_SceneDustParticles[] = {
    {"count", "number of particles", "count"},
    {"seed", "random sequence", "any integer"},
    {"gridSize", "edge of the cube around the camera filled with dust", "units"},
    {"sizeRange", "smallest and largest sprite", "units"},
    {"offset", "added to every position (drift)", "units"},
    {"focusDistance", "depth of the sharp plane", "units"},
    {"focusRange", "depth over which sprites blur", "units"},
    {"textureCells", "atlas rows and columns", "count"},
    {"waveOffset", "phase of the wobble", "units"},
    {"waveFrequency", "frequency of the wobble", "per unit"},
    {"waveAmplitude", "size of the wobble", "units"},
    {"waveCenter", "centre of the shock wave", "units"},
    {"waveCenterDist", "current radius of the shock wave", "units"},
    {"waveThickness", "thickness of the shock front", "units"},
    {"waveIntensity", "push at the front's peak", "units"},
    kEnd};
// The one input is an atlas texture, not a scene; textureCells gives its rows and columns.
inline constexpr ClassDoc kDoc_SceneDustParticles{"drifting dust sprites around the camera",
                                                  inputs(1, 1, {kRenderIn, "sprite atlas texture"}),
                                                  kDocs_SceneDustParticles};
// Speed example: radius 2 and speed 1 crawl 2/200 = 0.01 units per step. The two unused colours
// are listed but not read.
inline constexpr ParamDoc kDocs_SceneParticleSphere[] = {
    {"count", "number of particles", "count"},
    {"seed", "random sequence of the particles", "any integer"},
    {"radius", "sphere radius", "units"},
    {"speed", "crawling speed", "radius / 200 per step"},
    {"attractorCount", "points the particles crawl to", "count"},
    {"attractorSeed", "random sequence of the attractors", "any integer"},
    {"lifetime", "maximum age", "render steps"},
    {"sizeRange", "smallest and largest sprite", "units"},
    {"distortSaturation", "strength of the distortion per component", "factor"},
    {"distortScale", "scale of the distortion texture", "factor"},
    {"distortOffset", "offset of the distortion texture", "texture units"},
    {"unusedColor1", "stored, not read", "colour"},
    {"unusedColor2", "stored, not read", "colour"},
    kEnd};
// Four texture inputs in fixed order; the last two are lookups by age, marked 1D with is2D 0.
inline constexpr ClassDoc kDoc_SceneParticleSphere{
    "particles crawling on a sphere, coloured and sized by age",
    inputs(4, 4, {kRenderIn, "sprite texture"}, {kRenderIn, "distortion texture"},
           {kRenderIn, "colour by age (1D: is2D 0)"}, {kRenderIn, "size by age (1D: is2D 0)"}),
    kDocs_SceneParticleSphere};
// PathShift is in thousandths of a unit, so 500 moves 0.5 units along the path. PointSizeRangeMin
// is an exponent, not a size, despite its name.
inline constexpr ParamDoc kDocs_SceneTwistedLines[] = {
    {"offsetA", "offset of the first wave", "units"},
    {"scaleA", "amplitude of the first wave", "units"},
    {"frequencyA", "frequency of the first wave", "per unit"},
    {"phaseA", "phase of the first wave", "radians"},
    {"offsetB", "offset of the second wave", "units"},
    {"scaleB", "amplitude of the second wave", "units"},
    {"frequencyB", "frequency of the second wave", "per unit"},
    {"phaseB", "phase of the second wave", "radians"},
    {"lineColor", "colour of the lines", "colour"},
    {"scatterFrequency", "frequency of the scatter", "per unit"},
    {"scatterStrength", "size of the scatter", "units"},
    {"pointSizeScale", "multiplies the point size", "factor"},
    {"pointSizeRangeMin", "exponent of the point size falloff", "exponent"},
    {"pointSizeRangeMax", "distance at which lines fade out", "units"},
    {"pathShift", "moves along the path", "1/1000 units"},
    {"pathDelta", "path offset per unit of variation (vertex y)", "units"},
    {"variationOffset", "added to the second wave's weight", "factor"},
    {"variationScale", "second wave's weight per unit of variation", "factor"},
    kEnd};
// Only the vertices of the input scene are used, as points the line bundles are built from.
inline constexpr ClassDoc kDoc_SceneTwistedLines{"the vertices of its scene turned into waving line bundles",
                                                 inputs(1, 1, kScene), kDocs_SceneTwistedLines};
// Resolution must be at least 2 so the spline has a start and an end sample; deltaScale and
// deltaRotation start acting only beyond deltaOrigin.
inline constexpr ParamDoc kDocs_SceneWireDeform[] = {
    {"lengthAxis", "object axis laid along the spline", "direction"},
    {"upAxis", "reference up direction", "direction"},
    {"uStart", "spline parameter at the start", "spline parameter"},
    {"uLength", "spline parameter per unit of length", "spline parameter per unit"},
    {"resolution", "samples of the spline (at least 2)", "count"},
    {"splineValueRange", "parameter range sampled", "spline parameter"},
    {"tangentDelta", "parameter step for the tangent", "spline parameter"},
    {"scale", "base thickness", "factor"},
    {"deltaScale", "thickness change per unit of length", "factor per unit"},
    {"rotation", "twist", "degrees"},
    {"deltaRotation", "twist change per unit of length", "degrees per unit"},
    {"deltaOrigin", "length at which the changes start", "units"},
    {"glossMap", "non-zero: a gloss map modulates the highlights", "0 or 1"},
    kEnd};
// Two or three inputs: scene and path are required, and the third spline for thickness is
// optional.
inline constexpr ClassDoc kDoc_SceneWireDeform{
    "its scene bent along a spline on the GPU, thickness modulated by an optional second spline",
    inputs(2, 3, kScene, {kSplineIn, "path"}, {kSplineIn, "thickness modulation (x, y)"}), kDocs_SceneWireDeform};

}  // namespace pelmar::docs
