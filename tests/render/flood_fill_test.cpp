// The flood fill's state over stand-in images, with the clock driven by hand:
// step pacing, the reset edge, pausing, the bound by the target, a change of
// size and of the input count.
#include <memory>

#include "effect_stand_ins.h"
#include "platform/clock.h"
#include "render/effects_flood.h"
#include "render_test_support.h"

namespace pelmar::testing {
namespace {

class FloodFillGLTest : public RenderGLTest {
 protected:
  void SetUp() override {
    RenderGLTest::SetUp();
    if (IsSkipped()) return;
    setClock(&clock_);
    // The images need the context, which exists from the first SetUp on.
    target_ = std::make_unique<StandInImage>(8, 8, [](int, int) { return RGBA{100, 50, 200, 128}; });
    insertion_ = std::make_unique<StandInImage>(8, 8, [](int, int) { return RGBA{40, 0, 0, 64}; });
    property_ = std::make_unique<StandInImage>(8, 8, [](int, int) { return RGBA{0, 0, 0, 0}; });
    // A quiet simulation: the state keeps what the insertions put in. Each
    // insertion of alpha 64 adds a quarter to the concentration.
    setInt(flood, RenderFloodFill::kResetTrigger, 0);
    setFloat(flood, RenderFloodFill::kSpeed, 1);
    setFloat(flood, RenderFloodFill::kTargetInsertFactor, 1);
    setFloat(flood, RenderFloodFill::kInsertAlpha, 1);
    setVec2(flood, RenderFloodFill::kRadiusForGradient, 1, 1);
    setVec2(flood, RenderFloodFill::kStrengthFlood, 1, 1);
    setVec2(flood, RenderFloodFill::kStrengthConcentration, 1, 1);
    setVec2(flood, RenderFloodFill::kSampleRadius, 1, 1);
    setFloat(flood, RenderFloodFill::kInsertThreshold, 10);  // no target insertion
    setFloat(flood, RenderFloodFill::kPersistency, 1);
    setFloat(flood, RenderFloodFill::kExpansion, 0);
    setFloat(flood, RenderFloodFill::kColorFlow, 0);
    flood.param(RenderFloodFill::kTargetTextureFactor)->set(0, 0, 0, 0);
    flood.addInput(target_.get());
    flood.addInput(insertion_.get());
    flood.addInput(property_.get());
  }
  void TearDown() override {
    setClock(nullptr);
    RenderGLTest::TearDown();
  }
  // Advances the clock, updates, and gives the state's alpha at a pixel.
  int alphaAfter(double ms) {
    clock_.advance(ms / 1000.0);
    flood.update();
    checkGLErrors();
    return readTexture(flood.colorTexture()).at(3, 3).a;
  }

  ManualClock clock_{100.0};
  std::unique_ptr<StandInImage> target_, insertion_, property_;
  RenderFloodFill flood;
};

TEST_F(FloodFillGLTest, StepsAreMoreThan32MillisecondsApart) {
  // A fresh state is inserted with clearing, then the first step inserts again.
  EXPECT_NEAR(alphaAfter(0), 128, 2);
  EXPECT_NEAR(alphaAfter(10), 128, 2);   // 10 ms later: no step
  EXPECT_NEAR(alphaAfter(22), 128, 2);   // 32 ms after the step: still none
  EXPECT_NEAR(alphaAfter(1), 192, 2);    // 33 ms: one step
  EXPECT_NEAR(alphaAfter(500), 255, 2);  // a slow frame takes one step only
}

// Shots pace the steps by their own clock, which starts at the shot's time,
// while loading stepped by the wall clock: a clock that went back steps.
TEST_F(FloodFillGLTest, AClockThatRanBackwardsStepsAtOnceAndPacesFromThere) {
  EXPECT_NEAR(alphaAfter(0), 128, 2);
  EXPECT_NEAR(alphaAfter(-90000), 192, 2);
  EXPECT_NEAR(alphaAfter(10), 192, 2);
  EXPECT_NEAR(alphaAfter(25), 255, 2);
}

TEST_F(FloodFillGLTest, ResetClearsOncePerRisingEdge) {
  alphaAfter(0);  // 128
  setInt(flood, RenderFloodFill::kResetTrigger, 1);
  EXPECT_NEAR(alphaAfter(40), 64, 2);   // cleared, then one insertion
  EXPECT_NEAR(alphaAfter(40), 128, 2);  // still 1: no clear
  setInt(flood, RenderFloodFill::kResetTrigger, 0);
  EXPECT_NEAR(alphaAfter(40), 192, 2);
  setInt(flood, RenderFloodFill::kResetTrigger, 3);
  EXPECT_NEAR(alphaAfter(40), 64, 2);  // rising again
}

TEST_F(FloodFillGLTest, PausedBelowSpeedAThousandthAndUnchangedWithNothingToInsert) {
  alphaAfter(0);
  setFloat(flood, RenderFloodFill::kSpeed, 0.0005f);
  EXPECT_NEAR(alphaAfter(100), 128, 2);
  setFloat(flood, RenderFloodFill::kSpeed, 1);

  // A transparent insertion image and no target insertion: steps keep the state.
  const Image before = readTexture(flood.colorTexture());
  StandInImage nothing(8, 8, [](int, int) { return RGBA{0, 0, 0, 0}; });
  flood.inputs[1] = &nothing;
  for (int i = 0; i < 3; ++i) alphaAfter(40);
  const Image after = readTexture(flood.colorTexture());
  for (int y = 0; y < 8; y += 3)
    for (int x = 0; x < 8; x += 3) EXPECT_TRUE(near(after.at(x, y), before.at(x, y), 1));
  flood.inputs[1] = insertion_.get();
}

TEST_F(FloodFillGLTest, TargetFactorOneBoundsEveryChannelByTheTarget) {
  StandInImage bright(8, 8, [](int, int) { return RGBA{255, 255, 255, 255}; });
  flood.inputs[1] = &bright;
  flood.param(RenderFloodFill::kTargetTextureFactor)->set(1, 1, 1, 1);
  setFloat(flood, RenderFloodFill::kExpansion, 1);
  setFloat(flood, RenderFloodFill::kColorFlow, 1);
  for (int i = 0; i < 4; ++i) alphaAfter(40);
  const Image img = readTexture(flood.colorTexture());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(near(img.at(x, y), {100, 50, 200, 128}, 1));
  flood.inputs[1] = insertion_.get();
}

TEST_F(FloodFillGLTest, ANewTargetSizeStartsFromAFreshInsertionAndAWrongInputCountGivesTheStateBack) {
  alphaAfter(0);
  alphaAfter(40);  // 192
  StandInImage wider(16, 8, [](int, int) { return RGBA{100, 50, 200, 128}; });
  flood.inputs[0] = &wider;
  // Within 32 ms of the last step: only the cleared insertion of the new state.
  EXPECT_NEAR(alphaAfter(5), 64, 2);
  EXPECT_EQ(readTexture(flood.colorTexture()).width, 16);

  RenderTexturePool& pool = RenderTexturePool::instance();
  auto heldWide = [&] {
    int n = 0;
    for (size_t i = 0; i < pool.size(); ++i)
      n += pool.at(i)->width == 16 && pool.at(i)->height == 8 ? pool.at(i)->useCount : 0;
    return n;
  };
  EXPECT_EQ(heldWide(), 2);
  flood.inputs.pop_back();
  flood.update();
  EXPECT_EQ(flood.colorTexture(), 0u);
  EXPECT_EQ(heldWide(), 0);
  flood.inputs.push_back(property_.get());
  flood.inputs[0] = target_.get();
}

}  // namespace
}  // namespace pelmar::testing
