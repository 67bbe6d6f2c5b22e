// Array operators: lists of floats that other operators read.
//
//   ArrayConstant    - count copies of one value
//   ArrayFFT         - magnitude spectrum of an input array (the music samples)
//   ArrayFIFO        - history of a float input, shifted or written as a ring
//   ArrayFromSpline  - one component of evenly spaced spline samples
//
// The base, ArrayOperator (graph/array_base.h), holds the list. Any of these
// can be the sample source: the audio hand-over overwrites its list through
// floatArray(), then calls invalidate() and markClean().
#pragma once
#include <cstdint>

#include "graph/array_base.h"
#include "signal/signal_params.h"

namespace pelmar {

// No array operator makes a list longer than this (16 M floats, 64 MB); a
// count above it is treated like a negative count: an empty list.
inline constexpr int32_t kMaxArrayCount = int32_t(1) << 24;

// ArrayFFT transforms at most this many samples (1.5 s of music at 44.1 kHz;
// the transform then costs a few milliseconds and 0.5 MB of work buffer). A
// longer input keeps the previous spectrum, as a length that is not a power
// of two does: a frame is not spent on a spectrum of millions of samples.
inline constexpr int32_t kMaxFFTSize = int32_t(1) << 16;

class ArrayConstant : public ArrayOperator {
  PELMAR_OPERATOR(ArrayConstant)
 public:
  ArrayConstant() { initParams(kParams); }
  void adaptSize() override {}
  void update() override;

 private:
  static constexpr auto kCount = paramKey<kParams_ArrayConstant, "count">();
  static constexpr auto kValue = paramKey<kParams_ArrayConstant, "value">();
};

class ArrayFFT : public ArrayOperator {
  PELMAR_OPERATOR(ArrayFFT)
 public:
  void adaptSize() override {}
  void update() override;
  uint64_t heldBytes() const override { return ArrayOperator::heldBytes() + uint64_t(window_.count) * sizeof(float); }

 private:
  FloatArray window_;  // sin^2 window for the last input length
};

class ArrayFIFO : public ArrayOperator {
  PELMAR_OPERATOR(ArrayFIFO)
 public:
  ArrayFIFO() { initParams(kParams); }
  void adaptSize() override {}
  void update() override;

 private:
  static constexpr auto kCount = paramKey<kParams_ArrayFIFO, "count">();
  static constexpr auto kMode = paramKey<kParams_ArrayFIFO, "mode">();
};

class ArrayFromSpline : public ArrayOperator {
  PELMAR_OPERATOR(ArrayFromSpline)
 public:
  ArrayFromSpline() { initParams(kParams); }
  void adaptSize() override {}
  void update() override;

 private:
  static constexpr auto kComponent = paramKey<kParams_ArrayFromSpline, "component">();
  static constexpr auto kStart = paramKey<kParams_ArrayFromSpline, "start">();
  static constexpr auto kLength = paramKey<kParams_ArrayFromSpline, "length">();
  static constexpr auto kCount = paramKey<kParams_ArrayFromSpline, "count">();
};

// The write counter shared by every ring-mode ArrayFIFO (tests reset it).
uint32_t& fifoCounter();

}  // namespace pelmar
