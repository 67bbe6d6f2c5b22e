// The author's transport: pause, seek, restart and the clip loop.
#include "app/dev_transport.h"

#include <algorithm>
#include <cmath>

#include "graph/demo_context.h"

namespace pelmar {

DevTransport::DevTransport(double start, double end, double now)
    : anchorTime_(std::clamp(start, 0.0, std::max(end, 0.0))), anchorClock_(now), end_(std::max(end, 0.0)) {}

double DevTransport::timeAt(double now) {
  double t = paused_ ? anchorTime_ : anchorTime_ + (now - anchorClock_);
  if (loop_ && t >= loop_->end) {
    // Back to the start of the loop, as far into it as the overshoot.
    const double length = loop_->end - loop_->begin;
    t = loop_->begin + std::fmod(t - loop_->begin, length);
    anchorTime_ = t;
    anchorClock_ = now;
    jumped_ = true;
  }
  if (t >= end_) {
    t = end_;
    anchorTime_ = t;
    anchorClock_ = now;
    if (!paused_) jumped_ = true;
    paused_ = true;
  }
  return std::max(t, 0.0);
}

void DevTransport::follow(double heard, double now) {
  // Paused, or the sound has not yet been moved to a jump: it says nothing.
  if (paused_ || jumped_) return;
  anchorTime_ = heard;
  anchorClock_ = now;
}

void DevTransport::pause(double now) {
  if (paused_) return;
  anchorTime_ = timeAt(now);
  anchorClock_ = now;
  paused_ = true;
}

void DevTransport::resume(double now) {
  if (!paused_) return;
  // At the end, playing again starts over.
  if (anchorTime_ >= end_) anchorTime_ = loop_ ? loop_->begin : 0.0;
  anchorClock_ = now;
  paused_ = false;
  jumped_ = true;
}

bool DevTransport::seek(double t, double now) {
  const double before = timeAt(now);
  anchorTime_ = std::clamp(t, 0.0, end_);
  anchorClock_ = now;
  if (anchorTime_ == before) return false;
  jumped_ = true;
  return true;
}

void DevTransport::toggleLoop(const Span& span) {
  if (loop_) {
    loop_.reset();
    return;
  }
  if (span.end > span.begin) loop_ = span;
}

std::optional<DevTransport::Span> DevTransport::clipSpan(const std::vector<TimelineClip*>& active) {
  std::optional<Span> best;
  for (const TimelineClip* clip : active) {
    const Span s{double(clip->start), double(clip->end)};
    if (s.end > s.begin && (!best || s.end - s.begin < best->end - best->begin)) best = s;
  }
  return best;
}

bool DevTransport::takeJump() {
  const bool j = jumped_;
  jumped_ = false;
  return j;
}

}  // namespace pelmar
