// The author's transport (--dev): the show time under pause, seeks, restarts
// and a loop over a clip's span, kept apart from the window and the sound
// device so it can be tested by itself. Time is given by the caller (the
// injected clock's seconds), never read here.
#pragma once
#include <optional>
#include <vector>

namespace pelmar {

struct TimelineClip;

class DevTransport {
 public:
  // Playing from `start`, clock at `now`; the show ends at `end`.
  DevTransport(double start, double end, double now);

  // The show time at clock time `now`: running from the last anchor while
  // playing, held while paused; past the end it pauses there, and inside a
  // loop it wraps back to the loop's start.
  double timeAt(double now);
  // The show time the sound is heard at: while playing, the transport follows
  // it (the sound device is the better clock); ignored while paused and while
  // a jump has not been taken (the sound is still where it was).
  void follow(double heard, double now);

  bool paused() const { return paused_; }
  void pause(double now);
  void resume(double now);
  // Moves to t (clamped to 0 .. end), keeping the pause state. True when the
  // time changed, so the sound must follow.
  bool seek(double t, double now);

  // The loop: [begin, end) of the span; off when none.
  struct Span {
    double begin = 0, end = 0;
  };
  const std::optional<Span>& loop() const { return loop_; }
  // Turns the loop off, or on over `span` (ignored when it is empty).
  void toggleLoop(const Span& span);

  // The span of the clip the author is looking at among `active` (the clips
  // of the frame): the shortest one, the most specific; none when empty.
  static std::optional<Span> clipSpan(const std::vector<TimelineClip*>& active);

  // True once after every jump (seek, restart, wrap of the loop, the end):
  // the caller moves the sound and hands over fresh samples.
  bool takeJump();

 private:
  double anchorTime_;  // show time at anchorClock_
  double anchorClock_;
  double end_;
  bool paused_ = false;
  bool jumped_ = false;
  std::optional<Span> loop_;
};

}  // namespace pelmar
