// Descriptions of the bitmap classes (see "Descriptions" in graph/catalogue.h).
// Positions given "/256" are fractions of the image in 256ths, so 128 is the
// middle whatever the image size.
#pragma once
#include "registry/class_docs_common.h"

namespace pelmar::docs {

// Slot for the generators that can draw over an image. The classes using it pass inputs(0, 1,
// kBase), so they take either no input or one bitmap.
inline constexpr InputSlot kBase{kBitmapIn, "image drawn over (its size is the output size)"};
// Slot for the filters and transforms that need a bitmap. They pass inputs(1, 1, kImage), or
// inputs(2, 2, kImage, ...) when a second map follows the image.
inline constexpr InputSlot kImage{kBitmapIn, "image"};

// --- generators --------------------------------------------------------------
inline constexpr ParamDoc kDocs_Canvas[] = {{"fill", "colour of every pixel", "colour"}, kEnd};
// No inputs and a one-entry list. Every ParamDoc list here ends with kEnd. Its entries must name
// the class's parameters in the order its table loads them, or the static_assert in the catalogue
// fails.
inline constexpr ClassDoc kDoc_Canvas{"a flat colour of the size given by \"size\"", noInputs(), kDocs_Canvas};

// Position and size share the /256 unit. A position of 64 puts the corner a quarter of the way
// across, whatever the image width in pixels.
inline constexpr ParamDoc kDocs_Rect[] = {{"position", "top-left corner", "/256 of the image"},
                                          {"size", "extent; the rectangle spans size + 1", "/256 of the image"},
                                          {"color", "fill colour (its alpha composites over the input)", "colour"},
                                          kEnd};
// Zero or one input. When there is one, the image drawn over fixes the output size, as kBase says.
inline constexpr ClassDoc kDoc_Rect{"a filled rectangle", inputs(0, 1, kBase), kDocs_Rect};

// PELMAR_VALUE_NAMES pairs each name with the number stored in the show. Here the four modes take
// 0 to 3, in the order the mode text lists them.
PELMAR_VALUE_NAMES(kRadialModes, {"disc", 0}, {"ring", 1}, {"discOnOuter", 2}, {"mirrored", 3})
inline constexpr ParamDoc kDocs_Radial[] = {
    {"mode", "disc ramp, ring beyond the rim, disc with the outer colour outside, or mirrored repeat", "",
     &kRadialModes},
    {"center", "centre of the ramp", "/256 of the image"},
    {"radius", "distance from inner to outer colour", "pixels"},
    {"innerColor", "colour at the centre", "colour"},
    {"gamma", "per-channel curve of the ramp", "0..255 per channel, 128 = linear"},
    {"outerColor", "colour at the radius", "colour"},
    kEnd};
// Takes the same input rule as Rect. The list follows load order rather than grouping by kind, so
// gamma sits between the two colours.
inline constexpr ClassDoc kDoc_Radial{"a radial colour ramp (a glow, a disc, rings)", inputs(0, 1, kBase),
                                      kDocs_Radial};

// Uses the same stored numbers 0..3 as the radial modes but with other meanings. The sets stay
// separate even though both put mirrored at 3.
PELMAR_VALUE_NAMES(kGradientModes, {"segment", 0}, {"vShape", 1}, {"extended", 2}, {"mirrored", 3})
inline constexpr ParamDoc kDocs_Gradient[] = {
    {"mode", "transparent beyond the ends, V shape, ends extended, or mirrored repeat", "", &kGradientModes},
    {"start", "where startColor is", "/256 of the image"},
    {"end", "where endColor is", "/256 of the image"},
    {"startColor", "colour at the start", "colour"},
    {"gamma", "per-channel curve of the ramp", "0..255 per channel, 128 = linear"},
    {"endColor", "colour at the end", "colour"},
    kEnd};
// Its layout mirrors Radial's: mode, two positions, then start colour, gamma and end colour.
inline constexpr ClassDoc kDoc_Gradient{"a linear colour ramp between two points", inputs(0, 1, kBase), kDocs_Gradient};

// Persistence has 255 = 1, so 128 keeps about half the amplitude per octave (128/255 ≈ 0.50).
// unusedInt1 has no effect but stays listed, because each entry of the class's table must be named
// in load order.
inline constexpr ParamDoc kDocs_PerlinNoise[] = {
    {"persistence", "amplitude kept from one octave to the next", "0..255 (255 = 1)"},
    {"unusedInt1", "stored, no effect", "any"},
    {"octaves", "number of layered frequencies", "count"},
    {"seed", "random sequence", "any integer"},
    {"tiling", "1: the pattern repeats seamlessly", "0 or 1"},
    {"low", "colour of the lowest values", "colour"},
    {"high", "colour of the highest values", "colour"},
    kEnd};
// The one optional input supplies only the output size, so none of its pixels reach the result.
inline constexpr ClassDoc kDoc_PerlinNoise{"value noise between two colours",
                                           inputs(0, 1, {kBitmapIn, "image giving only the size"}), kDocs_PerlinNoise};

// --- filters -----------------------------------------------------------------
PELMAR_VALUE_NAMES(kBlurTypes, {"box", 0}, {"triangle", 1}, {"gaussian", 2})
PELMAR_VALUE_NAMES(kBlurDirections, {"horizontal", 0}, {"vertical", 1}, {"both", 2})
inline constexpr ParamDoc kDocs_Blur[] = {{"type", "kernel shape", "", &kBlurTypes},
                                          {"direction", "axes blurred", "", &kBlurDirections},
                                          {"wrap", "non-zero: samples wrap around the edges", "0 or 1"},
                                          {"radius", "kernel radius", "pixels"},
                                          {"intensity", "brightness of the result", "16 = unchanged"},
                                          kEnd};
// Exactly one input. Type and direction are stored as 0..2, so type 2 with direction 2 is a
// Gaussian kernel on both axes.
inline constexpr ClassDoc kDoc_Blur{"a separable blur", inputs(1, 1, kImage), kDocs_Blur};

// All five levels are 0..255 per channel. With inputLow 0, inputHigh 255, outputLow 0, outputHigh
// 255 and gamma 128, the mapping runs end to end on the linear curve.
inline constexpr ParamDoc kDocs_AdjustLevel2D[] = {
    {"inputLow", "input level that becomes outputLow", "0..255 per channel"},
    {"inputHigh", "input level that becomes outputHigh", "0..255 per channel"},
    {"gamma", "per-channel curve between them", "0..255 per channel, 128 = linear"},
    {"outputLow", "darkest output level", "0..255 per channel"},
    {"outputHigh", "brightest output level", "0..255 per channel"},
    kEnd};
// Exactly one input, adjusted channel by channel.
inline constexpr ClassDoc kDoc_AdjustLevel2D{"levels with gamma, per channel", inputs(1, 1, kImage),
                                             kDocs_AdjustLevel2D};

// The three edge modes take 0..2. In signedGrey a flat area, having zero slope, comes out as the
// grey 128.
PELMAR_VALUE_NAMES(kEdgeModes, {"signedGrey", 0}, {"slopeSum", 1}, {"squaredLength", 2})
inline constexpr ParamDoc kDocs_DetectEdges[] = {
    {"strength", "multiplies the slope", "factor"},
    {"mode", "grey around 128 by signed slope, sum of slopes, or squared slope length", "", &kEdgeModes},
    kEnd};
// Exactly one input. The slope is multiplied by strength before the chosen mode turns it into
// brightness.
inline constexpr ClassDoc kDoc_DetectEdges{"the slopes of an image as brightness", inputs(1, 1, kImage),
                                           kDocs_DetectEdges};
// No parameters. kNoParams is the list that holds only the end entry.
inline constexpr ClassDoc kDoc_HSB2RGB{"reads red, green, blue as hue, saturation, brightness and gives RGB",
                                       inputs(1, 1, kImage), kNoParams};
// The sign of strength picks the direction of the slopes: -1 gives the same steepness as +1,
// mirrored.
inline constexpr ParamDoc kDocs_NormalMap[] = {
    {"strength", "steepness of the normals; negative mirrors the slopes", "factor"}, kEnd};
// The one input is read as heights; its role text only labels the slot.
inline constexpr ClassDoc kDoc_NormalMap{"a normal map (RGB) from a height map",
                                         inputs(1, 1, {kBitmapIn, "height map"}), kDocs_NormalMap};

// --- geometric transforms ----------------------------------------------------
PELMAR_VALUE_NAMES(kDisplaceModes, {"offsetMap", 0}, {"slopeMap", 1})
PELMAR_VALUE_NAMES(kDisplaceEdges, {"clamp", 0}, {"wrap", 1})
inline constexpr ParamDoc kDocs_Displace[] = {
    {"strength", "offset at a full map value (offset map); slope factor x 10 (slope map)", "pixels"},
    {"mode", "the map holds offsets, or a height whose slope displaces", "", &kDisplaceModes},
    {"edge", "samples beyond the edge wrap or clamp", "", &kDisplaceEdges},
    kEnd};
// Exactly two inputs in fixed order: the image first, then the map. With a slope map, strength is
// the slope factor times 10, so 5 means a factor of 0.5.
inline constexpr ClassDoc kDoc_Displace{"an image shifted pixel by pixel by a map",
                                        inputs(2, 2, kImage, {kBitmapIn, "displacement map"}), kDocs_Displace};
// Exactly one input and no parameters.
inline constexpr ClassDoc kDoc_PolarCoords{"an image wrapped around its centre (polar coordinates)",
                                           inputs(1, 1, kImage), kNoParams};
// An angle of 255 is one turn, so 64 is about 90.4 degrees. Zoom runs exponentially from 0 (x32)
// through 256 (x1) to 512 (x1/32), i.e. 32^((256 - zoom)/256). So 128 gives about 5.66 and 384
// about 0.18.
inline constexpr ParamDoc kDocs_Transform2D[] = {
    {"offset", "shift of the image", "/256 of the image"},
    {"angle", "rotation", "255 = one turn"},
    {"zoom", "scale per axis", "256 = 1, 0 = 32, 512 = 1/32 (exponential)"},
    {"center", "centre of rotation and zoom", "/256 of the image"},
    kEnd};
// Exactly one input. Pixels moved past an edge wrap around to the other side.
inline constexpr ClassDoc kDoc_Transform2D{"an image moved, turned and zoomed (wrapping around)", inputs(1, 1, kImage),
                                           kDocs_Transform2D};
// Each anchor is 0..2 per axis. anchorX 1 with anchorY 2 centres the input horizontally along the
// bottom edge.
PELMAR_VALUE_NAMES(kAnchorX, {"left", 0}, {"center", 1}, {"right", 2})
PELMAR_VALUE_NAMES(kAnchorY, {"top", 0}, {"center", 1}, {"bottom", 2})
inline constexpr ParamDoc kDocs_CanvasSize[] = {{"anchorX", "where the input sits horizontally", "", &kAnchorX},
                                                {"anchorY", "where the input sits vertically", "", &kAnchorY},
                                                {"tile", "non-zero: the input repeats to fill the canvas", "0 or 1"},
                                                {"fill", "colour around the input", "colour"},
                                                kEnd};
// With tile 0 the anchors place a single copy and fill covers the rest of the canvas. A non-zero
// tile repeats the input instead.
inline constexpr ClassDoc kDoc_CanvasSize{"an image placed on a canvas of the size given by \"size\"",
                                          inputs(1, 1, kImage), kDocs_CanvasSize};
// Two sampling choices: 0 is nearest, 1 is bilinear.
PELMAR_VALUE_NAMES(kResizeFilters, {"nearest", 0}, {"bilinear", 1})
inline constexpr ParamDoc kDocs_ImageSize[] = {{"filter", "sampling", "", &kResizeFilters}, kEnd};
// Exactly one input, resampled with the chosen filter.
inline constexpr ClassDoc kDoc_ImageSize{"an image resampled to the size given by \"size\"", inputs(1, 1, kImage),
                                         kDocs_ImageSize};

// --- merge -------------------------------------------------------------------
PELMAR_VALUE_NAMES(kMergeBlends, {"normal", 0}, {"multiply", 1}, {"screen", 2}, {"overlay", 3}, {"colorDodge", 4},
                   {"add", 5}, {"subtract", 6}, {"and", 7}, {"or", 8}, {"xor", 9}, {"modulo", 10}, {"min", 11},
                   {"max", 12}, {"difference", 13}, {"select", 14})
PELMAR_VALUE_NAMES(kMergeComposites, {"over", 0}, {"alphaOnly", 1}, {"blendAll", 2}, {"intersect", 3},
                   {"overKeepAlpha", 4}, {"layerAlpha", 5}, {"maskByRed", 6})
inline constexpr ParamDoc kDocs_Merge[] = {
    {"blend", "how a layer channel combines with the base channel", "", &kMergeBlends},
    {"composite", "how the blended colour and the alphas make the output", "", &kMergeComposites},
    {"clamp", "non-zero: every computed channel is held to 0..255", "0 or 1"},
    {"select1", "colour where base > layer (blend select)", "colour"},
    {"select2", "colour elsewhere (blend select)", "colour"},
    {"offset", "shift of the layers over the base", "pixels"},
    kEnd};
// At least one input with no upper bound: the base first, then the layers, merged in input order.
// Of the 15 blends (0..14), only select (14) reads select1 and select2. The seven composites are
// 0..6.
inline constexpr ClassDoc kDoc_Merge{"layers blended over a base image, in order",
                                     inputs(1, kAnyInputs, {kBitmapIn, "base image"}, {kBitmapIn, "layer"}),
                                     kDocs_Merge};

// --- images and text ---------------------------------------------------------
inline constexpr ClassDoc kDoc_ExternalBitmap{"a PNG image embedded in the show (8-bit RGB or RGBA)", noInputs(),
                                              kNoParams};
// A fixedWidth of 0 falls back to each glyph's own width; any other value gives every letter the
// same advance. text is the only text-valued entry in the list.
inline constexpr ParamDoc kDocs_RenderText[] = {
    {"pen", "where the first letter starts", "pixels"},
    {"letterSpacing", "added between letters", "pixels"},
    {"lineSpacing", "added between lines", "pixels"},
    {"fixedWidth", "advance per letter; 0 = each glyph's own width", "pixels"},
    {"text", "the text drawn", "text"},
    kEnd};
// inputsNoted attaches the note because the meaning of input 0 depends on the count. With one
// input it is the sheet; with two it is the image drawn over, and the sheet moves to input 1.
inline constexpr ClassDoc kDoc_RenderText{
    "text drawn with a font sheet bitmap",
    inputsNoted(1, 2, "one input: the font sheet over opaque white; two: input 0 is drawn over, input 1 is the sheet",
                {kBitmapIn, "font sheet, or the image drawn over when there are two"}, {kBitmapIn, "font sheet"}),
    kDocs_RenderText};
// PELMAR_FLAG_NAMES marks these as bits. Bold with underline stores 1 | 4 = 5, and regular, 0, is
// no bit set.
PELMAR_FLAG_NAMES(kFontStyles, {"regular", 0}, {"bold", 1}, {"italic", 2}, {"underline", 4}, {"strikeout", 8})
PELMAR_VALUE_NAMES(kTextRenderModes, {"bitGridFit", 0}, {"bit", 1}, {"antiAliasGridFit", 2}, {"antiAlias", 3},
                   {"clearType", 4})
inline constexpr ParamDoc kDocs_RenderText2[] = {
    {"position", "top-left of the text", "/256 of the image"},
    {"color", "text colour", "colour"},
    {"fontSize", "size of the font", "points per 256 pixels of image height"},
    {"font", "font family name", "text"},
    {"style", "font style, combined with |", "", &kFontStyles},
    {"renderMode", "1-bit glyphs or anti-aliased", "", &kTextRenderModes},
    {"range", "characters drawn: first .. last - 1", "character indices"},
    {"text", "the text drawn", "text"},
    kEnd};
// Range draws first .. last - 1, so a range of 0 to 5 covers the first five characters. fontSize
// counts per 256 pixels of image height, so the same value scales with the image.
inline constexpr ClassDoc kDoc_RenderText2{"text drawn with a system font", inputs(0, 1, kBase), kDocs_RenderText2};

}  // namespace pelmar::docs
