// Row bands: every row exactly once, from one caller or several at the same
// time (only one of them gets the kept worker thread), and a band that throws
// neither loses the exception nor leaves the worker claimed.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bitmap/parallel.h"

namespace pelmar {
namespace {

// Calls forEachBand and counts how often each row was visited.
std::vector<int> visits(int32_t rows, size_t workPerRow) {
  std::vector<std::atomic<int>> count(static_cast<size_t>(rows));
  forEachBand(rows, workPerRow, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) count[size_t(y)]++;
  });
  std::vector<int> out;
  for (auto& c : count) out.push_back(c.load());
  return out;
}

TEST(ForEachBand, VisitsEveryRowOnce) {
  for (int32_t rows : {0, 1, 2, 3, 511, 512}) {
    for (size_t work : {size_t(1), size_t(1) << 20}) {  // one thread, and two
      const std::vector<int> v = visits(rows, work);
      ASSERT_EQ(v.size(), size_t(rows));
      for (int32_t y = 0; y < rows; ++y) ASSERT_EQ(v[size_t(y)], 1) << rows << " rows, row " << y;
    }
  }
}

TEST(ForEachBand, CallersAtTheSameTimeAllFinishTheirRows) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 200; ++round)
        for (int v : visits(300, size_t(1) << 20))
          if (v != 1) wrong++;
    });
  for (auto& c : callers) c.join();
  EXPECT_EQ(wrong.load(), 0);
}

// The caller's own band, the worker's band (rows from 0) or both throw: the
// exception reaches the caller's thread either way (a worker's exception
// would otherwise end the process), and the worker serves the next call.
TEST(ForEachBand, AThrowingBandReachesTheCallerAndTheWorkerStaysUsable) {
  for (const char* which : {"caller", "worker", "both"}) {
    const std::string w = which;
    for (int round = 0; round < 3; ++round) {
      EXPECT_THROW(forEachBand(512, size_t(1) << 20,
                               [&](int32_t y0, int32_t) {
                                 const bool workerBand = y0 == 0;
                                 if (w == "both" || workerBand == (w == "worker"))
                                   throw std::runtime_error("band failed");
                               }),
                   std::runtime_error)
          << which;
      const std::vector<int> v = visits(512, size_t(1) << 20);
      for (int c : v) ASSERT_EQ(c, 1) << which;
    }
  }
}

}  // namespace
}  // namespace pelmar
