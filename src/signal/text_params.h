// Parameter tables of the text classes (see graph/catalogue.h), in load order.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

// StringOperator's table is in graph/params.h, beside the class.
inline constexpr ParamSpec kParams_TextAdd[] = {kEndOfParams};
inline constexpr ParamSpec kParams_TextBlend[] = {
    floatParam("position", 0),  // integer part: first text; fraction: blend amount
    floatParam("speed", 1),     // character codes moved per unit of blend amount
    kEndOfParams};
inline constexpr ParamSpec kParams_TextFromFloat[] = {stringParam("format", "%.2f"), kEndOfParams};
inline constexpr ParamSpec kParams_TextSub[] = {intParam("start", 0), intParam("length", 1000), kEndOfParams};
inline constexpr ParamSpec kParams_TextSubLine[] = {stringParam("separator", "\n"), intParam("index", 0), kEndOfParams};
inline constexpr ParamSpec kParams_TextLineScroller[] = {intParam("resetTrigger", 0), intParam("blankLines", 0),
                                                         intParam("maxLines", 8), kEndOfParams};

}  // namespace pelmar
