// Parameter tables of the text classes (see graph/catalogue.h).
// Not yet filled in: every table below still has to list its class's
// parameters in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

inline constexpr ParamSpec kParams_TextSubLine[] = {kEndOfParams};
inline constexpr ParamSpec kParams_StringOperator[] = {kEndOfParams};
inline constexpr ParamSpec kParams_TextSub[] = {kEndOfParams};
inline constexpr ParamSpec kParams_TextAdd[] = {kEndOfParams};
inline constexpr ParamSpec kParams_TextFromFloat[] = {kEndOfParams};
inline constexpr ParamSpec kParams_TextBlend[] = {kEndOfParams};
inline constexpr ParamSpec kParams_TextLineScroller[] = {kEndOfParams};

}  // namespace pelmar
