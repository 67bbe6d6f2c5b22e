// Parameter tables of the float, time and math classes (see graph/catalogue.h).
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

// A table holding only kEndOfParams declares no parameters; the same holds for every table down to
// kParams_Div.
inline constexpr ParamSpec kParams_FloatOperator[] = {kEndOfParams};
inline constexpr ParamSpec kParams_GlobalTime[] = {kEndOfParams};
inline constexpr ParamSpec kParams_LocalTime[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Float2Adapter[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Float3Adapter[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Add[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Sub[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Multiply[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Div[] = {kEndOfParams};
// From here each table lists its parameters in order, and kEndOfParams still closes the list.
inline constexpr ParamSpec kParams_SwitchFloat[] = {intParam("selector", 0), kEndOfParams};
inline constexpr ParamSpec kParams_Clamp[] = {floatParam("minimum", 0), floatParam("maximum", 1), kEndOfParams};
inline constexpr ParamSpec kParams_Threshold[] = {floatParam("threshold", 0.5f), kEndOfParams};
// range takes two float values here, 0 and 1, where the other float parameters take one.
inline constexpr ParamSpec kParams_Noise[] = {vec2fParam("range", 0, 1), intParam("seed", 0), kEndOfParams};
// persistence is an int parameter, unlike frequency, low and high, which are floats.
inline constexpr ParamSpec kParams_PerlinNoise1D[] = {
    intParam("persistence", 128), intParam("octaves", 4), intParam("seed", 0), floatParam("frequency", 1),
    floatParam("low", 0),         floatParam("high", 1),  kEndOfParams};
inline constexpr ParamSpec kParams_Pid[] = {floatParam("kP", 1), floatParam("kI", 0), floatParam("kD", 0),
                                            kEndOfParams};
// range here is a pair of ints, 0 and 512, unlike the float pair of kParams_Noise.
inline constexpr ParamSpec kParams_Sum[] = {vec2iParam("range", 0, 512), kEndOfParams};
// year, month and day are three separate int parameters rather than one value.
inline constexpr ParamSpec kParams_SystemTime[] = {intParam("year", 2000), intParam("month", 1), intParam("day", 1),
                                                   kEndOfParams};

}  // namespace pelmar
