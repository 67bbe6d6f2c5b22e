// clock.h: the one injectable wall clock. Everything paced by wall time (the
// fallback music clock, the audio position's interpolation, self-paced effects,
// waits) reads clock(), so tests and frame capture can drive time by hand.
//
//   Clock
//   SteadyClock (the default)
//   ManualClock
//   PausableClock
//   clock()/setClock()
//   sleepMilliseconds
#pragma once
#include <atomic>
#include <mutex>

namespace pelmar {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since an arbitrary fixed origin; never decreases.
  virtual double seconds() = 0;
  // Lets `s` seconds of this clock pass (a real clock sleeps).
  virtual void sleep(double s) = 0;
};

// The high-resolution counter: std::chrono::steady_clock.
class SteadyClock final : public Clock {
 public:
  double seconds() override;
  void sleep(double s) override;
};

// A clock that moves only when told to; sleeping advances it at once. Safe to
// read from the audio thread while the main thread advances it.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 0.0) : now_(start) {}
  double seconds() override { return now_.load(); }
  void sleep(double s) override { advance(s); }
  void set(double s) { now_.store(s); }
  void advance(double s);

 private:
  std::atomic<double> now_;
};

// Another clock that stands still while paused (the author's pause): what is
// paced by clock() stops with the picture. It never goes back, so the sound's
// heard position, which reads it too, stays consistent. Safe to read from the
// audio thread.
class PausableClock final : public Clock {
 public:
  explicit PausableClock(Clock& base) : base_(base) {}
  double seconds() override;
  void sleep(double s) override { base_.sleep(s); }
  void setPaused(bool paused);
  bool paused() const;

 private:
  Clock& base_;
  mutable std::mutex mutex_;
  double pausedTotal_ = 0;  // base seconds spent paused before the current pause
  double pausedAt_ = 0;     // base seconds when the current pause began
  bool paused_ = false;
};

// The clock in use: the SteadyClock unless another one was set.
Clock& clock();
// Installs `c` (not owned; it must outlive its use); nullptr restores the real one.
void setClock(Clock* c);

// Installs a clock for as long as the scope lasts; the real one is back at its end.
class ClockScope {
 public:
  explicit ClockScope(Clock& c) { setClock(&c); }
  ~ClockScope() { setClock(nullptr); }
  ClockScope(const ClockScope&) = delete;
  ClockScope& operator=(const ClockScope&) = delete;
};

// Waits `ms` milliseconds of clock() time.
void sleepMilliseconds(int ms);

}  // namespace pelmar
