// Sync points and the frame loop.
#include "app/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/thread_fault.h"
#include "platform/window.h"
#include "render/show_frame.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// Sync points

std::vector<uint64_t> syncPointPositions(double seconds) {
  const uint64_t step = MusicStream::secondsToBytes(double(kSyncInterval));
  const double n = seconds * 50.0;
  std::vector<uint64_t> positions;
  if (step == 0) return positions;
  // Point i lies exactly (i + 1) steps into the music: the next multiple of
  // the step after i x 20 ms, counted in whole steps so that no product is
  // rounded (taken in float, from i = 8883 on some points fell on the one
  // before them and their hand-overs were lost).
  for (int64_t i = 0; double(i) < n; ++i) positions.push_back(uint64_t(i + 1) * step);
  return positions;
}

int64_t installSyncPoints(MusicStream& music, SampleHandOver& handOver) {
  // One scratch block shared by every sync point; only the audio thread,
  // which calls them one after another, touches it.
  auto scratch = std::make_shared<std::vector<float>>(size_t(2 * std::max(handOver.wanted(), 0)));
  MusicStream* stream = &music;
  SampleHandOver* target = &handOver;
  const std::vector<uint64_t> positions = syncPointPositions(music.bytesToSeconds(music.length()));
  for (uint64_t position : positions) {
    // The block of a point is the newest music up to its own position, read
    // from the decoded music: whenever the device gets to the point, the
    // source sees the samples of that moment, and no two points hand over
    // the same block.
    // The block waits in the hand-over until the heard position reaches
    // the point: the device takes its buffer before it is heard.
    const uint64_t endFrame = position / MusicStream::kBytesPerFrame;
    music.setSync(position, [stream, target, scratch, endFrame, position] {
      const int want = target->wanted();
      if (want <= 0) return;
      if (scratch->size() < size_t(2 * want)) scratch->resize(size_t(2 * want));
      if (stream->framesEndingAt(endFrame, scratch->data(), want)) target->deposit(scratch->data(), want, position);
    });
  }
  return int64_t(positions.size());
}

double counterClockLimit(const MusicStream* music) {
  if (music && music->isOpen()) return music->bytesToSeconds(music->length());
  return kFallbackTimeLimit;
}

// ---------------------------------------------------------------------------
// Frame loop

CounterClockFeed::CounterClockFeed(const MusicStream* music, SampleHandOver& handOver)
    : music_(music), handOver_(handOver) {}

void CounterClockFeed::at(float t) {
  if (!music_) return;
  const int64_t step = int64_t(std::floor(double(t) / double(kSyncInterval)));
  if (step == lastStep_) return;
  lastStep_ = step;
  const int want = handOver_.wanted();
  if (want <= 0) return;
  if (block_.size() < size_t(2 * want)) block_.resize(size_t(2 * want));
  // The frames ending at t, by the sync points' rule: while fewer than the
  // source wants precede t (near the start), it keeps its values.
  const uint64_t end = MusicStream::secondsToBytes(double(t)) / MusicStream::kBytesPerFrame;
  if (!music_->framesEndingAt(end, block_.data(), want)) return;
  handOver_.deposit(block_.data(), want);
  handOver_.apply();
}

void FrameClock::runCounter(double from) {
  heard_ = false;
  startCount_ = clock().seconds() - from;
}

float FrameClock::next() {
  if (heard_) {
    const uint64_t heardAt = music_->position();
    handOver_.apply(heardAt);
    return float(MusicStream::bytesToSeconds(heardAt));
  }
  // Whatever the device handed over before it went away, then the feed.
  handOver_.apply();
  const float t = float(clock().seconds() - startCount_);
  feed_.at(t);
  return t;
}

namespace {

constexpr int kStartWaitMs = 2000;  // how long a started stream may take to take its first buffer

}  // namespace

FrameLoopResult runFrameLoop(GLWindow& window, MusicStream* music, SampleHandOver& handOver, double start,
                             double limit) {
  setFrameLoopState();
  FrameClock frameClock(music, handOver);
  bool playing = music && music->play();
  if (playing) {
    for (int waited = 0; !music->delivered() && !music->outputLost() && waited < kStartWaitMs; ++waited)
      sleepMilliseconds(1);
    if (!music->delivered()) {
      // No sound came: the show plays on the counter clock.
      music->stop();
      playing = false;
      std::fprintf(stderr, "pelmar: the sound output did not start; the show plays on the counter clock\n");
    }
  }
  if (playing)
    frameClock.runHeard();
  else
    frameClock.runCounter(start);

  FrameLoopResult result;
  std::vector<TimelineClip*> clips;
  clips.reserve(16);
  for (;;) {
    if (frameClock.heard() && music->isActive() != 1) {
      if (!music->outputLost()) break;
      // The output device went away: the music is no longer heard, so the
      // counter clock takes over from the time the show had reached (never
      // behind the last frame) and runs to the music's end.
      const double reached = std::max(double(result.lastTime), music->bytesToSeconds(music->position()));
      music->stop();
      frameClock.runCounter(reached);
      result.outputLostAt = reached;
      std::fprintf(stderr, "pelmar: the sound output went away at %.3f s; the show goes on on the counter clock\n",
                   reached);
    }
    window.pumpMessages();
    rethrowThreadFault();  // an error of the audio thread ends the show here
    result.counterClock = !frameClock.heard();
    const float t = frameClock.next();
    if (result.counterClock && double(t) > limit) break;
    drawShowFrame(t, clips);
    window.swapBuffers();
    ++result.frames;
    result.lastTime = t;
  }
  if (music) music->stop();
  return result;
}

}  // namespace pelmar
