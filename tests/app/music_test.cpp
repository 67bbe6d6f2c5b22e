// The music side of the player: sync points on real MP3 files encoded here,
// the samples they hand over, the hand-over rules, and the frame loop on the
// counter clock with a stream that is only decoded.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/frame.h"
#include "app/frame_loop.h"
#include "app_test_util.h"
#include "graph/factory.h"
#include "graph/loader.h"
#include "graph/params.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "signal/array.h"
#include "platform/window.h"
#include "support/gl_fixture.h"

namespace pelmar::testing {
namespace {

// A dependent of the sample source that notes when it is invalidated.
struct Listener : Operator {
  TypeId typeId() const override { return 999; }
  void update() override { markClean(); }
};

// An ArrayConstant of `count` zeros with a Listener reading it.
struct Source {
  ArrayConstant array;
  Listener listener;
  explicit Source(int count) {
    array.paramAs<IntOperator>(0)->setValue(count);
    array.update();
    listener.addInput(&array);
    listener.update();
  }
  std::vector<float> values() const {
    FloatArray& a = const_cast<ArrayConstant&>(array).floatArray();
    return std::vector<float>(a.values, a.values + a.count);
  }
};

// Left + right of the `frames` frames ending at `seconds`, as the hand-over
// stores them.
std::vector<float> summedSamples(const MusicStream& music, double seconds, int frames) {
  std::vector<float> block(size_t(2 * frames));
  music.samplesAt(seconds, block.data(), frames);
  std::vector<float> out(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) out[size_t(i)] = float(double(block[2 * i + 1]) + double(block[2 * i]));
  return out;
}

class MusicTest : public ::testing::Test {
 protected:
  void SetUp() override { DemoContext::reset(); }
  void TearDown() override {
    setClock(nullptr);
    DemoContext::reset();
  }
  // Opens an MP3 of `frames` frames; skips the test without the encoder.
  void openTone(MusicStream& music, int frames, bool decodeOnly) {
    const std::string mp3 = encodeToneMp3(dir_, "tone" + std::to_string(frames), frames);
    if (mp3.empty()) GTEST_SKIP() << "the MP3 encoder 'lame' is not installed or failed";
    std::string error;
    ASSERT_TRUE(music.open(mp3, decodeOnly, error)) << error;
    ASSERT_EQ(music.length(), uint64_t(frames) * 8) << "the decoded length differs from the encoded one";
  }
  ScratchDir dir_;
};

// ---- hand-over rules ---------------------------------------------------------

TEST_F(MusicTest, HandOverWritesLeftPlusRightThenInvalidatesDependentsAndCleansTheSource) {
  Source source(4);
  SampleHandOver handOver;
  handOver.setSource(&source.array);
  EXPECT_EQ(handOver.wanted(), 4);
  const int32_t revision = source.array.revision();

  // Fewer complete frames than elements: nothing changes.
  const float three[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  handOver.deposit(three, 3);
  EXPECT_FALSE(handOver.apply());
  EXPECT_EQ(source.values(), std::vector<float>(4, 0.0f));
  EXPECT_FALSE(source.listener.isDirty());
  EXPECT_EQ(source.array.revision(), revision);

  // Enough frames (extra ones are ignored): the sum per frame, not halved.
  const float five[10] = {0.25f, 0.5f, -1, 0.75f, 1, 1, 0, -0.125f, 9, 9};
  handOver.deposit(five, 5);
  EXPECT_TRUE(handOver.apply());
  EXPECT_EQ(source.values(), (std::vector<float>{0.75f, -0.25f, 2, -0.125f}));
  EXPECT_TRUE(source.listener.isDirty()) << "dependents must see the new samples";
  EXPECT_FALSE(source.array.isDirty()) << "the source's own array is already current";
  EXPECT_GT(source.array.revision(), revision);

  // A block is applied once.
  source.listener.update();
  EXPECT_FALSE(handOver.apply());
  EXPECT_FALSE(source.listener.isDirty());
}

TEST_F(MusicTest, HandOverWithoutAnArraySourceIgnoresSamples) {
  Listener notAnArray;
  SampleHandOver handOver;
  const float block[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  for (Operator* source : {static_cast<Operator*>(nullptr), static_cast<Operator*>(&notAnArray)}) {
    handOver.setSource(source);
    EXPECT_EQ(handOver.wanted(), 0);
    handOver.deposit(block, 4);
    EXPECT_FALSE(handOver.apply());
  }
}

// A dependent whose invalidation stands for the walk through a large graph:
// it does not finish until the audio thread's deposit has returned (or gives
// up after a few seconds, when the deposit is stuck behind the walk).
struct SlowListener : Operator {
  TypeId typeId() const override { return 999; }
  void update() override { markClean(); }
  void invalidate() override {
    std::unique_lock lock(mutex);
    inWalk = true;
    changed.notify_all();
    depositDuringWalk = changed.wait_for(lock, std::chrono::seconds(5), [this] { return deposited; });
    lock.unlock();
    Operator::invalidate();
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool inWalk = false, deposited = false, depositDuringWalk = false;
};

TEST_F(MusicTest, DepositFromTheAudioThreadDoesNotWaitForTheInvalidationWalk) {
  ArrayConstant array;
  array.paramAs<IntOperator>(0)->setValue(4);
  array.update();
  SlowListener listener;
  listener.addInput(&array);
  listener.update();
  SampleHandOver handOver;
  handOver.setSource(&array);
  const float first[8] = {1, 1, 2, 2, 3, 3, 4, 4};
  const float second[8] = {5, 5, 6, 6, 7, 7, 8, 8};
  handOver.deposit(first, 4);

  std::thread audio([&] {
    {
      std::unique_lock lock(listener.mutex);
      listener.changed.wait(lock, [&] { return listener.inWalk; });
    }
    handOver.deposit(second, 4);  // while the main thread is inside the walk
    std::lock_guard lock(listener.mutex);
    listener.deposited = true;
    listener.changed.notify_all();
  });
  EXPECT_TRUE(handOver.apply());
  audio.join();
  EXPECT_TRUE(listener.depositDuringWalk) << "the deposit waited for the invalidation walk to end";
  // The walk wrote the first block; the second is pending for the next frame.
  EXPECT_EQ(array.floatArray().values[3], 8);
  EXPECT_TRUE(handOver.apply());
  EXPECT_EQ(array.floatArray().values[0], 10);
  EXPECT_EQ(array.floatArray().values[3], 16);
}

// ---- sync points -------------------------------------------------------------

TEST_F(MusicTest, SyncPointsEveryTwentyMillisecondsOverTheWholeMusic) {
  // 1.234 s gives 61.7 intervals, so 62 points; 1.0 s exactly 50.
  for (int frames : {54419, 44100}) {
    MusicStream music;
    openTone(music, frames, false);
    if (IsSkipped()) return;
    SampleHandOver handOver;
    const double seconds = music.bytesToSeconds(music.length());
    const int64_t expected = int64_t(std::ceil(50 * seconds));
    EXPECT_EQ(installSyncPoints(music, handOver), expected) << frames << " frames";
    const std::vector<uint64_t> positions = music.syncPositions();
    ASSERT_EQ(int64_t(positions.size()), expected);
    // Each one 20 ms (882 frames) after the one before, the first at 20 ms.
    for (size_t k = 0; k < positions.size(); ++k) ASSERT_EQ(positions[k], (k + 1) * 882 * 8) << "point " << k;
  }
  MusicStream none;  // no music: length 0, no points
  SampleHandOver handOver;
  EXPECT_EQ(installSyncPoints(none, handOver), 0);
  EXPECT_TRUE(none.syncPositions().empty());
}

// A 284 s show has 14,200 points; the far ones are where a position taken as
// a rounded product fell on the one before it.
TEST_F(MusicTest, SyncPointsOfALongShowLieExactlyOneStepApart) {
  const std::vector<uint64_t> positions = syncPointPositions(284.0);
  ASSERT_EQ(positions.size(), 14200u);
  for (size_t i : {size_t(0), size_t(8882), size_t(8883), size_t(14199)})
    EXPECT_EQ(positions[i], (i + 1) * 882 * 8) << "point " << i;
  for (size_t i = 1; i < positions.size(); ++i) ASSERT_EQ(positions[i] - positions[i - 1], 882u * 8) << "point " << i;
  EXPECT_EQ(syncPointPositions(1.234).size(), 62u);
  EXPECT_TRUE(syncPointPositions(0.0).empty());
}

TEST_F(MusicTest, SyncPointsHandTheSamplesEndingAtTheirOwnPositionToTheSource) {
  MusicStream music;
  openTone(music, 54419, false);
  if (IsSkipped()) return;
  ManualClock manual;
  setClock(&manual);
  Source source(256);
  SampleHandOver handOver;
  handOver.setSource(&source.array);
  installSyncPoints(music, handOver);

  // Stand in for the device, 500 frames per callback. Whichever device buffer
  // carries a point, its block ends at the point itself (882 k frames), not
  // at the buffer's start: every point hands over a block of its own.
  std::vector<float> out(1000);
  int applied = 0;
  for (uint64_t start = 0; start < 54419; start += 500) {
    const std::vector<float> before = source.values();
    music.render(out.data(), 500);
    const uint64_t point = (start + 500) / 882 * 882;  // the last point in this buffer
    const bool passed = point > start;
    EXPECT_EQ(handOver.apply(), passed) << "buffer at frame " << start;
    if (passed) {
      ++applied;
      EXPECT_EQ(source.values(), summedSamples(music, double(point) / 44100, 256)) << "buffer at frame " << start;
      EXPECT_NE(source.values(), before) << "buffer at frame " << start;
    } else {
      EXPECT_EQ(source.values(), before);
    }
  }
  EXPECT_EQ(applied, 61);  // the 62nd point lies past the end
}

TEST_F(MusicTest, SyncPointsLeaveTheSourceAloneWhileFewerFramesThanItWantsPrecedeThem) {
  MusicStream music;
  openTone(music, 44100, false);
  if (IsSkipped()) return;
  ManualClock manual;
  setClock(&manual);
  Source source(2048);  // more than the 882 frames before the first point
  SampleHandOver handOver;
  handOver.setSource(&source.array);
  installSyncPoints(music, handOver);
  std::vector<float> out(2 * 1000);
  music.render(out.data(), 1000);  // passes the point at 882
  EXPECT_FALSE(handOver.apply());
  music.render(out.data(), 1000);  // passes the point at 1764
  EXPECT_FALSE(handOver.apply());
  EXPECT_EQ(source.values(), std::vector<float>(2048, 0.0f));
  EXPECT_FALSE(source.listener.isDirty());
  music.render(out.data(), 1000);  // passes 2646: now enough
  EXPECT_TRUE(handOver.apply());
  EXPECT_EQ(source.values(), summedSamples(music, 2646.0 / 44100, 2048));
}

// A device stand-in takes buffers of 1024 or 512 frames at their pace from
// clock time 10 s on; the frame loop's clock draws a frame every 1/60 s. The
// device takes each buffer before it is heard, and with an offset of 100 ms
// later still. In every frame the show time is the heard position (offset
// included) and never runs backwards, from the very first frame (held at 0
// until the first sound is heard), and the source holds the block of the
// newest sync point that position has reached: never a block the device has
// taken but nobody has heard yet.
TEST_F(MusicTest, SyncBlocksReachTheSourceWhenHeardAndShowTimeNeverRunsBackwards) {
  MusicStream music;  // for the expected samples
  openTone(music, 54419, false);
  if (IsSkipped()) return;
  const std::string mp3 = encodeToneMp3(dir_, "tone54419", 54419);
  constexpr int kWanted = 256;
  for (int buffer : {1024, 512})
    for (double offsetMs : {0.0, 100.0}) {
      SCOPED_TRACE(::testing::Message() << "buffer " << buffer << ", offset " << offsetMs << " ms");
      ManualClock manual(10.0);
      setClock(&manual);
      MusicStream syncs;  // this round's stream, with its own sync points
      std::string error;
      ASSERT_TRUE(syncs.open(mp3, false, error)) << error;
      Source source(kWanted);
      SampleHandOver handOver;
      handOver.setSource(&source.array);
      installSyncPoints(syncs, handOver);
      syncs.setAudioOffsetMs(offsetMs);
      FrameClock frames(&syncs, handOver);
      frames.runHeard();

      std::vector<float> out(size_t(2 * buffer));
      double nextBuffer = 10.0 + 0.004, nextFrame = 10.0;
      float last = -1;
      int applied = 0;
      while (nextFrame < 11.0) {
        if (nextBuffer <= nextFrame) {
          manual.set(nextBuffer);
          syncs.render(out.data(), buffer);
          nextBuffer += double(buffer) / 44100;
          continue;
        }
        manual.set(nextFrame);
        nextFrame += 1.0 / 60;
        const float t = frames.next();
        const uint64_t heard = syncs.position() / MusicStream::kBytesPerFrame;
        ASSERT_GE(t, last) << "at clock " << manual.seconds();
        last = t;
        EXPECT_FLOAT_EQ(t, float(double(heard) / 44100));
        // The newest point heard (882 k frames), when it has a whole block.
        const uint64_t point = heard / 882 * 882;
        if (point >= uint64_t(kWanted)) {
          ++applied;
          ASSERT_EQ(source.values(), summedSamples(music, double(point) / 44100, kWanted))
              << "at clock " << manual.seconds() << ", heard frame " << heard;
        } else {
          ASSERT_EQ(source.values(), std::vector<float>(kWanted, 0.0f)) << "a block applied before it was heard";
        }
      }
      EXPECT_GT(applied, 40);
      EXPECT_GT(last, 0.8f);
      setClock(nullptr);
    }
}

// On the counter clock, near t = 0 fewer frames than the source wants precede
// t: the source keeps its values (as a sync point leaves it alone), and takes
// the block once enough music lies before t.
TEST_F(MusicTest, CounterClockFeedKeepsTheSourceWhileFewerFramesThanItWantsPrecedeT) {
  MusicStream music;
  openTone(music, 44100, true);
  if (IsSkipped()) return;
  Source source(2048);  // 46 ms of music
  std::vector<float> kept(2048, 0.5f);
  std::copy(kept.begin(), kept.end(), source.array.floatArray().values);
  SampleHandOver handOver;
  handOver.setSource(&source.array);
  CounterClockFeed feed(&music, handOver);
  for (float t : {0.0f, 0.021f, 0.041f}) {
    feed.at(t);
    EXPECT_EQ(source.values(), kept) << "at " << t;
    EXPECT_FALSE(source.listener.isDirty());
  }
  feed.at(0.061f);
  EXPECT_EQ(source.values(), summedSamples(music, 0.061, 2048));
}

// ---- counter clock -------------------------------------------------------------

// Moves `step` seconds each time it is read.
class SteppingClock final : public Clock {
 public:
  explicit SteppingClock(double step) : step_(step) {}
  double seconds() override { return now_ += step_; }
  void sleep(double s) override { now_ += s; }

 private:
  double now_ = 0;
  double step_;
};

class MusicGLTest : public GLTestBase {
 protected:
  void TearDown() override {
    setClock(nullptr);
    DemoContext::reset();
  }
};

TEST_F(MusicGLTest, DecodedOnlyMusicPlaysOnTheCounterClockUntilItsEndWithItsSamplesHandedOver) {
  ScratchDir dir;
  const std::string mp3 = encodeToneMp3(dir, "tone", 54419);
  if (mp3.empty()) GTEST_SKIP() << "the MP3 encoder 'lame' is not installed or failed";
  MusicStream music;
  std::string error;
  ASSERT_TRUE(music.open(mp3, true, error)) << error;
  DemoContext::reset();
  Source source(128);
  SampleHandOver handOver;
  handOver.setSource(&source.array);
  installSyncPoints(music, handOver);  // never fire on a stream that is only decoded

  SteppingClock clock(0.05);
  setClock(&clock);
  const FrameLoopResult r = runFrameLoop(*window(), &music, handOver, 0.0, counterClockLimit(&music));
  setClock(nullptr);
  EXPECT_TRUE(r.counterClock);
  EXPECT_EQ(r.frames, 24);  // 0.05 ... 1.2 s; 1.25 s is past the 1.234 s of music
  EXPECT_NEAR(r.lastTime, 1.2f, 1e-5);
  EXPECT_EQ(source.values(), summedSamples(music, double(r.lastTime), 128));
}

// The steady clock plus an offset the test can move forward at once.
class JumpingClock final : public Clock {
 public:
  double seconds() override { return real_.seconds() + offset_.load(); }
  void sleep(double s) override { real_.sleep(s); }
  void jump(double s) { offset_.store(offset_.load() + s); }

 private:
  SteadyClock real_;
  std::atomic<double> offset_{0.0};
};

// Draws into the test context and notes the show time of every frame. Once a
// frame at or after `removeAt` was shown, its event pump reports the output
// device removed, as SDL does when a sound card is unplugged, and the clock
// jumps ahead 10 s (a long stall while the device went away).
class DeviceLossWindow final : public GLWindow {
 public:
  DeviceLossWindow(GLWindow& real, JumpingClock& clock, float removeAt)
      : real_(real), clock_(clock), removeAt_(removeAt) {}
  void pumpMessages() override {
    if (removed_ || times.empty() || times.back() < removeAt_) return;
    removed_ = true;
    clock_.jump(10.0);
    SDL_Event e{};
    e.type = SDL_AUDIODEVICEREMOVED;
    e.adevice.which = MusicStream::outputDeviceId();
    SDL_PushEvent(&e);
  }
  void swapBuffers() override {
    times.push_back(DemoContext::instance().time());
    real_.swapBuffers();
  }
  void close() override {}
  int width() override { return real_.width(); }
  int height() override { return real_.height(); }
  bool headless() override { return true; }
  void* (*procAddress())(const char*) override { return real_.procAddress(); }
  int samples() override { return real_.samples(); }
  std::vector<float> times;

 private:
  GLWindow& real_;
  JumpingClock& clock_;
  float removeAt_;
  bool removed_ = false;
};

TEST_F(MusicGLTest, OutputDeviceRemovedDuringPlaybackLeavesTheShowOnTheCounterClockFromTheSameTime) {
  ScratchDir dir;
  const std::string mp3 = encodeToneMp3(dir, "tone", 54419);  // 1.234 s
  if (mp3.empty()) GTEST_SKIP() << "the MP3 encoder 'lame' is not installed or failed";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  struct CloseAudio {
    ~CloseAudio() {
      MusicStream::closeAudio();
      unsetenv("SDL_AUDIODRIVER");
    }
  } closeAudio;
  std::string detail;
  ASSERT_EQ(MusicStream::initAudio(&detail), AudioInit::Ok) << detail;
  MusicStream music;
  std::string error;
  ASSERT_TRUE(music.open(mp3, false, error)) << error;
  DemoContext::reset();
  Source source(128);
  SampleHandOver handOver;
  handOver.setSource(&source.array);
  installSyncPoints(music, handOver);

  JumpingClock clock;
  setClock(&clock);
  DeviceLossWindow w(*window(), clock, 0.4f);
  const FrameLoopResult r = runFrameLoop(w, &music, handOver, 0.0, counterClockLimit(&music));
  setClock(nullptr);

  ASSERT_GE(r.outputLostAt, 0.4) << "the removal was not noticed";
  EXPECT_LT(r.outputLostAt, 1.234);  // noticed before the music's end
  // The show went on to the music's end, on the counter clock, with the
  // music's samples still handed over.
  EXPECT_TRUE(r.counterClock);
  EXPECT_GT(r.lastTime, 1.234f - 0.15f);
  EXPECT_LE(r.lastTime, 1.234f);
  // The last block handed over is the one of the first frame in the last
  // 20 ms step.
  const float lastStep = std::floor(r.lastTime / kSyncInterval);
  float fed = r.lastTime;
  for (float t : w.times)
    if (std::floor(t / kSyncInterval) == lastStep) {
      fed = t;
      break;
    }
  EXPECT_EQ(source.values(), summedSamples(music, double(fed), 128));
  // Once the music was heard, no frame went back in time, and the clock's
  // jump did not carry the show forward: the frame after the removal
  // continues from the time reached. (The very first frames, on the counter
  // clock until the music is heard, may lead it by the device's latency.)
  ASSERT_GE(w.times.size(), 3u);
  for (size_t i = 1; i < w.times.size(); ++i) {
    if (w.times[i - 1] < 0.1f) continue;
    EXPECT_GE(w.times[i], w.times[i - 1]) << "frame " << i;
    // Far below the 10 s jump; a loaded machine may space frames a few
    // hundred milliseconds apart.
    EXPECT_LT(w.times[i] - w.times[i - 1], 2.0f)
        << "frame " << i << " of " << w.times.size() << " after " << w.times[i - 1] << " lost at " << r.outputLostAt;
  }
}

}  // namespace
}  // namespace pelmar::testing
