// Row bands on two threads.
//
// The bitmap operators compute each output row from read-only inputs and
// parameters read beforehand, so rows can be split between threads without
// changing a single byte. Small images stay on the calling thread, where
// handing work over would cost more than it saves.
//
// The second thread is started once and kept: waking it costs a few
// microseconds, starting a thread for every operator several times that.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>

namespace pelmar {

// Below this many units of work (pixels x cost per pixel) one thread does it all.
inline constexpr size_t kParallelThreshold = size_t(1) << 17;

// Up to how many threads share the rows (1 or 2; benchmarks measure one).
inline std::atomic<int> gBandThreads{2};
inline void setBandThreads(int threads) { gBandThreads.store(std::clamp(threads, 1, 2)); }

// Runs job on the kept second thread while the caller does its own share;
// returns false (and runs nothing) when there is no second thread to be had:
// one core only, the thread could not start, or it is busy for another
// caller. Then the caller does all the work itself.
bool runOnBandWorker(const std::function<void()>& job);
// Waits until the job handed over by the last successful runOnBandWorker of
// this caller has finished; gives what the job threw (null when nothing).
std::exception_ptr waitForBandWorker();

// Calls body(y0, y1) for row bands covering 0..rows-1, on up to two threads.
template <class Body>
void forEachBand(int32_t rows, size_t workPerRow, Body&& body) {
  if (rows < 2 || gBandThreads.load(std::memory_order_relaxed) < 2 || size_t(rows) * workPerRow < kParallelThreshold) {
    if (rows > 0) body(int32_t(0), rows);
    return;
  }
  const int32_t mid = rows / 2;
  const std::function<void()> top = [&] { body(int32_t(0), mid); };
  if (!runOnBandWorker(top)) {
    body(int32_t(0), rows);
    return;
  }
  // The worker runs `top` until waited for, also when the own share throws
  // (that exception goes on; the worker's, if any, is dropped). What the
  // worker's share throws is thrown here, on the caller's thread, as if the
  // caller had run it.
  try {
    body(mid, rows);
  } catch (...) {
    waitForBandWorker();
    throw;
  }
  if (std::exception_ptr fault = waitForBandWorker()) std::rethrow_exception(fault);
}

}  // namespace pelmar
