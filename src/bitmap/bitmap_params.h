// Parameter tables of the bitmap classes (see graph/catalogue.h).
// Not yet filled in: every table below still has to list its class's
// parameters in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_ExternalBitmap[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Radial[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Canvas[] = {kEndOfParams};
inline constexpr ParamSpec kParams_PerlinNoise[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderText[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Merge[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Rect[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Transform2D[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderText2[] = {kEndOfParams};
inline constexpr ParamSpec kParams_AdjustLevel2D[] = {kEndOfParams};
inline constexpr ParamSpec kParams_CanvasSize[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Displace[] = {kEndOfParams};
inline constexpr ParamSpec kParams_PolarCoords[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Gradient[] = {kEndOfParams};
inline constexpr ParamSpec kParams_HSB2RGB[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Blur[] = {kEndOfParams};
inline constexpr ParamSpec kParams_DetectEdges[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ImageSize[] = {kEndOfParams};
inline constexpr ParamSpec kParams_NormalMap[] = {kEndOfParams};

}  // namespace pelmar
