// The music's samples handed from the audio thread to the graph. (The frame
// itself is drawn by render/show_frame.h.)
#pragma once
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "base/containers.h"
#include "graph/demo_context.h"
#include "graph/loader.h"

namespace pelmar {

// Hands the music samples from the audio thread to the sample-source
// operator on the main thread: the audio thread deposits blocks, each with the
// position in the music where its last sample is heard; the main thread
// applies, at the start of a frame, the newest block whose position the heard
// position has reached. The device takes a buffer up to one buffer (and the
// output's offset) before it is heard, so blocks wait here until then.
class SampleHandOver {
 public:
  // Applies whatever is pending, wherever its position.
  static constexpr uint64_t kAnyPosition = std::numeric_limits<uint64_t>::max();
  // Blocks kept waiting at most (5.12 s of music at one per 20 ms), and at
  // most this many floats in all; beyond, the oldest waiting block goes.
  static constexpr int kMaxWaitingBlocks = 256;
  static constexpr int64_t kMaxWaitingFloats = int64_t(1) << 22;

  void setSource(Operator* source);
  // Audio thread: samples as interleaved stereo floats, heard at byte
  // `position` of the music (0: at once); fewer than the source's element
  // count leave it untouched. Allocates nothing.
  void deposit(const float* interleaved, int frames, uint64_t position = 0);
  // Main thread: of the blocks whose position is at most `heard`, writes the
  // newest (left + right per element) into the source and drops the older
  // ones, then invalidates the source and marks it clean. True when it did.
  // Later blocks wait. The lock is held only to copy the block, never during
  // the write or the invalidation, so deposit() does not wait on the graph.
  bool apply(uint64_t heard = kAnyPosition);
  // Elements the source wants (read by the audio thread).
  int wanted() const;

 private:
  // Sizes the waiting room for `wanted_` elements; called with the lock held.
  void resetWaitingLocked();

  mutable std::mutex mutex_;
  Operator* source_ = nullptr;
  int wanted_ = 0;
  // A ring of `capacity_` blocks of `wanted_` floats: `count_` waiting from
  // `first_` on, oldest first, with their positions.
  std::vector<float> blocks_;
  std::vector<uint64_t> positions_;
  int capacity_ = 0, first_ = 0, count_ = 0;
  std::vector<float> applying_;  // main thread only: the block being written
};

}  // namespace pelmar
