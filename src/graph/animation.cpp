// AnimationOperator: curve record loading, TCB tangents, segment
// interpolation, out-of-range mappers and change-only invalidation.
#include "graph/animation.h"

#include <cmath>

#include "base/convert.h"
#include "graph/demo_context.h"
#include "graph/records.h"

namespace pelmar {

namespace {

// Splits a distance g >= 0 past the key range into whole periods of length L
// and the rest. The rest is the exact remainder, and the count is taken from
// that same remainder ((g - rest) / L is a whole number up to rounding), so
// the two always agree: a quotient g / L rounded in float can reach the next
// whole number while the remainder is still just below L, which would count
// one period too many. Times so far outside the keys that the count leaves
// the int range get a defined count.
struct Periods {
  int32_t count;
  float rest;
};
Periods splitPeriods(float g, float L) {
  const float rest = std::fmod(g, L);
  const double whole = std::nearbyint((double(g) - double(rest)) / double(L));
  return {truncToInt32(whole), rest};
}

// Common guard of the repeating mappers: with fewer than two keys, or keys
// that span no time, there is nothing to repeat and the time is kept.
bool noRange(const std::vector<CurveKey>& keys) {
  return keys.size() < 2 || !(float(keys.back().time - keys.front().time) > 0.0f);
}

float linear(const CurveKey& a, const CurveKey& b, float x) {
  float u = (x - a.time) / (b.time - a.time);
  return a.value + u * (b.value - a.value);
}

float smooth(const CurveKey& a, const CurveKey& b, float x) {
  float u = (x - a.time) / (b.time - a.time);
  float u2 = u * u;
  float u3 = u2 * u;
  return (u3 - 2 * u2 + u) * a.outTangent + (2 * u3 - 3 * u2 + 1) * a.value + (3 * u2 - 2 * u3) * b.value +
         (u3 - u2) * b.inTangent;
}

// Value of a segment under one interpolation kind; 0 for kinds other than
// linear and smooth.
float segmentValue(int kind, const CurveKey& a, const CurveKey& b, float x) {
  if (kind == 0) return linear(a, b, x);
  if (kind == 1) return smooth(a, b, x);
  return 0.0f;
}

float tangentIn(const CurveKey& p, const CurveKey& k, const CurveKey& q) {
  float T = k.tension, C = k.continuity, B = k.bias;
  float dPrev = float(k.time - p.time);
  float dNext = float(q.time - k.time);
  float ratio = float(dPrev / (dPrev + dNext));
  float aIn = 0.5f + (1 - std::fabs(C)) * (ratio - 0.5f);
  return float((1 - T) * (1 + B) * (1 - B) * ((k.value - p.value) + (q.value - k.value)) * aIn);
}

float tangentOut(const CurveKey& p, const CurveKey& k, const CurveKey& q) {
  float T = k.tension, C = k.continuity, B = k.bias;
  float dPrev = float(k.time - p.time);
  float dNext = float(q.time - k.time);
  float ratio = float(dNext / (dPrev + dNext));
  float aOut = 0.5f + (1 - std::fabs(C)) * (ratio - 0.5f);
  return float((1 - T) * ((1 + B) * (1 + C) * (k.value - p.value) + (1 - B) * (1 - C) * (q.value - k.value)) * aOut);
}

std::unique_ptr<IOutsideCurveMapper_> makeMapper(int32_t kind) {
  switch (kind) {
    case 1: return std::make_unique<CycleCurveMapper_>();
    case 2: return std::make_unique<CycleWithOffsetCurveMapper_>();
    case 3: return std::make_unique<OscillateCurveMapper_>();
    default: return std::make_unique<ConstantCurveMapper_>();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Mappers

void ConstantCurveMapper_::map(float x, const std::vector<CurveKey>&, float& mapped, float& offset) const {
  mapped = x;
  offset = 0;
}

void CycleCurveMapper_::map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const {
  offset = 0;
  mapped = x;
  if (noRange(keys)) return;
  float ts = keys.front().time, te = keys.back().time;
  float L = float(te - ts);
  if (ts > x)
    mapped = te - std::fmod(float(ts - x), L);
  else if (x > te)
    mapped = ts + std::fmod(float(x - te), L);
}

void CycleWithOffsetCurveMapper_::map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const {
  offset = 0;
  mapped = x;
  if (noRange(keys)) return;
  float ts = keys.front().time, te = keys.back().time;
  float vs = keys.front().value, ve = keys.back().value;
  float L = float(te - ts);
  if (ts > x) {
    Periods p = splitPeriods(float(ts - x), L);
    mapped = te - p.rest;
    offset = -(float(p.count) + 1.0f) * (ve - vs);
  } else if (x > te) {
    Periods p = splitPeriods(float(x - te), L);
    mapped = ts + p.rest;
    offset = (float(p.count) + 1.0f) * (ve - vs);
  }
}

void OscillateCurveMapper_::map(float x, const std::vector<CurveKey>& keys, float& mapped, float& offset) const {
  offset = 0;
  mapped = x;
  if (noRange(keys)) return;
  float ts = keys.front().time, te = keys.back().time;
  float L = float(te - ts);
  if (ts > x) {
    Periods p = splitPeriods(float(ts - x), L);
    mapped = (p.count & 1) ? te - p.rest : ts + p.rest;
  } else if (x > te) {
    Periods p = splitPeriods(float(x - te), L);
    mapped = (p.count & 1) ? ts + p.rest : te - p.rest;
  }
}

// ---------------------------------------------------------------------------
// AnimationOperator

AnimationOperator::AnimationOperator()
    : beforeMapper_(std::make_unique<ConstantCurveMapper_>()), afterMapper_(std::make_unique<ConstantCurveMapper_>()) {}

void AnimationOperator::setBeforeKind(int32_t kind) { beforeMapper_ = makeMapper(kind); }

void AnimationOperator::setAfterKind(int32_t kind) { afterMapper_ = makeMapper(kind); }

void AnimationOperator::load(Reader& reader) {
  int32_t before = 0, after = 0;
  records::readCurve(reader, before, after, keys_);
  setBeforeKind(before);
  setAfterKind(after);
  tangentsReady_ = false;
}

void AnimationOperator::deriveTangents() {
  const size_t n = keys_.size();
  if (n == 2) {
    CurveKey& k0 = keys_[0];
    CurveKey& k1 = keys_[1];
    k0.outTangent = (1 - k0.tension) * (k1.value - k0.value);
    k1.inTangent = (1 - k1.tension) * (k1.value - k0.value);
  } else if (n >= 3) {
    CurveKey& k0 = keys_[0];
    k0.outTangent = ((keys_[1].value - k0.value) * 1.5f - 0.5f * tangentIn(k0, keys_[1], keys_[2])) * (1 - k0.tension);
    for (size_t i = 1; i + 1 < n; ++i) {
      keys_[i].inTangent = tangentIn(keys_[i - 1], keys_[i], keys_[i + 1]);
      keys_[i].outTangent = tangentOut(keys_[i - 1], keys_[i], keys_[i + 1]);
    }
    CurveKey& kl = keys_[n - 1];
    const CurveKey& kp = keys_[n - 2];
    kl.inTangent = ((kl.value - kp.value) * 1.5f - 0.5f * kp.outTangent) * (1 - kl.tension);
  }
}

float AnimationOperator::evaluate(float x) {
  if (!tangentsReady_) {
    deriveTangents();
    tangentsReady_ = true;
  }
  if (keys_.empty()) return 0.0f;
  const CurveKey& first = keys_.front();
  const CurveKey& last = keys_.back();

  float mapped = x, offset = 0;
  if (first.time >= x)
    beforeMapper_->map(x, keys_, mapped, offset);
  else if (x >= last.time)
    afterMapper_->map(x, keys_, mapped, offset);

  if (first.time >= mapped) return first.value + offset;
  if (mapped >= last.time) return last.value + offset;

  size_t i = 0;
  while (i + 1 < keys_.size() && !(keys_[i].time <= mapped && mapped < keys_[i + 1].time)) ++i;
  // Keys out of order (or a NaN time) leave no enclosing segment: hold the
  // last value.
  if (i + 1 >= keys_.size()) return last.value + offset;

  CurveKey a = keys_[i];
  CurveKey b = keys_[i + 1];
  int m = a.interpolation, o = b.interpolation;
  if (m == 3) {
    a.outTangent = 0;
    m = 1;
  }
  if (o == 3) {
    b.inTangent = 0;
    o = 1;
  }
  if (m == 2) return a.value + offset;
  if (m == o) {
    if (m == 0 || m == 1) return segmentValue(m, a, b, mapped) + offset;
    return 0.0f;
  }
  float va = segmentValue(m, a, b, mapped);
  float vb = segmentValue(o, a, b, mapped);
  float u = (mapped - a.time) / (b.time - a.time);
  return u * (vb - va) + va + offset;
}

void AnimationOperator::invalidate() {
  float t;
  if (inputs.size() == 1) {
    // Only the time source is ever wired in front of a curve.
    t = static_cast<FloatOperator*>(inputs[0])->getValue();
  } else {
    t = DemoContext::instance().time();
  }
  float v = evaluate(t);
  if (v != value_) {
    value_ = v;
    Operator::invalidate();
  }
}

}  // namespace pelmar
