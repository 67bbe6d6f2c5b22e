// Parameter tables of the scene classes (see graph/catalogue.h).
// Not yet filled in: every table below still has to list its class's
// parameters in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_Camera[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ZBuffer[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneTransform[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneAdd[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Material[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SetTexture[] = {kEndOfParams};
inline constexpr ParamSpec kParams_MeshToScene[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneTransformUV[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneDustParticles[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Fog[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneTwistedLines[] = {kEndOfParams};
inline constexpr ParamSpec kParams_DrawStyle[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneExtract[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneSwitch[] = {kEndOfParams};
inline constexpr ParamSpec kParams_PointLight[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneWireDeform[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneNormalMapper[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneParticleSphere[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneMultiply[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SceneSpotLight[] = {kEndOfParams};

}  // namespace pelmar
