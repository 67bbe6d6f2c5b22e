// The sample hand-over.
#include "app/frame.h"

#include <algorithm>

#include "graph/array_base.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// SampleHandOver

void SampleHandOver::setSource(Operator* source) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = source;
  auto* array = dynamic_cast<ArrayOperator*>(source);
  wanted_ = array ? array->elementCount() : 0;
  resetWaitingLocked();
}

void SampleHandOver::resetWaitingLocked() {
  const int64_t wanted = wanted_ > 0 ? wanted_ : 0;
  capacity_ = wanted > 0 ? int(std::clamp<int64_t>(kMaxWaitingFloats / wanted, 2, kMaxWaitingBlocks)) : 0;
  blocks_.assign(size_t(capacity_) * size_t(wanted), 0.0f);
  positions_.assign(size_t(capacity_), 0);
  first_ = count_ = 0;
}

int SampleHandOver::wanted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wanted_;
}

void SampleHandOver::deposit(const float* interleaved, int frames, uint64_t position) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!source_ || wanted_ <= 0 || frames < wanted_ || capacity_ <= 0) return;
  if (count_ == capacity_) {  // full: the oldest waiting block goes
    first_ = (first_ + 1) % capacity_;
    --count_;
  }
  const int slot = (first_ + count_) % capacity_;
  float* block = &blocks_[size_t(slot) * size_t(wanted_)];
  for (int i = 0; i < wanted_; ++i) block[i] = float(double(interleaved[2 * i + 1]) + double(interleaved[2 * i]));
  positions_[size_t(slot)] = position;
  ++count_;
}

bool SampleHandOver::apply(uint64_t heard) {
  // Only the copy happens under the lock, so a deposit from the audio thread
  // never waits for the invalidation walk, however large the graph is.
  Operator* source;
  int count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The newest block already heard; the ones before it are stale.
    int newest = -1;
    for (int k = count_ - 1; k >= 0; --k)
      if (positions_[size_t((first_ + k) % capacity_)] <= heard) {
        newest = k;
        break;
      }
    if (newest < 0) return false;
    const float* block = &blocks_[size_t((first_ + newest) % capacity_) * size_t(wanted_)];
    applying_.assign(block, block + wanted_);
    first_ = (first_ + newest + 1) % capacity_;
    count_ -= newest + 1;
    source = source_;
    count = wanted_;
  }
  auto* array = dynamic_cast<ArrayOperator*>(source);
  if (!array) return false;
  FloatArray& a = array->floatArray();
  if (a.count != count) {
    // The source changed its size since the block was taken: take the new
    // size for the next blocks and skip these.
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_ = a.count;
    resetWaitingLocked();
    return false;
  }
  for (int i = 0; i < count; ++i) a.values[i] = applying_[size_t(i)];
  array->invalidate();
  array->markClean();
  return true;
}

}  // namespace pelmar
