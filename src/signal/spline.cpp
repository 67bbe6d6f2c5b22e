// Spline operators: SplineRamp, SplineSpiral, SplineFromArray, SplineTransform.
#include "signal/spline.h"

#include <cmath>

#include "graph/array_base.h"
#include "graph/params.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// SplineRamp: the segment between the keys, held constant outside them.

Vec3& SplineRamp::evaluate(Vec3& out, float u) {
  float lo = param(kStartParam)->getValue();
  float hi = param(kEndParam)->getValue();
  Vec3 pLo = param(kStartPoint)->get();
  Vec3 pHi = param(kEndPoint)->get();
  if (lo > hi) {
    std::swap(lo, hi);
    std::swap(pLo, pHi);
  }
  if (u <= lo)
    out = pLo;
  else if (u >= hi)
    out = pHi;
  else
    out = lerp(pLo, pHi, (u - lo) / (hi - lo));
  return out;
}

// ---------------------------------------------------------------------------
// SplineSpiral

Vec3& SplineSpiral::evaluate(Vec3& out, float u) {
  out = {std::sin(u), u, std::cos(u)};
  return out;
}

// ---------------------------------------------------------------------------
// SplineFromArray: point k is (x[k], y[k], z[k]); u is the point index.

void SplineFromArray::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 3) return;
  for (Operator* in : inputs)
    if (in && in->isDirty()) pullUpdate(in);
}

Vec3& SplineFromArray::evaluate(Vec3& out, float u) {
  out = {0, 0, 0};
  if (inputs.size() != 3) return out;
  ArrayOperator* arrays[3];
  for (size_t k = 0; k < 3; ++k)
    if (!(arrays[k] = inputAs<ArrayOperator>(this, k))) return out;
  update();
  const FloatArray& xs = arrays[0]->floatArray();
  const FloatArray& ys = arrays[1]->floatArray();
  const FloatArray& zs = arrays[2]->floatArray();
  const int32_t n = std::min(xs.count, std::min(ys.count, zs.count));
  if (n <= 0) return out;
  auto point = [&](int32_t k) { return Vec3{xs.values[k], ys.values[k], zs.values[k]}; };
  // Below 0 (and NaN) clamps to the first point, from n - 1 on to the last.
  if (!(u >= 0))
    out = point(0);
  else if (u >= float(n - 1))
    out = point(n - 1);
  else {
    const int32_t i = int32_t(u);
    out = lerp(point(i), point(i + 1), u - float(i));
  }
  return out;
}

// ---------------------------------------------------------------------------
// SplineTransform: the input evaluated at scale × u + offset, then moved by
// translation · rotation · scale.

void SplineTransform::update() {
  if (!beginUpdate()) return;
  if (inputs.size() != 1) return;
  if (Operator* in = inputs[0]; in && in->isDirty()) pullUpdate(in);
  float a[4], b[4];
  param(kTranslation)->get(a);
  param(kScale)->get(b);
  const Vec3 e = param(kRotation)->get();
  matrix_ = composeTRS({a[0], a[1], a[2]}, e, {b[0], b[1], b[2]});
  parameterScale_ = b[3];
  parameterOffset_ = a[3];
}

Vec3& SplineTransform::evaluate(Vec3& out, float u) {
  out = {0, 0, 0};
  auto* in = inputs.size() == 1 ? inputAs<SplineOperator>(this, 0) : nullptr;
  if (!in) return out;
  update();
  Vec3 p;
  in->evaluate(p, parameterScale_ * u + parameterOffset_);
  out = transformPoint(matrix_, p);
  return out;
}

}  // namespace pelmar
