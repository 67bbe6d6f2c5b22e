// Demo context: clip selection at millisecond resolution, clip-local time,
// clip analysis, camera registry and the loading progress value.
#include <gtest/gtest.h>

#include "graph/float_ops.h"
#include "graph_fixture.h"
#include "support/show_bytes.h"

namespace pelmar::testing {
namespace {

TimelineClip* addClip(TimelineTrack& track, Operator* op, float start, float end, float offset = 0, float scale = 1) {
  auto c = std::make_unique<TimelineClip>();
  c->op = op;
  c->start = start;
  c->end = end;
  c->offset = offset;
  c->scale = scale;
  track.push_back(std::move(c));
  return track.back().get();
}

TEST_F(GraphTest, ClipsAreActiveFromStartToEndAtMillisecondResolution) {
  Probe a, b, c;
  auto& tl = DemoContext::instance().timeline();
  tl.resize(2);
  addClip(tl[0], &a, 10, 20);
  addClip(tl[0], &b, 10, 30);  // overlaps: only the first is active
  addClip(tl[1], &c, 0, 15);
  struct Case {
    float t;
    std::vector<Operator*> active;
  } cases[] = {
      {10.0f, {&a, &c}}, {19.9994f, {&a}}, {19.9996f, {&b}}, {9.9996f, {&a, &c}}, {30.0f, {}},
  };
  for (const Case& k : cases) {
    std::vector<Operator*> got;
    for (TimelineClip* clip : DemoContext::instance().activeClips(k.t)) got.push_back(clip->op);
    EXPECT_EQ(got, k.active) << k.t;
  }
}

TEST_F(GraphTest, MapTimeGivesTheClipItsLocalTime) {
  LocalTime lt;
  TimelineTrack track;
  TimelineClip* clip = addClip(track, &lt, 10, 20, 1, 2);
  clip->analyse();
  ASSERT_EQ(clip->times->localTimes.size(), 1u);
  DemoContext::instance().setTime(14);
  clip->mapTime(14);
  EXPECT_FLOAT_EQ(lt.getValue(), 3);
}

TEST_F(GraphTest, ClipAnalysisFindsAnimationTimeSourcesAndLocalTimes) {
  Clamp root;  // animate its minimum
  ShowBytes b;
  b.u8(1).curve(0, 0, {{0, 0, 0}, {1, 1, 0}});
  b.u8(0).f32(1);
  Reader r(b.bytes.data(), b.bytes.size());
  root.load(r);
  ASSERT_FALSE(r.failed());
  LocalTime lt;
  Add mid;
  mid.addInput(&lt);
  root.addInput(&mid);
  TimelineTrack track;
  TimelineClip* clip = addClip(track, &root, 0, 1);
  clip->analyse();
  ASSERT_EQ(clip->times->timeSources.size(), 1u);
  EXPECT_EQ(clip->times->timeSources[0], DemoContext::instance().localTimeOperators()[0]);
  ASSERT_EQ(clip->times->localTimes.size(), 1u);
  EXPECT_EQ(clip->times->localTimes[0], &lt);
}

// Every LocalTime reachable from the root, once, in the order a depth-first
// walk first meets it (mapTime sets each once; each set walks all of its
// dependents, so one set per path made a lattice of shared inputs cost
// exponential time per frame).
TEST_F(GraphTest, ClipAnalysisKeepsEachLocalTimeOnceInTheOrderFirstMet) {
  LocalTime lt1, lt2, lt3;
  Add root, a, b;
  a.addInput(&lt2);
  a.addInput(&lt1);
  b.addInput(&lt2);
  b.addInput(&lt3);
  root.addInput(&a);
  root.addInput(&b);
  root.addInput(&lt1);
  TimelineTrack track;
  TimelineClip* clip = addClip(track, &root, 0, 1);
  clip->analyse();
  EXPECT_EQ(clip->times->localTimes, (std::vector<FloatOperator*>{&lt2, &lt1, &lt3}));

  // A lattice of 14 levels: 2^14 paths from the root to one LocalTime, which
  // mapTime sets once (its revision moves by one).
  LocalTime bottom;
  std::vector<std::unique_ptr<Add>> lattice;
  Operator* below[2] = {&bottom, &bottom};
  for (int level = 0; level < 14; ++level) {
    Operator* made[2];
    for (int k = 0; k < 2; ++k) {
      lattice.push_back(std::make_unique<Add>());
      lattice.back()->addInput(below[0]);
      lattice.back()->addInput(below[1]);
      made[k] = lattice.back().get();
    }
    below[0] = made[0];
    below[1] = made[1];
  }
  TimelineClip* top = addClip(track, below[0], 0, 1);
  top->analyse();
  EXPECT_EQ(top->times->localTimes, (std::vector<FloatOperator*>{&bottom}));
  const uint32_t before = bottom.revision();
  top->mapTime(0.5f);
  EXPECT_EQ(bottom.revision(), before + 1);
}

// The clips of one root share one walk and one list; the walks of a
// timeline together stop at the analyser's bound.
TEST_F(GraphTest, ClipAnalyserSharesTheListsOfOneRootAndKeepsToItsBound) {
  LocalTime lt;
  std::vector<std::unique_ptr<Add>> roots;
  for (int i = 0; i < 4; ++i) {
    roots.push_back(std::make_unique<Add>());
    for (int k = 0; k < 100; ++k) roots.back()->addInput(&lt);
  }
  TimelineTrack track;
  ClipAnalyser shared;
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(shared.analyse(*addClip(track, roots[0].get(), float(i), float(i + 1))));
  EXPECT_EQ(track.front()->times, track.back()->times);
  EXPECT_EQ(track.back()->times->localTimes, (std::vector<FloatOperator*>{&lt}));

  // A root costs one step for itself and one per link, lt one more (102):
  // three roots fit in 350 steps, the fourth does not.
  ClipAnalyser bounded(350);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(bounded.analyse(*addClip(track, roots[size_t(i)].get(), 0, 1))) << i;
  TimelineClip* last = addClip(track, roots[3].get(), 0, 1);
  EXPECT_FALSE(bounded.analyse(*last));
  EXPECT_EQ(last->times, nullptr);
}

TEST_F(GraphTest, CameraRegistryKeepsThePreviousPair) {
  auto& ctx = DemoContext::instance();
  Matrix4 viewProjection, inverse, a = kIdentity, b = kIdentity;
  ctx.cameraMatrices(42, viewProjection, inverse);
  EXPECT_EQ(std::memcmp(&viewProjection, &kIdentity, sizeof viewProjection), 0);
  a.m[12] = 1;
  b.m[12] = 2;
  ctx.setCameraMatrices(42, a, b);
  Matrix4 c = kIdentity, d = kIdentity;
  c.m[12] = 3;
  d.m[12] = 4;
  ctx.beginFrame();
  ctx.setCameraMatrices(42, c, c);
  ctx.setCameraMatrices(7, d, d);   // another camera in the same frame
  ctx.setCameraMatrices(42, d, d);  // the first one registered again
  ctx.previousCameraMatrices(42, viewProjection, inverse);
  EXPECT_FLOAT_EQ(viewProjection.m[12], 1);  // still the last frame's
  EXPECT_FLOAT_EQ(inverse.m[12], 2);
  ctx.cameraMatrices(42, viewProjection, inverse);
  EXPECT_FLOAT_EQ(viewProjection.m[12], 4);
  EXPECT_EQ(ctx.currentCameraId(), 42);
  ctx.previousCameraMatrices(7, viewProjection, inverse);
  EXPECT_FLOAT_EQ(viewProjection.m[12], 4);  // new this frame: it has not moved

  ctx.beginFrame();
  ctx.setCameraMatrices(42, c, c);
  ctx.previousCameraMatrices(42, viewProjection, inverse);
  EXPECT_FLOAT_EQ(viewProjection.m[12], 4);  // the last pair of the frame before
}

TEST(ProgressValue, ReadingFillsThirtyAndPrecalculationSeventyPercent) {
  struct Case {
    LoadProgress p;
    float expected;
  } cases[] = {
      {{100, false, false, false, 50, 0, 4}, 0.0f},     {{100, true, false, false, 50, 0, 4}, 0.15f},
      {{0, true, false, false, 50, 0, 4}, 0.0f},        {{100, true, false, true, 100, 2, 4}, 0.65f},
      {{100, true, false, true, 1000, 3, 4}, 0.99999f}, {{100, true, true, true, 100, 3, 4}, 1.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(progressValue(c.p), c.expected, 1e-6f);
}

}  // namespace
}  // namespace pelmar::testing
