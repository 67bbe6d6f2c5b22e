// clock.cpp: the steady clock, the manual clock and the process-wide choice.
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace pelmar {

// The steady clock's epoch is arbitrary, so only differences between two readings mean anything.
double SteadyClock::seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleep(double s) {
  // A zero or negative span returns at once without sleeping.
  if (s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

void ManualClock::advance(double s) {
  double cur = now_.load();
  // On failure compare_exchange_weak reloads cur and the loop retries, so advances made at the
  // same time from several threads all add up.
  while (!now_.compare_exchange_weak(cur, cur + s)) {}
}

double PausableClock::seconds() {
  std::lock_guard lock(mutex_);
  // While paused the reading stays at the pause's start. After a resume the paused span is
  // subtracted: paused at base 10 and resumed at 15 gives pausedTotal_ 5, so base 20 reads 15.
  return (paused_ ? pausedAt_ : base_.seconds()) - pausedTotal_;
}

void PausableClock::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  // A repeated call would otherwise move pausedAt_ or count a pause twice.
  if (paused == paused_) return;
  const double now = base_.seconds();
  if (paused)
    pausedAt_ = now;
  else
    pausedTotal_ += now - pausedAt_;
  paused_ = paused;
}

bool PausableClock::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

namespace {
SteadyClock steadyClock;
std::atomic<Clock*> current{&steadyClock};
}  // namespace

Clock& clock() { return *current.load(); }

// Passing nullptr brings back the steady clock.
void setClock(Clock* c) { current.store(c != nullptr ? c : &steadyClock); }

void sleepMilliseconds(int ms) { clock().sleep(ms / 1000.0); }

}  // namespace pelmar
