// The music hand-over between its two threads: the audio thread deposits
// blocks (and asks how many samples are wanted) while the main thread applies
// them and reads the source, as the frame loop does. Under ThreadSanitizer
// (scripts/test --sanitize=thread) any access to shared state outside the
// hand-over's lock is reported; in every build each applied block must be
// one whole deposit, never a mix of two, and the last one applied the newest.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "graph/params.h"
#include "signal/array.h"

namespace pelmar {
namespace {

TEST(SampleHandOverThreads, AppliedBlocksAreWholeDepositsInOrderWhileTheAudioThreadRuns) {
  constexpr int kElements = 256;
  constexpr int kDeposits = 20000;
  ArrayConstant source;
  source.paramAs<IntOperator>(0)->setValue(kElements);
  source.update();
  SampleHandOver handOver;
  handOver.setSource(&source);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    // Deposit k holds left k and right 0 in every frame, so every element of
    // the block it gives is k.
    std::vector<float> block(2 * kElements, 0.0f);
    for (int k = 1; k <= kDeposits; ++k) {
      const int wanted = handOver.wanted();
      for (int i = 0; i < wanted; ++i) block[size_t(2 * i)] = float(k);
      handOver.deposit(block.data(), wanted);
    }
    done = true;
  });

  float last = 0;
  int applied = 0;
  auto check = [&] {
    const FloatArray& a = source.floatArray();
    ASSERT_EQ(a.count, kElements);
    for (int i = 1; i < a.count; ++i) ASSERT_EQ(a.values[i], a.values[0]) << "a block mixed from two deposits";
    ASSERT_GT(a.values[0], last) << "an older block applied after a newer one";
    last = a.values[0];
    ++applied;
  };
  while (!done) {
    if (handOver.apply()) check();
    if (::testing::Test::HasFatalFailure()) break;
  }
  audio.join();
  if (handOver.apply()) check();
  EXPECT_GE(applied, 1);
  EXPECT_EQ(last, float(kDeposits)) << "the newest deposit was not applied";
}

}  // namespace
}  // namespace pelmar
