// Row bands on two threads.
//
// The bitmap operators compute each output row from read-only inputs and
// parameters read beforehand, so rows can be split between threads without
// changing a single byte. Small images stay on the calling thread, where a
// thread start would cost more than it saves.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace pelmar {

// Below this many units of work (pixels x cost per pixel) one thread does it all.
inline constexpr size_t kParallelThreshold = size_t(1) << 17;

// Up to how many threads share the rows (1 or 2; benchmarks measure one).
inline std::atomic<int> gBandThreads{2};
inline void setBandThreads(int threads) { gBandThreads.store(std::clamp(threads, 1, 2)); }

// Calls body(y0, y1) for row bands covering 0..rows-1, on up to two threads.
template <class Body>
void forEachBand(int32_t rows, size_t workPerRow, Body&& body) {
  static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  if (rows < 2 || cores < 2 || gBandThreads.load(std::memory_order_relaxed) < 2 || size_t(rows) * workPerRow < kParallelThreshold) {
    if (rows > 0) body(int32_t(0), rows);
    return;
  }
  const int32_t mid = rows / 2;
  std::thread helper;
  try {
    helper = std::thread([&] { body(int32_t(0), mid); });
  } catch (...) {  // no thread to be had: do the whole job here
    body(int32_t(0), rows);
    return;
  }
  body(mid, rows);
  helper.join();
}

}  // namespace pelmar
