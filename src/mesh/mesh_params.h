// Parameter tables of the mesh classes (see graph/catalogue.h), in load order.
// Angles of rotations are radians; angles of sweeps, starts, twists and
// crease thresholds are degrees.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_Plane[] = {vec2iParam("gridPoints", 2, 2), vec2fParam("size", 1, 1), kEndOfParams};
inline constexpr ParamSpec kParams_MeshTransform[] = {vec3fParam("translation"), vec3fParam("rotation"),
                                                      vec3fParam("scale", 1, 1, 1), vec3fParam("pivot"), kEndOfParams};
inline constexpr ParamSpec kParams_Cube[] = {vec3iParam("segments", 2, 2, 2), vec3fParam("size", 1, 1, 1),
                                             kEndOfParams};
inline constexpr ParamSpec kParams_MeshMultiply[] = {intParam("copies", 2),      vec3fParam("translationStep", 1, 0, 0),
                                                     vec3fParam("rotationStep"), vec3fParam("scaleStep", 1, 1, 1),
                                                     vec2fParam("textureShift"), kEndOfParams};
inline constexpr ParamSpec kParams_Line[] = {intParam("segments", 1), floatParam("length", 1),
                                             vec2fParam("uvStart", 0, 0), vec2fParam("uvEnd", 1, 0), kEndOfParams};
inline constexpr ParamSpec kParams_Point[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Torus[] = {vec2iParam("segments", 24, 12), vec2fParam("radii", 1, 0.25f),
                                              vec2fParam("sweep", 360, 360), vec2fParam("start", 0, 0), kEndOfParams};
inline constexpr ParamSpec kParams_MeshAdd[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Sphere[] = {vec2iParam("gridPoints", 25, 13), vec3fParam("radii", 1, 1, 1),
                                               kEndOfParams};
inline constexpr ParamSpec kParams_MeshMultiplyRandom[] = {intParam("copies", 2),
                                                           vec3fParam("translationStep", 1, 0, 0),
                                                           vec3fParam("rotationStep"),
                                                           vec3fParam("scaleStep", 1, 1, 1),
                                                           vec3fParam("randomTranslation"),
                                                           vec3fParam("randomRotation"),
                                                           vec3fParam("randomScale"),
                                                           intParam("seed", 1),
                                                           kEndOfParams};
inline constexpr ParamSpec kParams_ExternalMesh[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshCalcTBNSpace[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshSmoothNormals[] = {intParam("creaseAngle", 60), kEndOfParams};
// The mesh's local frame (axis = its y, side fixes x and z), then how its y
// maps to the curve parameter, the tangent step, the cross-section width and
// the twist (degrees at y = 0 and per unit of y).
inline constexpr ParamSpec kParams_MeshWireDeform[] = {vec3fParam("axis", 0, 1, 0),      vec3fParam("side", 0, 0, 1),
                                                       floatParam("uOffset", 0),         floatParam("uPerUnit", 1),
                                                       floatParam("tangentStep", 0.01f), floatParam("widthBase", 1),
                                                       floatParam("widthPerUnit", 0),    floatParam("twistStart", 0),
                                                       floatParam("twistPerUnit", 0),    kEndOfParams};

}  // namespace pelmar
