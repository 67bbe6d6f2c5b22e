// The player's frames on the headless context: the built-in loading bar and a
// loading-screen graph driven by the progress, the timeline's clips drawn
// through the frame (clip list at whole milliseconds, clip time unrounded,
// track order), the frame loop on the counter clock, and the frame loop
// allocating nothing per frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/frame.h"
#include "app/frame_loop.h"
#include "app_test_util.h"
#include "base/gl.h"
#include "graph/float_ops.h"
#include "graph/loader.h"
#include "platform/clock.h"
#include "render/show_frame.h"
#include "support/allocation_counter.h"
#include "support/gl_fixture.h"

namespace pelmar::testing {
namespace {

// A clock that moves `step` seconds each time it is read, so a frame loop on
// the counter clock advances by one step per frame. It also notes how many
// allocations had happened at each read (one read per frame).
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(double step) : step_(step) { allocationsAtRead.reserve(1 << 16); }
  double seconds() override {
    if (allocationsAtRead.size() < allocationsAtRead.capacity()) allocationsAtRead.push_back(allocationCount());
    now_ += step_;
    return now_;
  }
  void sleep(double s) override { now_ += s; }
  std::vector<uint64_t> allocationsAtRead;

 private:
  double now_ = 100.0;
  double step_;
};

class PlayerGLTest : public GLTestBase {
 protected:
  void SetUp() override {
    GLTestBase::SetUp();
    if (IsSkipped()) return;
    DemoContext::reset();
    DemoContext::instance().setScreenSize(width(), height());
  }
  void TearDown() override {
    setClock(nullptr);
    loader_.reset();
    DemoContext::reset();
  }
  void resize(int w, int h) {
    useSize(w, h);
    DemoContext::instance().setScreenSize(w, h);
  }

  // Loads decompressed show bytes (precalculated on this context).
  const Graph& load(const ShowBytes& bytes) {
    loader_ = std::make_unique<GraphLoader>();
    const bool ok = loader_->openData(bytes.bytes) && loader_->loadMain();
    EXPECT_TRUE(ok) << loader_->error();
    return loader_->graph();
  }

  // Clears framebuffer 0 to blue, draws the frame at t and reads it back.
  std::vector<uint8_t> frameAt(float t, std::vector<TimelineClip*>& clips) {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawShowFrame(t, clips);
    return readPixelsRGBA();
  }

  std::unique_ptr<GraphLoader> loader_;
};

void expectColor(const uint8_t* px, int r, int g, int b, const std::string& what) {
  EXPECT_NEAR(px[0], r, 1) << what;
  EXPECT_NEAR(px[1], g, 1) << what;
  EXPECT_NEAR(px[2], b, 1) << what;
}

// ---- progress frames -------------------------------------------------------

TEST_F(PlayerGLTest, BuiltInBarGrowsWithProgressAndFadesInItsLastFifth) {
  // 100 x 40 pixels: x = -0.8 falls on column 10, x = 0 on 50, x = 0.64 on 82;
  // y = -0.05 on row 19, y = 0.05 on row 21. Edges on pixel boundaries leave
  // no partly covered pixels.
  resize(100, 40);
  struct Case {
    float p;
    int lastColumn;  // last column inside the bar
    int grey;
  };
  for (const Case& c : {Case{0.5f, 49, 255}, Case{0.9f, 81, 128}}) {
    Graph noLoadingScreen;
    drawProgressFrame(noLoadingScreen, c.p, 100, 40);
    const std::vector<uint8_t> px = readPixelsRGBA();
    const std::string at = "p = " + std::to_string(c.p);
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x <= c.lastColumn;
      const uint8_t* middle = pixelAt(px, 100, x, 20);
      ASSERT_NEAR(middle[0], inside ? c.grey : 0, 1) << at << ", column " << x;
      EXPECT_EQ(middle[0], middle[1]);
      EXPECT_EQ(middle[0], middle[2]);
    }
    // The bar is 0.1 high: rows 19 and 20 of 40; rows beside it stay black.
    EXPECT_EQ(pixelAt(px, 100, 30, 18)[0], 0) << at;
    EXPECT_EQ(pixelAt(px, 100, 30, 21)[0], 0) << at;
    EXPECT_NEAR(pixelAt(px, 100, 30, 19)[0], c.grey, 1) << at;
  }
  expectNoGLError();
}

TEST_F(PlayerGLTest, LoadingScreenGraphRunsItsAnimationsOnTheProgress) {
  // Loading screen: a screen target whose red channel is 200 x its time.
  ShowBytes file;
  file.i32(kLoadingScreenMagic).i32(1).append(animatedScreenTarget(200)).i32(0);  // tree, no links
  file.i32(0).i32(0).i32(0).i32(0).i32(0);  // main graph: total, tree, links, timeline, settings
  const Graph& graph = load(file);
  ASSERT_NE(graph.loadingScreen, nullptr);
  GLint program = -1;
  for (float p : {0.25f, 0.5f}) {
    drawProgressFrame(graph, p, width(), height());
    std::vector<uint8_t> px = readPixelsRGBA();
    expectColor(pixelAt(px, width(), 32, 32), int(200 * p), 0, 0, "p = " + std::to_string(p));
  }
  // The frame leaves the fixed pipeline as it found it.
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  EXPECT_EQ(program, 0);
  expectNoGLError();
}

// ---- clips through the frame -------------------------------------------------

// Operators: 1 red target, 2 green target, 3 target animated by its clip time
// (red = 25 x local time) with 4 a LocalTime below it.
ShowBytes clipShow() {
  ShowBytes s;
  s.i32(0).i32(3);
  s.append(screenTarget({255, 0, 0}));
  s.append(screenTarget({0, 255, 0}));
  s.append(animatedScreenTarget(25, 1)).append(localTime());
  s.append(timelineTail({
      {{1, 0, 1}, {2, 1, 2}, {1, 1, 5}},  // the third overlaps the second: never active
      {{3, 1.5f, 20, 1, 2}},              // drawn after track 0, at (t - 1.5) / 2 + 1
  }));
  return s;
}

TEST_F(PlayerGLTest, FrameDrawsActiveClipsInTrackOrderAtTheirOwnTime) {
  const Graph& graph = load(clipShow());
  auto* local = dynamic_cast<LocalTime*>(graph.table[4]);
  ASSERT_NE(local, nullptr);
  std::vector<TimelineClip*> clips;
  struct Case {
    float t;
    int r, g, b;
    const char* why;
  };
  const Case cases[] = {
      {0.5f, 255, 0, 0, "first clip of track 0"},
      {0.9994f, 255, 0, 0, "0.9994 lists clips at 0.999"},
      {0.9996f, 0, 255, 0, "0.9996 lists clips at 1.000: the second clip, not the overlapping third"},
      {5, 69, 0, 0, "track 1 over track 0 at local time 2.75"},
      {25, 0, 0, 255, "no clip: the frame draws nothing"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> px = frameAt(c.t, clips);
    expectColor(pixelAt(px, width(), 10, 10), c.r, c.g, c.b, c.why);
  }
  // 1.4996 lists the clips of 1.500, so track 1 is active, but its time is
  // mapped from the unrounded show time.
  frameAt(1.4996f, clips);
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[1]->op, graph.table[3]);
  EXPECT_FLOAT_EQ(local->getValue(), float((double(1.4996f) - 1.5) / 2 + 1));
  EXPECT_LT(local->getValue(), 1.0f);
  EXPECT_FLOAT_EQ(DemoContext::instance().time(), 1.4996f);
  expectNoGLError();
}

// ---- the frame loop ------------------------------------------------------------

TEST_F(PlayerGLTest, FrameLoopWithoutMusicRunsOnTheCounterClockUntilTheFallbackLimit) {
  load(clipShow());
  SteppingClock clock(1.0);
  setClock(&clock);
  SampleHandOver handOver;
  EXPECT_EQ(counterClockLimit(nullptr), kFallbackTimeLimit);
  // Starting at 3 s, one second per frame: 4, 5, ... 284.
  FrameLoopResult r = runFrameLoop(*window(), nullptr, handOver, 3.0, kFallbackTimeLimit);
  EXPECT_TRUE(r.counterClock);
  EXPECT_EQ(r.frames, 281);
  EXPECT_FLOAT_EQ(r.lastTime, 284.0f);
}

TEST_F(PlayerGLTest, FrameLoopAllocatesNothingPerFrame) {
  // An empty timeline measures the loop itself; the clip show adds the clip
  // list and the clips' own drawing.
  ShowBytes empty;
  empty.i32(0).i32(0).i32(0).i32(0).i32(0);
  for (const ShowBytes& show : {empty, clipShow()}) {
    load(show);
    SteppingClock clock(0.05);
    setClock(&clock);
    SampleHandOver handOver;
    const FrameLoopResult r = runFrameLoop(*window(), nullptr, handOver, 0.0, 30.0);
    setClock(nullptr);
    ASSERT_GT(r.frames, 500);
    // Reads: one at the start, one per frame; the first frames may set up
    // GL objects and caches.
    const auto& at = clock.allocationsAtRead;
    ASSERT_GE(at.size(), 12u);
    EXPECT_EQ(at.back() - at[10], 0u) << "allocations in " << at.size() - 11 << " frames";
  }
}

}  // namespace
}  // namespace pelmar::testing
