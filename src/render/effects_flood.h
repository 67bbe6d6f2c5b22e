// RenderFloodFill: a cellular simulation of colour spreading over an image.
// A state image (colour, concentration in alpha) is fed from an insertion
// image, advected along the slopes of a property map and of its own
// concentration, diffused, and bounded by a target image; one shader pass per
// step between two textures that swap. Steps are paced by the wall clock
// (clock(), which tests and frame capture replace): more than 32 ms apart.
#pragma once
#include "render/effects_common.h"

namespace pelmar {

class RenderFloodFill : public RenderOperator {
  PELMAR_OPERATOR(RenderFloodFill)
 public:
  static constexpr auto kResetTrigger = paramKey<kParams_RenderFloodFill, "resetTrigger">();
  static constexpr auto kSpeed = paramKey<kParams_RenderFloodFill, "speed">();
  static constexpr auto kInsertThreshold = paramKey<kParams_RenderFloodFill, "insertThreshold">();
  static constexpr auto kTargetInsertFactor = paramKey<kParams_RenderFloodFill, "targetInsertFactor">();
  static constexpr auto kInsertAlpha = paramKey<kParams_RenderFloodFill, "insertAlpha">();
  static constexpr auto kRadiusForGradient = paramKey<kParams_RenderFloodFill, "radiusForGradient">();
  static constexpr auto kStrengthFlood = paramKey<kParams_RenderFloodFill, "strengthFlood">();
  static constexpr auto kStrengthConcentration = paramKey<kParams_RenderFloodFill, "strengthConcentration">();
  static constexpr auto kSampleRadius = paramKey<kParams_RenderFloodFill, "sampleRadius">();
  static constexpr auto kPersistency = paramKey<kParams_RenderFloodFill, "persistency">();
  static constexpr auto kExpansion = paramKey<kParams_RenderFloodFill, "expansion">();
  static constexpr auto kColorFlow = paramKey<kParams_RenderFloodFill, "colorFlow">();
  static constexpr auto kTargetTextureFactor = paramKey<kParams_RenderFloodFill, "targetTextureFactor">();
  // Steps need more than this many milliseconds between them.
  static constexpr int kStepMilliseconds = 32;

  RenderFloodFill() { initParams(kParams); }
  // The output points into the pair, which gives its textures back itself.
  ~RenderFloodFill() override { texture_ = nullptr; }

  // Inputs: 0 the target image (its size is the state's), 1 the insertion
  // image, 2 the property map (alpha only). With another input count the
  // state goes back to the pool; below speed 0.001 nothing happens.
  void update() override;

 private:
  void insert(RenderOperator& insertion, bool clear);
  void step(RenderOperator& target, RenderOperator& insertion, RenderOperator& property);

  PingPongPair states_;
  int32_t lastResetValue_ = 0;
  double lastStepSeconds_ = 0;
  bool stepped_ = false;  // no step yet: the first one runs at once
};

}  // namespace pelmar
