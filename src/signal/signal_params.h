// Parameter tables of the array and spline classes (see graph/catalogue.h),
// in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_ArrayFFT[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ArrayConstant[] = {intParam("count", 512), floatParam("value", 0), kEndOfParams};
// mode: 0 shifts the history, 1 writes it as a ring.
inline constexpr ParamSpec kParams_ArrayFIFO[] = {intParam("count", 64), intParam("mode", 0), kEndOfParams};
// translation's w offsets and scale's w scales the parameter passed on to the
// input spline; rotation is in radians.
inline constexpr ParamSpec kParams_SplineTransform[] = {vec4fParam("translation", 0, 0, 0, 0), vec3fParam("rotation"),
                                                        vec4fParam("scale", 1, 1, 1, 1), kEndOfParams};
inline constexpr ParamSpec kParams_SplineSpiral[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SplineFromArray[] = {kEndOfParams};
// component: 0 = x, 1 = y, 2 = z of each sample.
inline constexpr ParamSpec kParams_ArrayFromSpline[] = {intParam("component", 0), floatParam("start", 0),
                                                        floatParam("length", 1), intParam("count", 64), kEndOfParams};
inline constexpr ParamSpec kParams_SplineRamp[] = {floatParam("startParam", 0), vec3fParam("startPoint", 0, 0, 0),
                                                   floatParam("endParam", 1), vec3fParam("endPoint", 1, 0, 0),
                                                   kEndOfParams};

}  // namespace pelmar
