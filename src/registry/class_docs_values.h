// Descriptions of the float, time and math classes, the arrays, the splines
// and the texts (see "Descriptions" in graph/catalogue.h).
#pragma once
#include "registry/class_docs_common.h"

namespace pelmar::docs {

// --- float, time and math ----------------------------------------------------
inline constexpr ClassDoc kDoc_FloatOperator{
    "a float value: a constant, an animation, a link, or the value of its one input",
    inputs(0, 1, {kFloatIn, "value to copy"}), kNoParams};
// Takes no inputs; the value is the same for every reader within a frame.
inline constexpr ClassDoc kDoc_GlobalTime{"the show time in seconds, set every frame", noInputs(), kNoParams};
// Outside any clip it falls back to the show time, matching GlobalTime.
inline constexpr ClassDoc kDoc_LocalTime{"the time of the clip that draws it (clip-local seconds), else the show time",
                                         noInputs(), kNoParams};
// Both inputs are required; each feeds one component of a 2-component link.
inline constexpr ClassDoc kDoc_Float2Adapter{"two float inputs as the components of a 2-component parameter link",
                                             inputs(2, 2, {kFloatIn, "x"}, {kFloatIn, "y"}), kNoParams};
// All three inputs are required, one per component.
inline constexpr ClassDoc kDoc_Float3Adapter{"three float inputs as the components of a 3-component parameter link",
                                             inputs(3, 3, {kFloatIn, "x"}, {kFloatIn, "y"}, {kFloatIn, "z"}),
                                             kNoParams};
// Zero inputs is allowed and yields 0, the empty sum.
inline constexpr ClassDoc kDoc_Add{"the sum of its inputs (0 without any)", inputs(0, kAnyInputs, {kFloatIn, "term"}),
                                   kNoParams};
// Order matters: input 0 is the minuend.
inline constexpr ClassDoc kDoc_Sub{"input 0 minus input 1",
                                   inputs(2, 2, {kFloatIn, "minuend"}, {kFloatIn, "subtrahend"}), kNoParams};
// Needs at least two factors, unlike Add, which accepts none.
inline constexpr ClassDoc kDoc_Multiply{"the product of its inputs", inputs(2, kAnyInputs, {kFloatIn, "factor"}),
                                        kNoParams};
// A zero divisor is treated as 1, so 6 / 0 gives 6 rather than infinity.
inline constexpr ClassDoc kDoc_Div{"input 0 divided by input 1 (by 1 where input 1 is 0)",
                                   inputs(2, 2, {kFloatIn, "dividend"}, {kFloatIn, "divisor"}), kNoParams};

// With three inputs, selector 7 or -1 both pick input 2, so some input is always passed on.
inline constexpr ParamDoc kDocs_SwitchFloat[] = {
    {"selector", "index of the input passed on; past the last or negative picks the last", "input index"}, kEnd};
// Needs at least one input so the fallback to the last one has something to pick.
inline constexpr ClassDoc kDoc_SwitchFloat{"the value of one of its inputs, chosen by the selector",
                                           inputs(1, kAnyInputs, {kFloatIn, "choice"}), kDocs_SwitchFloat};

// Because the minimum is tested first, minimum 5 and maximum 2 with input 3 give 5.
inline constexpr ParamDoc kDocs_Clamp[] = {
    {"minimum", "lower bound (tested first: it wins when above the maximum)", "same unit as the input"},
    {"maximum", "upper bound", "same unit as the input"},
    kEnd};
// The input is optional; without it the output is the minimum.
inline constexpr ClassDoc kDoc_Clamp{"its input held between minimum and maximum (the minimum without input)",
                                     inputs(0, 1, {kFloatIn, "value"}), kDocs_Clamp};

// The comparison is strict: an input equal to the threshold gives 0.
inline constexpr ParamDoc kDocs_Threshold[] = {
    {"threshold", "the value is 1 where the input is above this, else 0", "same unit as the input"}, kEnd};
// The output is only ever 0 or 1.
inline constexpr ClassDoc kDoc_Threshold{"1 where its input exceeds the threshold, else 0",
                                         inputs(1, 1, {kFloatIn, "value"}), kDocs_Threshold};

// Range holds two values, low then high.
inline constexpr ParamDoc kDocs_Noise[] = {{"range", "low and high end of the output", "output units (low, high)"},
                                           {"seed", "random sequence", "any integer"},
                                           kEnd};
// The input is truncated, so 3.2 and 3.9 give the same value and it changes at 4.
inline constexpr ClassDoc kDoc_Noise{"a random value in the range for each whole number of its input",
                                     inputs(1, 1, {kFloatIn, "position (truncated)"}), kDocs_Noise};

// Persistence 128 keeps about 128/255 ≈ 0.5 of the amplitude per octave.
inline constexpr ParamDoc kDocs_PerlinNoise1D[] = {
    {"persistence", "amplitude kept from one octave to the next", "0..255 (255 = 1)"},
    {"octaves", "number of layered noise frequencies", "count"},
    {"seed", "random sequence", "any integer"},
    {"frequency", "multiplies the input before sampling", "per unit of input"},
    {"low", "output at the noise minimum", "output units"},
    {"high", "output at the noise maximum", "output units"},
    kEnd};
// Low and high map the noise extremes linearly onto the output.
inline constexpr ClassDoc kDoc_PerlinNoise1D{"smooth 1D noise of its input, mapped to low..high",
                                             inputs(1, 1, {kFloatIn, "position"}), kDocs_PerlinNoise1D};

// Units follow the usual PID terms, so kI scales an integral over seconds and kD a rate per
// second.
inline constexpr ParamDoc kDocs_Pid[] = {{"kP", "proportional gain", "factor"},
                                         {"kI", "integral gain", "factor per second"},
                                         {"kD", "derivative gain", "factor x seconds"},
                                         kEnd};
// Input 1 is a time; the controller steps by how much it changed, not by frames.
inline constexpr ClassDoc kDoc_Pid{
    "a value that follows input 0 smoothly, stepping with the change of input 1 (a time)",
    inputs(2, 2, {kFloatIn, "value to follow"}, {kFloatIn, "time"}), kDocs_Pid};

// The end is exclusive: range (2, 5) sums elements 2, 3 and 4.
inline constexpr ParamDoc kDocs_Sum[] = {
    {"range", "first element and one past the last element summed", "element indices (first, end)"}, kEnd};
// Takes one array, such as the FFT output below.
inline constexpr ClassDoc kDoc_Sum{"the sum of a range of an array's elements (a band of the spectrum)",
                                   inputs(1, 1, {kArrayIn, "array"}), kDocs_Sum};

// Year, month and day pick the reference date; the result counts seconds from that date's local
// midnight.
inline constexpr ParamDoc kDocs_SystemTime[] = {{"year", "year of the reference date", "calendar year"},
                                                {"month", "month of the reference date", "1..12"},
                                                {"day", "day of the reference date", "1..31"},
                                                kEnd};
// No inputs; the value comes from the wall clock.
inline constexpr ClassDoc kDoc_SystemTime{"seconds of the wall clock since local midnight of the date", noInputs(),
                                          kDocs_SystemTime};

// --- arrays ------------------------------------------------------------------
inline constexpr ClassDoc kDoc_ArrayFFT{"the magnitude spectrum of its sample array (the music's spectrum)",
                                        inputs(1, 1, {kArrayIn, "samples"}), kNoParams};

// Every element gets the same value.
inline constexpr ParamDoc kDocs_ArrayConstant[] = {
    {"count", "number of elements", "count"}, {"value", "value of every element", "any"}, kEnd};
// When used as the sample source its contents are replaced by the music, so count and value only
// hold otherwise.
inline constexpr ClassDoc kDoc_ArrayConstant{"an array of equal values; as the sample source it receives the music",
                                             noInputs(), kDocs_ArrayConstant};

// Shift moves all values along by one per new value; ring overwrites the oldest slot.
PELMAR_VALUE_NAMES(kFifoModes, {"shift", 0}, {"ring", 1})
inline constexpr ParamDoc kDocs_ArrayFIFO[] = {
    {"count", "number of values kept", "count"}, {"mode", "how a new value enters the history", "", &kFifoModes}, kEnd};
// Count bounds how many past values are kept.
inline constexpr ClassDoc kDoc_ArrayFIFO{"the recent history of a float value",
                                         inputs(1, 1, {kFloatIn, "value recorded"}), kDocs_ArrayFIFO};

// Only one component per array; three arrays are needed for a full curve.
PELMAR_VALUE_NAMES(kComponents, {"x", 0}, {"y", 1}, {"z", 2})
inline constexpr ParamDoc kDocs_ArrayFromSpline[] = {
    {"component", "component of each sample kept", "", &kComponents},
    {"start", "spline parameter of the first sample", "spline parameter"},
    {"length", "spline parameter range covered by all samples", "spline parameter"},
    {"count", "number of samples", "count"},
    kEnd};
// Samples run from start over length in count steps.
inline constexpr ClassDoc kDoc_ArrayFromSpline{"samples of one component of a spline",
                                               inputs(1, 1, {kSplineIn, "spline"}), kDocs_ArrayFromSpline};

// --- splines -----------------------------------------------------------------
inline constexpr ParamDoc kDocs_SplineTransform[] = {
    {"translation", "xyz: added after rotation and scale; w: added to the parameter", "units (w: parameter)"},
    {"rotation", "Euler angles of the rotation", "radians"},
    {"scale", "xyz: scale of the curve; w: multiplies the parameter", "factor"},
    kEnd};
// The w components act on the parameter, not on space: translation w adds to it, scale w
// multiplies it.
inline constexpr ClassDoc kDoc_SplineTransform{"another spline moved, turned, scaled and re-parameterised",
                                               inputs(1, 1, {kSplineIn, "spline"}), kDocs_SplineTransform};
// At u = 0 the helix is at (0, 0, 1), and y rises by one unit per unit of u.
inline constexpr ClassDoc kDoc_SplineSpiral{"a unit helix around y: (sin u, u, cos u)", noInputs(), kNoParams};
// Three arrays in fixed x, y, z order, the layout ArrayFromSpline produces one component at a
// time.
inline constexpr ClassDoc kDoc_SplineFromArray{
    "a curve through the values of three arrays (x, y, z) at the parameter",
    inputs(3, 3, {kArrayIn, "x values"}, {kArrayIn, "y values"}, {kArrayIn, "z values"}), kNoParams};
// Positions between the two parameters lie on the straight segment between the points.
inline constexpr ParamDoc kDocs_SplineRamp[] = {{"startParam", "parameter at the start point", "spline parameter"},
                                                {"startPoint", "position at startParam", "units"},
                                                {"endParam", "parameter at the end point", "spline parameter"},
                                                {"endPoint", "position at endParam", "units"},
                                                kEnd};
// No inputs; the two points and parameters define the whole line.
inline constexpr ClassDoc kDoc_SplineRamp{"a straight line between two points", noInputs(), kDocs_SplineRamp};

// --- texts -------------------------------------------------------------------
inline constexpr ClassDoc kDoc_StringOperator{"a text: a constant or a link to another text operator",
                                              inputs(0, 1, {kTextIn, "text to copy"}), kNoParams};
// Zero inputs give an empty text.
inline constexpr ClassDoc kDoc_TextAdd{"its input texts joined in order", inputs(0, kAnyInputs, {kTextIn, "text"}),
                                       kNoParams};
// Position 1.25 blends texts 1 and 2 a quarter of the way.
inline constexpr ParamDoc kDocs_TextBlend[] = {
    {"position", "integer part: first text of the pair blended; fraction: how far", "input index + fraction"},
    {"speed", "character codes moved per unit of blend amount", "codes per unit"},
    kEnd};
// At least one input is required.
inline constexpr ClassDoc kDoc_TextBlend{"a blend between two of its input texts, letter codes moving",
                                         inputs(1, kAnyInputs, {kTextIn, "text"}), kDocs_TextBlend};
inline constexpr ParamDoc kDocs_TextFromFloat[] = {
    {"format", "printf format with one floating-point conversion", "text such as \"%.2f\""}, kEnd};
// One float input, written through the format.
inline constexpr ClassDoc kDoc_TextFromFloat{"a float value written as text", inputs(1, 1, {kFloatIn, "value"}),
                                             kDocs_TextFromFloat};
// Start 2 with length 3 on "abcdef" keeps "cde".
inline constexpr ParamDoc kDocs_TextSub[] = {
    {"start", "first character kept", "character index"}, {"length", "number of characters kept", "characters"}, kEnd};
// Start and length index characters of the one input.
inline constexpr ClassDoc kDoc_TextSub{"a part of its input text", inputs(1, 1, {kTextIn, "text"}), kDocs_TextSub};
// With separator ",\s*" and index 1, "a, b, c" gives "b".
inline constexpr ParamDoc kDocs_TextSubLine[] = {
    {"separator", "regular expression between the pieces", "regular expression"},
    {"index", "which piece is the output", "piece index from 0"},
    kEnd};
// The separator is a regular expression, not a plain string.
inline constexpr ClassDoc kDoc_TextSubLine{"one piece of its input text split by a pattern",
                                           inputs(1, 1, {kTextIn, "text"}), kDocs_TextSubLine};
// Only a rise from 0 to 1 or more resets; staying at 1 does not clear again.
inline constexpr ParamDoc kDocs_TextLineScroller[] = {
    {"resetTrigger", "going from 0 to 1 or more clears the lines", "0, then 1 to reset"},
    {"blankLines", "line breaks shown after a reset", "lines"},
    {"maxLines", "most recent entries kept", "lines"},
    kEnd};
// Only distinct texts are added; at most maxLines recent entries are kept.
inline constexpr ClassDoc kDoc_TextLineScroller{"the latest distinct texts of its input, one per line",
                                                inputs(1, 1, {kTextIn, "text"}), kDocs_TextLineScroller};

}  // namespace pelmar::docs
