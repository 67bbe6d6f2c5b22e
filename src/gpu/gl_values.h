// GL values that come from a show: which of them GL takes.
//
// Enumerations and numbers from the file go to GL unchanged, but a value GL
// would refuse is not sent: GL keeps the value it had when it refuses one, so
// not sending it draws the same picture and leaves no GL error behind for
// later code to trip over. Each call site checks its values here and skips
// the call (all of it, for a call GL refuses as a whole).
//
//   isBlendFactor      - glBlendFunc(Separate) factors
//   isBlendEquation    - glBlendEquation(Separate) modes
//   isMagFilter        - GL_TEXTURE_MAG_FILTER
//   isMinFilter        - GL_TEXTURE_MIN_FILTER
//   isWrapMode         - GL_TEXTURE_WRAP_S / _T
//   isCompareFunction  - glAlphaFunc, glDepthFunc
//   isFogMode          - GL_FOG_MODE
//   isSpotCutoff, isSpotExponent, isShininess - ranges of lights and materials
#pragma once
#include "base/gl.h"

namespace pelmar::gpu {

// The factors of GL 2.x: SRC_ALPHA_SATURATE as a source factor only.
inline bool isBlendFactor(GLint v, bool destination) {
  switch (v) {
    case GL_ZERO:
    case GL_ONE:
    case GL_SRC_COLOR:
    case GL_ONE_MINUS_SRC_COLOR:
    case GL_DST_COLOR:
    case GL_ONE_MINUS_DST_COLOR:
    case GL_SRC_ALPHA:
    case GL_ONE_MINUS_SRC_ALPHA:
    case GL_DST_ALPHA:
    case GL_ONE_MINUS_DST_ALPHA:
    case GL_CONSTANT_COLOR:
    case GL_ONE_MINUS_CONSTANT_COLOR:
    case GL_CONSTANT_ALPHA:
    case GL_ONE_MINUS_CONSTANT_ALPHA: return true;
    case GL_SRC_ALPHA_SATURATE: return !destination;
    default: return false;
  }
}

inline bool isBlendEquation(GLint v) {
  return v == GL_FUNC_ADD || v == GL_FUNC_SUBTRACT || v == GL_FUNC_REVERSE_SUBTRACT || v == GL_MIN || v == GL_MAX;
}

inline bool isMagFilter(GLint v) { return v == GL_NEAREST || v == GL_LINEAR; }

inline bool isMinFilter(GLint v) {
  return isMagFilter(v) || v == GL_NEAREST_MIPMAP_NEAREST || v == GL_LINEAR_MIPMAP_NEAREST ||
         v == GL_NEAREST_MIPMAP_LINEAR || v == GL_LINEAR_MIPMAP_LINEAR;
}

inline bool isWrapMode(GLint v) {
  return v == GL_REPEAT || v == GL_CLAMP || v == GL_CLAMP_TO_EDGE || v == GL_CLAMP_TO_BORDER || v == GL_MIRRORED_REPEAT;
}

inline bool isCompareFunction(GLint v) { return v >= GL_NEVER && v <= GL_ALWAYS; }

inline bool isFogMode(GLint v) { return v == GL_LINEAR || v == GL_EXP || v == GL_EXP2; }

// A spot cone: 0 to 90 degrees, or 180 for none. NaN is none of these.
inline bool isSpotCutoff(float v) { return (v >= 0 && v <= 90) || v == 180; }
inline bool isSpotExponent(float v) { return v >= 0 && v <= 128; }
inline bool isShininess(float v) { return v >= 0 && v <= 128; }

}  // namespace pelmar::gpu
