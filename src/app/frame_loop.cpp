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
    const uint64_t endFrame = position / MusicStream::kBytesPerFrame;
    music.setSync(position, [stream, target, scratch, endFrame] {
      const int want = target->wanted();
      if (want <= 0) return;
      if (scratch->size() < size_t(2 * want)) scratch->resize(size_t(2 * want));
      if (stream->framesEndingAt(endFrame, scratch->data(), want)) target->deposit(scratch->data(), want);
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
  music_->samplesAt(double(t), block_.data(), want);
  handOver_.deposit(block_.data(), want);
  handOver_.apply();
}

namespace {

constexpr int kStartWaitMs = 2000;  // how long a started stream may take to report playing

}  // namespace

FrameLoopResult runFrameLoop(GLWindow& window, MusicStream* music, SampleHandOver& handOver, double start,
                             double limit) {
  setFrameLoopState();
  const bool playing = music && music->play();
  if (playing)
    for (int waited = 0; music->isActive() != 1 && !music->outputLost() && waited < kStartWaitMs; ++waited)
      sleepMilliseconds(1);
  double startCount = clock().seconds() - start;

  FrameLoopResult result;
  std::vector<TimelineClip*> clips;
  clips.reserve(16);
  CounterClockFeed feed(music, handOver);
  bool heard = music != nullptr;  // the music's heard position is the show time (once positive)
  for (;;) {
    if (heard && music->isActive() != 1) {
      if (!music->outputLost()) break;
      // The output device went away: the music is no longer heard, so the
      // counter clock takes over from the time the show had reached (never
      // behind the last frame) and runs to the music's end.
      const double reached = std::max(double(result.lastTime), music->bytesToSeconds(music->position()));
      music->stop();
      heard = false;
      startCount = clock().seconds() - reached;
      result.outputLostAt = reached;
      std::fprintf(stderr, "pelmar: the sound output went away at %.3f s; the show goes on on the counter clock\n",
                   reached);
    }
    window.pumpMessages();
    rethrowThreadFault();  // an error of the audio thread ends the show here
    handOver.apply();
    float t = heard ? float(music->bytesToSeconds(music->position())) : 0.0f;
    result.counterClock = !(t > 0);
    if (result.counterClock) {
      t = float(clock().seconds() - startCount);
      if (double(t) > limit) break;
      feed.at(t);
    }
    drawShowFrame(t, clips);
    window.swapBuffers();
    ++result.frames;
    result.lastTime = t;
  }
  if (music) music->stop();
  return result;
}

}  // namespace pelmar
