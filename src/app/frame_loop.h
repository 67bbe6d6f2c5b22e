// Playing the show: the sync points that hand the music's samples to the
// graph every 20 ms, and the frame loop that draws the timeline in step with
// the music until it ends.
//
// installSyncPoints - one sync point per 20 ms of music
// counterClockLimit - how long the counter clock may play
// runFrameLoop      - the loop itself
#pragma once
#include <cstdint>
#include <vector>

#include "app/frame.h"

namespace pelmar {

class GLWindow;
class MusicStream;

inline constexpr float kSyncInterval = 0.02f;        // seconds of music between hand-overs
inline constexpr double kFallbackTimeLimit = 284.0;  // seconds played when there is no music at all

// The byte positions of the sync points of music `seconds` long: ceil(50 L)
// of them (none when L is 0), the i-th at exactly (i + 1) x 882 frames, the
// first multiple of the 20 ms step strictly after i x 20 ms.
std::vector<uint64_t> syncPointPositions(double seconds);

// Installs the sync points of `music`'s length on it. Each one, on the audio
// thread, deposits the samples the hand-over wants that end at its own
// position (nothing while fewer precede it). Returns the number installed.
int64_t installSyncPoints(MusicStream& music, SampleHandOver& handOver);

// Show time after which the counter clock stops: the music's length when
// there is music (a stream that is only decoded still knows its length), the
// fallback limit otherwise.
double counterClockLimit(const MusicStream* music);

// Hands the music's samples at show time t to the source, once per 20 ms of
// show time, as the sync points would if the music were heard. Used where
// time does not come from the sound device: the counter clock, a paused or
// seeking author, offline capture.
class CounterClockFeed {
 public:
  CounterClockFeed(const MusicStream* music, SampleHandOver& handOver);
  void at(float t);
  // The next at() hands samples over whatever its time (after a seek).
  void reset() { lastStep_ = INT64_MIN; }

 private:
  const MusicStream* music_;
  SampleHandOver& handOver_;
  std::vector<float> block_;
  int64_t lastStep_ = INT64_MIN;
};

// The show time of each frame of the frame loop, and when the music's
// samples reach the graph.
//
// Heard: the music plays on a device that has taken its first buffer. The
// show time is the heard position, offset included; it holds at the start
// until the first sound is heard (there is no counter clock to hand over
// from, so it never runs backwards), and a block handed over by a sync point
// is applied in the first frame whose heard position has reached it.
// Counter: no music, a stream that is only decoded, no sound, or a device
// that went away. The counter clock runs from a given show time, and the
// samples at that time are handed over every 20 ms.
class FrameClock {
 public:
  FrameClock(const MusicStream* music, SampleHandOver& handOver)
      : music_(music), handOver_(handOver), feed_(music, handOver) {}
  void runHeard() { heard_ = true; }
  // From show time `from` at clock() now.
  void runCounter(double from);
  bool heard() const { return heard_; }
  // The next frame's show time, after handing over the samples due.
  float next();

 private:
  const MusicStream* music_;
  SampleHandOver& handOver_;
  CounterClockFeed feed_;
  bool heard_ = false;
  double startCount_ = 0;
};

struct FrameLoopResult {
  int64_t frames = 0;
  float lastTime = 0;         // show time of the last frame drawn
  bool counterClock = false;  // the last frame's time came from the counter clock
  double outputLostAt = -1;   // show time at which the output device went away (-1: it did not)
};

// Sets the fixed GL state, starts the music at its cursor, waits (at most
// 2 s) for the device to take the first buffer and draws frames until the
// stream ends (its heard position, offset included, reaches the end) or, on
// the counter clock, `limit` seconds of show time have passed. Frame times
// come from a FrameClock: the heard position while the music is heard, else
// the counter clock from `start` (no stream, a stream that is only decoded,
// no sound within the wait). When the output device goes away during
// playback, the show goes on on the counter clock from the time it had
// reached, up to `limit`.
FrameLoopResult runFrameLoop(GLWindow& window, MusicStream* music, SampleHandOver& handOver, double start,
                             double limit);

}  // namespace pelmar
