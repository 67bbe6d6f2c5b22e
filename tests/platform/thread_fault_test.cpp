// What ends the process when an exception escapes a thread all the same: the
// terminate handler closes the window (here: says so) before the message and
// exit code 1, also when the exception comes from another thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "platform/thread_fault.h"

namespace pelmar {
namespace {

void sayClosed(void*) { std::fputs("window closed\n", stderr); }

TEST(ThreadFaultDeathTest, AnEscapedExceptionClosesTheWindowThenEndsWithCodeOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminateGuard guard(&sayClosed, nullptr);
        std::thread([] { throw std::runtime_error("worker failed"); }).join();
      },
      ::testing::ExitedWithCode(1), "window closed\n.*ended by an unhandled error: worker failed");
}

}  // namespace
}  // namespace pelmar
