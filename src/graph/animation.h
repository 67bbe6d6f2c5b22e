// AnimationOperator: a keyframe curve that turns its time input into a value.
//
// Keys mix linear, smooth (Hermite with TCB tangents), step and flat-tangent
// interpolation; the four out-of-range mappers hold, cycle, cycle with a value
// offset, or oscillate. The curve is evaluated eagerly when its time changes,
// and downstream operators are invalidated only when the value really moved.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "graph/params.h"

namespace pelmar {

struct CurveKey {
  float time = 0;
  float value = 0;
  float tension = 0;
  float continuity = 0;
  float bias = 0;
  float inTangent = 0;
  float outTangent = 0;
  uint8_t flag = 0;
  uint8_t interpolation = 0;  // 0 linear, 1 smooth, 2 step, 3 smooth with a flat tangent
};

class IOutsideCurveMapper_ {
 public:
  virtual ~IOutsideCurveMapper_() = default;
  // Maps a time outside the key range into it, with a value offset to add.
  virtual void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const = 0;
};

class ConstantCurveMapper_ : public IOutsideCurveMapper_ {
 public:
  void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};
class CycleCurveMapper_ : public IOutsideCurveMapper_ {
 public:
  void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};
class CycleWithOffsetCurveMapper_ : public IOutsideCurveMapper_ {
 public:
  void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};
class OscillateCurveMapper_ : public IOutsideCurveMapper_ {
 public:
  void map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const override;
};

class AnimationOperator : public FloatOperator {
 public:
  static constexpr TypeId kTypeId = TypeIds::AnimationOperator;
  TypeId typeId() const override { return kTypeId; }

  AnimationOperator();

  void update() override { markClean(); }
  void invalidate() override;
  // The animation record (graph/records.h): before kind, after kind, key
  // count, 22-byte keys; a count the data cannot back is a load error.
  void load(Reader& reader) override;
  void resolveLinks(LinkTable&) override {}

  // The curve's value at time x (derives the tangents on first use). A curve
  // without keys yields 0.
  float evaluate(float x);

  // Selects a mapper by kind; kinds outside 0..3 hold like kind 0.
  void setBeforeKind(int32_t kind);
  void setAfterKind(int32_t kind);
  std::vector<CurveKey>& keys() { return keys_; }

 private:
  void deriveTangents();

  std::unique_ptr<IOutsideCurveMapper_> beforeMapper_;
  std::unique_ptr<IOutsideCurveMapper_> afterMapper_;
  std::vector<CurveKey> keys_;
  bool tangentsReady_ = false;
};

}  // namespace pelmar
