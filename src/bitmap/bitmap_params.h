// Parameter tables of the bitmap classes (see graph/catalogue.h), in load
// order. Positions and sizes marked "/256" are in 1/256 of the image.
#pragma once
#include "graph/catalogue.h"

namespace pelmar {

// Generators
inline constexpr ParamSpec kParams_Canvas[] = {colorParam("fill", 0, 0, 0, 255), kEndOfParams};
inline constexpr ParamSpec kParams_Rect[] = {vec2iParam("position", 64, 64),  // /256
                                             vec2iParam("size", 127, 127),    // /256, the rectangle spans size + 1
                                             colorParam("color", 255, 255, 255, 255), kEndOfParams};
inline constexpr ParamSpec kParams_Radial[] = {
    intParam("mode", 0),             // 0 disc, 1 ring, 2 disc on outer colour, 3 mirrored repeat
    vec2iParam("center", 128, 128),  // /256
    intParam("radius", 128),         // pixels
    colorParam("innerColor", 255, 255, 255, 255),
    colorParam("gamma", 128, 128, 128, 128),  // 128 = linear
    colorParam("outerColor", 0, 0, 0, 255),
    kEndOfParams};
inline constexpr ParamSpec kParams_Gradient[] = {
    intParam("mode", 2),          // 0 segment, 1 V shape, 2 extended ends, 3 mirrored repeat
    vec2iParam("start", 0, 128),  // /256
    vec2iParam("end", 256, 128),  // /256
    colorParam("startColor", 0, 0, 0, 255),
    colorParam("gamma", 128, 128, 128, 128),
    colorParam("endColor", 255, 255, 255, 255),
    kEndOfParams};
inline constexpr ParamSpec kParams_PerlinNoise[] = {intParam("persistence", 128),  // /255
                                                    intParam("unusedInt1", 0),     // loaded, never read
                                                    intParam("octaves", 6),
                                                    intParam("seed", 0),
                                                    intParam("tiling", 1),  // 1 = seamless
                                                    colorParam("low", 0, 0, 0, 255),
                                                    colorParam("high", 255, 255, 255, 255),
                                                    kEndOfParams};

// Filters
inline constexpr ParamSpec kParams_Blur[] = {intParam("type", 2),       // 0 box, 1 triangle, 2 Gaussian
                                             intParam("direction", 2),  // 0 horizontal, 1 vertical, 2 both
                                             intParam("wrap", 1),
                                             intParam("radius", 4),
                                             intParam("intensity", 16),  // 16 = unchanged brightness
                                             kEndOfParams};
inline constexpr ParamSpec kParams_AdjustLevel2D[] = {
    colorParam("inputLow", 0, 0, 0, 0),           colorParam("inputHigh", 255, 255, 255, 255),
    colorParam("gamma", 128, 128, 128, 128),      colorParam("outputLow", 0, 0, 0, 0),
    colorParam("outputHigh", 255, 255, 255, 255), kEndOfParams};
inline constexpr ParamSpec kParams_DetectEdges[] = {
    intParam("strength", 64), intParam("mode", 0),  // 0 signed grey, 1 sum of slopes, 2 squared length
    kEndOfParams};
inline constexpr ParamSpec kParams_HSB2RGB[] = {kEndOfParams};
inline constexpr ParamSpec kParams_NormalMap[] = {floatParam("strength", 1), kEndOfParams};

// Geometric transforms
inline constexpr ParamSpec kParams_Displace[] = {vec2iParam("strength", 16, 16),
                                                 intParam("mode", 0),  // 0 offset map, otherwise slope of a height map
                                                 intParam("edge", 1),  // 1 wrap, otherwise clamp
                                                 kEndOfParams};
inline constexpr ParamSpec kParams_PolarCoords[] = {kEndOfParams};
inline constexpr ParamSpec kParams_Transform2D[] = {vec2iParam("offset", 0, 0),      // /256
                                                    intParam("angle", 0),            // 255 = one turn
                                                    vec2iParam("zoom", 256, 256),    // 256 = 1, 0 = 32, 512 = 1/32
                                                    vec2iParam("center", 128, 128),  // /256
                                                    kEndOfParams};
inline constexpr ParamSpec kParams_CanvasSize[] = {intParam("anchorX", 1),  // 0 left, 1 centre, 2 right
                                                   intParam("anchorY", 1),  // 0 top, 1 centre, 2 bottom
                                                   intParam("tile", 0), colorParam("fill", 0, 0, 0, 0), kEndOfParams};
inline constexpr ParamSpec kParams_ImageSize[] = {intParam("filter", 1),  // 0 nearest, 1 bilinear
                                                  kEndOfParams};

// Merge
inline constexpr ParamSpec kParams_Merge[] = {intParam("blend", 0),      // 0..14
                                              intParam("composite", 0),  // 0..6
                                              intParam("clamp", 1),
                                              colorParam("select1", 255, 255, 255, 255),
                                              colorParam("select2", 0, 0, 0, 255),
                                              vec2iParam("offset", 0, 0),  // pixels
                                              kEndOfParams};

// External images and text
inline constexpr ParamSpec kParams_ExternalBitmap[] = {kEndOfParams};
inline constexpr ParamSpec kParams_RenderText[] = {vec2iParam("pen", 0, 0),  // pixels
                                                   intParam("letterSpacing", 0), intParam("lineSpacing", 0),
                                                   intParam("fixedWidth", 0),  // 0 = each glyph's own width
                                                   stringParam("text", ""),      kEndOfParams};
inline constexpr ParamSpec kParams_RenderText2[] = {
    vec2iParam("position", 0, 0),  // /256
    colorParam("color", 255, 255, 255, 255),
    intParam("fontSize", 24),  // points per 256 pixels of image height
    stringParam("font", "Arial"),
    intParam("style", 0),          // 1 bold, 2 italic, 4 underline, 8 strikeout
    intParam("renderMode", 3),     // 0, 1: 1-bit glyphs; otherwise anti-aliased
    vec2iParam("range", 0, 1000),  // characters first .. last - 1
    stringParam("text", ""),
    kEndOfParams};

}  // namespace pelmar
