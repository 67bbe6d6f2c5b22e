// Tests of the injectable clock: the manual clock drives clock() and
// sleepMilliseconds, and clearing it restores the real counter.
#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"

namespace pelmar {
namespace {

TEST(Clock, ManualClockDrivesClockAndSleepAdvancesItInsteadOfWaiting) {
  ManualClock manual(5.0);
  setClock(&manual);
  EXPECT_EQ(clock().seconds(), 5.0);
  manual.advance(0.25);
  EXPECT_EQ(clock().seconds(), 5.25);
  sleepMilliseconds(1500);  // returns at once, 1.5 s of clock time later
  EXPECT_DOUBLE_EQ(clock().seconds(), 6.75);
  manual.set(1.0);
  EXPECT_EQ(clock().seconds(), 1.0);
  setClock(nullptr);
  EXPECT_NE(&clock(), &manual);
}

TEST(Clock, RealClockFollowsWallTimeAndSleeps) {
  setClock(nullptr);
  const double before = clock().seconds();
  sleepMilliseconds(20);
  const double slept = clock().seconds() - before;
  EXPECT_GE(slept, 0.019);
  EXPECT_LT(slept, 5.0);
}

TEST(Clock, ManualClockAdvancesAtomicallyFromTwoThreads) {
  ManualClock manual;
  auto work = [&] {
    for (int i = 0; i < 100000; ++i) manual.advance(1.0);
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(manual.seconds(), 200000.0);
}

TEST(Clock, PausableClockStandsStillWhilePausedAndNeverGoesBack) {
  ManualClock base(10.0);
  PausableClock pausable(base);
  EXPECT_EQ(pausable.seconds(), 10.0);
  base.advance(1);
  EXPECT_EQ(pausable.seconds(), 11.0);
  pausable.setPaused(true);
  base.advance(5);
  EXPECT_EQ(pausable.seconds(), 11.0);
  pausable.setPaused(true);  // pausing twice changes nothing
  base.advance(1);
  pausable.setPaused(false);
  EXPECT_EQ(pausable.seconds(), 11.0);  // resumes where it stopped
  base.advance(2);
  EXPECT_EQ(pausable.seconds(), 13.0);
}

}  // namespace
}  // namespace pelmar
