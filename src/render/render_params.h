// Parameter tables of the render classes (see graph/catalogue.h).
// Not yet filled in: every table below still has to list its class's
// parameters in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_SceneToRender[] = {kEndOfParams};
inline constexpr ParamSpec kParams_BitmapToRender[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderFloodFill[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Layer2D[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderTarget[] = {kEndOfParams};
inline constexpr ParamSpec kParams_fxPS2Blur[] = {kEndOfParams};
inline constexpr ParamSpec kParams_fxResize[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ChannelMixer[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderTransform[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderMerge[] = {kEndOfParams};
inline constexpr ParamSpec kParams_fxDisplace2D[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderMotionBlur[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderRadialBlur[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderHalfRadialBlur[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderDisplace2DHeight[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderDepthToColor[] = {kEndOfParams};
inline constexpr ParamSpec kParams_fxContrast[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderSSAO[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderDirectionalBlur[] = {kEndOfParams};
inline constexpr ParamSpec kParams_DepthOfField[] = {kEndOfParams};

}  // namespace pelmar
