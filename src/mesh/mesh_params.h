// Parameter tables of the mesh classes (see graph/catalogue.h).
// Not yet filled in: every table below still has to list its class's
// parameters in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_Plane[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshTransform[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Cube[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshMultiply[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Line[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Point[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Torus[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshAdd[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Sphere[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshMultiplyRandom[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ExternalMesh[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshCalcTBNSpace[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshSmoothNormals[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshWireDeform[] = {kEndOfParams};

}  // namespace pelmar
