// Names of the animation settings as the show source writes them.
#pragma once

namespace pelmar::show {

// Interpolation of a key, by its byte value.
inline constexpr const char* kInterpolationNames[4] = {"linear", "smooth", "step", "flat"};
// Behaviour before the first / after the last key, by its int32 value.
inline constexpr const char* kMapperNames[4] = {"constant", "cycle", "cycleWithOffset", "oscillate"};

}  // namespace pelmar::show
