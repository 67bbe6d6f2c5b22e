// The author's controls without a window: the transport's pause, seeks, end
// and clip loop on a hand-driven clock, and --watch's reload of an edited
// source on the headless context (a broken edit keeps the show before and
// names its line).
#include <gtest/gtest.h>

#include "app/dev_transport.h"
#include "app/frame.h"
#include "app/watch.h"
#include "app_test_util.h"
#include "base/gl.h"
#include "render/show_frame.h"
#include "support/gl_fixture.h"

namespace pelmar::testing {
namespace {

TEST(DevTransport, PauseHoldsSeeksClampTheEndPausesAndTheLoopWraps) {
  DevTransport tr(2.0, 60.0, 100.0);  // from 2 s, show ends at 60 s, clock at 100 s
  EXPECT_DOUBLE_EQ(tr.timeAt(101.5), 3.5);
  EXPECT_FALSE(tr.takeJump());
  tr.pause(101.5);
  EXPECT_DOUBLE_EQ(tr.timeAt(110.0), 3.5);  // held while paused
  tr.resume(110.0);
  EXPECT_TRUE(tr.takeJump());  // the sound restarts where the picture is
  EXPECT_DOUBLE_EQ(tr.timeAt(111.0), 4.5);

  // While playing the heard sound leads, except while a jump waits for the
  // sound to be moved.
  tr.follow(4.4, 111.0);
  EXPECT_DOUBLE_EQ(tr.timeAt(111.0), 4.4);
  tr.seek(20, 111.0);
  tr.follow(4.4, 111.0);
  EXPECT_DOUBLE_EQ(tr.timeAt(111.0), 20.0);
  EXPECT_TRUE(tr.takeJump());
  tr.seek(4.5, 111.0);
  tr.takeJump();

  // Seeks move by the step and stay inside the show, keeping the pause state.
  EXPECT_TRUE(tr.seek(tr.timeAt(111.0) - 10, 111.0));
  EXPECT_DOUBLE_EQ(tr.timeAt(111.0), 0.0);
  EXPECT_TRUE(tr.takeJump());
  EXPECT_FALSE(tr.seek(-1, 111.0));  // already at 0: nothing to follow
  tr.pause(111.0);
  tr.seek(30, 111.0);
  EXPECT_TRUE(tr.paused());
  EXPECT_DOUBLE_EQ(tr.timeAt(120.0), 30.0);
  tr.seek(1000, 120.0);
  EXPECT_DOUBLE_EQ(tr.timeAt(121.0), 60.0);

  // Playing into the end pauses there; playing again starts over.
  tr.seek(59, 121.0);
  tr.resume(121.0);
  tr.takeJump();
  EXPECT_DOUBLE_EQ(tr.timeAt(123.0), 60.0);
  EXPECT_TRUE(tr.paused());
  EXPECT_TRUE(tr.takeJump());
  tr.resume(124.0);
  EXPECT_DOUBLE_EQ(tr.timeAt(124.5), 0.5);

  // The loop: past its end the time wraps to its start by the overshoot;
  // toggling again turns it off.
  tr.toggleLoop({10, 12});
  ASSERT_TRUE(tr.loop());
  tr.seek(11.5, 125.0);
  tr.takeJump();
  EXPECT_NEAR(tr.timeAt(126.0), 10.5, 1e-9);
  EXPECT_TRUE(tr.takeJump());
  tr.toggleLoop({});
  EXPECT_FALSE(tr.loop());
  tr.toggleLoop({5, 5});  // an empty span is no loop
  EXPECT_FALSE(tr.loop());
}

TEST(DevTransport, TheLoopedClipIsTheShortestActiveOne) {
  TimelineClip longClip, shortClip;
  longClip.start = 0, longClip.end = 60;
  shortClip.start = 8, shortClip.end = 16;
  auto span = DevTransport::clipSpan({&longClip, &shortClip});
  ASSERT_TRUE(span);
  EXPECT_EQ(span->begin, 8);
  EXPECT_EQ(span->end, 16);
  EXPECT_FALSE(DevTransport::clipSpan({}));
}

class WatchGLTest : public GLTestBase {
 protected:
  void SetUp() override {
    GLTestBase::SetUp();
    if (IsSkipped()) return;
    DemoContext::reset();
    DemoContext::instance().setScreenSize(width(), height());
  }
  void TearDown() override {
    graph_.reset();
    DemoContext::reset();
  }
  // A show that clears the screen to `color` from 0 s to 10 s.
  void writeSource(const std::string& color, int generation) {
    std::ofstream(path_) << "{\"graph\": [\n"
                            "  {\"type\": \"RenderTarget\", \"id\": \"screen\",\n"
                            "   \"params\": {\"mode\": 0, \"clearColor\": \""
                         << color
                         << "\"}}\n],\n\"timeline\": [[{\"operator\": \"screen\", \"start\": 0, \"end\": 10}]]}\n";
    // Editors and file systems may keep the same modification time for quick
    // writes; the watch compares the size too, and here each write is also
    // dated apart.
    fs::last_write_time(path_, fs::file_time_type::clock::now() + std::chrono::seconds(generation));
  }
  std::vector<uint8_t> centreAt(float t) {
    std::vector<TimelineClip*> clips;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawShowFrame(t, clips);
    const std::vector<uint8_t> px = readPixelsRGBA();
    const uint8_t* c = pixelAt(px, width(), width() / 2, height() / 2);
    return {c[0], c[1], c[2]};
  }
  ScratchDir dir_;
  std::string path_ = dir_.file("show.json");
  std::unique_ptr<Graph> graph_;
};

TEST_F(WatchGLTest, AnEditedSourceIsReloadedAndABrokenOneKeepsTheShowBeforeWithItsLine) {
  writeSource("#FF0000FF", 0);
  const DisplaySettings settings;
  ShowWatch watch(path_, &settings, uint64_t(1) << 30);
  std::string error;
  ASSERT_TRUE(watch.loadFirst(graph_, nullptr, error)) << error;
  SampleHandOver handOver;
  EXPECT_EQ(centreAt(1), (std::vector<uint8_t>{255, 0, 0}));
  std::string message;
  EXPECT_EQ(watch.poll(graph_, handOver, message), ShowWatch::Poll::Unchanged);

  writeSource("#00FF00FF", 1);
  EXPECT_EQ(watch.poll(graph_, handOver, message), ShowWatch::Poll::Reloaded) << message;
  EXPECT_EQ(centreAt(2), (std::vector<uint8_t>{0, 255, 0}));
  EXPECT_EQ(watch.poll(graph_, handOver, message), ShowWatch::Poll::Unchanged);

  // A misspelt class on line 2: the error names the file and the line, and
  // the green show stays.
  std::ofstream(path_) << "{\"graph\": [\n  {\"type\": \"RenderTarjet\"}\n]}\n";
  fs::last_write_time(path_, fs::file_time_type::clock::now() + std::chrono::seconds(2));
  EXPECT_EQ(watch.poll(graph_, handOver, message), ShowWatch::Poll::Failed);
  EXPECT_NE(message.find(path_ + ":2: "), std::string::npos) << message;
  EXPECT_NE(message.find("unknown class \"RenderTarjet\""), std::string::npos) << message;
  ASSERT_TRUE(graph_);
  EXPECT_EQ(centreAt(3), (std::vector<uint8_t>{0, 255, 0}));

  // Mended, it comes back.
  writeSource("#0000FFFF", 3);
  EXPECT_EQ(watch.poll(graph_, handOver, message), ShowWatch::Poll::Reloaded) << message;
  EXPECT_EQ(centreAt(4), (std::vector<uint8_t>{0, 0, 255}));
}

}  // namespace
}  // namespace pelmar::testing
