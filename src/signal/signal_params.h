// Parameter tables of the array and spline classes (see graph/catalogue.h).
// Not yet filled in: every table below still has to list its class's
// parameters in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_ArrayFFT[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ArrayConstant[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ArrayFIFO[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SplineTransform[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SplineSpiral[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SplineFromArray[] = {kEndOfParams};
inline constexpr ParamSpec kParams_ArrayFromSpline[] = {kEndOfParams};
inline constexpr ParamSpec kParams_SplineRamp[] = {kEndOfParams};

}  // namespace pelmar
