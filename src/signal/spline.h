// Spline operators: curves given as functions of a float parameter u.
//
//   SplineOperator   - base: evaluate(out, u) writes the position for u
//   SplineRamp       - straight segment between two (u, point) keys, clamped
//   SplineSpiral     - unit helix around Y: (sin u, u, cos u)
//   SplineFromArray  - polyline through three float arrays (x, y, z), u = index
//   SplineTransform  - another spline re-parameterised and transformed
//
// Consumers only call evaluate; classes that cache anything bring themselves
// up to date inside evaluate, so a consumer never needs to update a spline.
#pragma once
#include "base/math.h"
#include "graph/operator.h"
#include "signal/signal_params.h"

namespace pelmar {

class SplineOperator : public Operator {
 public:
  // Writes the position for parameter u into `out` and returns it.
  virtual Vec3& evaluate(Vec3& out, float u) = 0;
  // Convenience for callers that want the position by value.
  Vec3 pointAt(float u) {
    Vec3 p;
    return evaluate(p, u);
  }
};

class SplineRamp : public SplineOperator {
  PELMAR_OPERATOR(SplineRamp)
 public:
  SplineRamp() { initParams(kParams); }
  Vec3& evaluate(Vec3& out, float u) override;

 private:
  static constexpr auto kStartParam = paramKey<kParams_SplineRamp, "startParam">();
  static constexpr auto kStartPoint = paramKey<kParams_SplineRamp, "startPoint">();
  static constexpr auto kEndParam = paramKey<kParams_SplineRamp, "endParam">();
  static constexpr auto kEndPoint = paramKey<kParams_SplineRamp, "endPoint">();
};

class SplineSpiral : public SplineOperator {
  PELMAR_OPERATOR(SplineSpiral)
 public:
  Vec3& evaluate(Vec3& out, float u) override;
};

class SplineFromArray : public SplineOperator {
  PELMAR_OPERATOR(SplineFromArray)
 public:
  void update() override;
  Vec3& evaluate(Vec3& out, float u) override;
};

class SplineTransform : public SplineOperator {
  PELMAR_OPERATOR(SplineTransform)
 public:
  SplineTransform() { initParams(kParams); }
  void update() override;
  Vec3& evaluate(Vec3& out, float u) override;

 private:
  static constexpr auto kTranslation = paramKey<kParams_SplineTransform, "translation">();
  static constexpr auto kRotation = paramKey<kParams_SplineTransform, "rotation">();
  static constexpr auto kScale = paramKey<kParams_SplineTransform, "scale">();
  Matrix4 matrix_ = kIdentity;
  float parameterScale_ = 1;
  float parameterOffset_ = 0;
};

}  // namespace pelmar
