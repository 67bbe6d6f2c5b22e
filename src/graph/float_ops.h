// The float, time and math operators: time sources, arithmetic, noise, a PID
// controller, the sum over an array range, seconds since a date, and the
// adapters that expose two or three floats as a vector parameter's components.
#pragma once
#include <memory>

#include "graph/array_base.h"
#include "graph/params.h"

namespace pelmar {

// Fed the show time by the demo context every frame.
class GlobalTime : public FloatOperator {
  PELMAR_OPERATOR(GlobalTime)
 public:
  GlobalTime();
  ~GlobalTime() override;
  void load(Reader&) override {}
  void resolveLinks(LinkTable&) override {}
};

// Fed the show time every frame, and the clip-local time by an active clip.
class LocalTime : public FloatOperator {
  PELMAR_OPERATOR(LocalTime)
 public:
  LocalTime();
  ~LocalTime() override;
  void load(Reader&) override {}
  void resolveLinks(LinkTable&) override {}
};

// Common base of the arithmetic classes: parameters only, no own record.
class MathOperator : public FloatOperator {
 public:
  void load(Reader& reader) override { loadParamsOnly(reader); }
  void resolveLinks(LinkTable& table) override { resolveParamsOnly(table); }
};

class SwitchFloat : public FloatOperator {
  PELMAR_OPERATOR(SwitchFloat)
 public:
  SwitchFloat() { initParams(kParams); }
  void load(Reader& reader) override { loadParamsOnly(reader); }
  void resolveLinks(LinkTable& table) override { resolveParamsOnly(table); }
  void update() override;

 private:
  static constexpr auto kSelector = paramKey<kParams_SwitchFloat, "selector">();
};

class Add : public MathOperator {
  PELMAR_OPERATOR(Add)
 public:
  void update() override;
};

class Sub : public MathOperator {
  PELMAR_OPERATOR(Sub)
 public:
  void update() override;
};

class Multiply : public MathOperator {
  PELMAR_OPERATOR(Multiply)
 public:
  void update() override;
};

class Div : public MathOperator {
  PELMAR_OPERATOR(Div)
 public:
  void update() override;
};

class Clamp : public MathOperator {
  PELMAR_OPERATOR(Clamp)
 public:
  Clamp() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kMinimum = paramKey<kParams_Clamp, "minimum">();
  static constexpr auto kMaximum = paramKey<kParams_Clamp, "maximum">();
};

class Threshold : public MathOperator {
  PELMAR_OPERATOR(Threshold)
 public:
  Threshold() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kThreshold = paramKey<kParams_Threshold, "threshold">();
};

class Noise : public MathOperator {
  PELMAR_OPERATOR(Noise)
 public:
  Noise() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kRange = paramKey<kParams_Noise, "range">();
  static constexpr auto kSeed = paramKey<kParams_Noise, "seed">();
};

// Octaves beyond this add nothing a float can hold (the frequency doubles per
// octave), so larger counts are treated as this many instead of looping for
// billions of steps.
inline constexpr int32_t kMaxNoiseOctaves = 64;

class PerlinNoise1D : public MathOperator {
  PELMAR_OPERATOR(PerlinNoise1D)
 public:
  PerlinNoise1D() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kPersistence = paramKey<kParams_PerlinNoise1D, "persistence">();
  static constexpr auto kOctaves = paramKey<kParams_PerlinNoise1D, "octaves">();
  static constexpr auto kSeed = paramKey<kParams_PerlinNoise1D, "seed">();
  static constexpr auto kFrequency = paramKey<kParams_PerlinNoise1D, "frequency">();
  static constexpr auto kLow = paramKey<kParams_PerlinNoise1D, "low">();
  static constexpr auto kHigh = paramKey<kParams_PerlinNoise1D, "high">();
};

class Pid : public MathOperator {
  PELMAR_OPERATOR(Pid)
 public:
  Pid() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kGainP = paramKey<kParams_Pid, "kP">();
  static constexpr auto kGainI = paramKey<kParams_Pid, "kI">();
  static constexpr auto kGainD = paramKey<kParams_Pid, "kD">();
  float previousIn1_ = 0;
  float e1_ = 0;
  float e2_ = 0;
};

class Sum : public MathOperator {
  PELMAR_OPERATOR(Sum)
 public:
  Sum() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kRange = paramKey<kParams_Sum, "range">();
};

class SystemTime : public MathOperator {
  PELMAR_OPERATOR(SystemTime)
 public:
  SystemTime() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kYear = paramKey<kParams_SystemTime, "year">();
  static constexpr auto kMonth = paramKey<kParams_SystemTime, "month">();
  static constexpr auto kDay = paramKey<kParams_SystemTime, "day">();
};

// Exposes input k (k = 0, 1) as the float component k, which a 2-component
// parameter links to.
class Float2Adapter : public Operator {
  PELMAR_OPERATOR(Float2Adapter)
 public:
  // One output: reads its owner's input k without caching.
  class FloatAdapter : public FloatOperator {
   public:
    FloatAdapter(Operator* owner, int index) : owner_(owner), index_(index) {}
    float getValue() override { return floatInput(owner_, size_t(index_)); }
    void load(Reader&) override {}
    void resolveLinks(LinkTable&) override {}

   private:
    Operator* owner_;
    int index_;
  };

  Float2Adapter();
  void update() override;
  void invalidate() override;
  void load(Reader&) override {}
  void resolveLinks(LinkTable&) override {}
  FloatOperator* component(int k) { return components_[k].get(); }

 private:
  std::unique_ptr<FloatAdapter> components_[2];
};

// Exposes inputs 0..2 as the components a 3-component parameter links to.
class Float3Adapter : public Operator {
  PELMAR_OPERATOR(Float3Adapter)
 public:
  using FloatAdapter = Float2Adapter::FloatAdapter;

  Float3Adapter();
  void update() override;
  void invalidate() override;
  void load(Reader&) override {}
  void resolveLinks(LinkTable&) override {}
  FloatOperator* component(int k) { return components_[k].get(); }

 private:
  std::unique_ptr<FloatAdapter> components_[3];
};

}  // namespace pelmar
