// Helpers the graph fuzz targets share: load a decompressed show, bring its
// operators up to date at a few show times, and split a fuzz input into
// fields.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "graph/catalogue.h"
#include "graph/loader.h"

namespace pelmar::fuzz {

// The show times every graph target updates at: the start, and a time inside
// the first clips of ordinary shows (animation keys, local times, cycles).
inline constexpr float kShowTimes[] = {0.0f, 2.75f};

// Reads, links and binds the stream on a fresh demo context, without
// precalculation. Null when the loader refuses it. The first call takes the
// bitmap loops' vector level from FUZZ_VECTOR_LEVEL (scalar, sse2, avx2)
// when it is set, so a campaign can reach one level's loops past a finding
// in another's that is still open; without it the machine's widest level
// runs, as in the player.
std::unique_ptr<Graph> loadGraph(const uint8_t* data, size_t size, bool precalc = false);

// Whether the family computes on the CPU (everything but scene and render).
bool cpuFamily(Family family);

// The memory budget of every target, as --memory-limit would set it: the
// load-time estimate refuses a show past it, and the memory account refuses
// each buffer past it while the operators update. Shows that ask for
// gigabytes are legitimate but take seconds each; with a small budget they
// are refused cheaply, the way the player refuses them, and the campaign
// keeps moving (the loops are the same at every size). 64 MB holds 16
// megapixels of bitmaps, four times what an 8-bit-per-channel 2048 x 2048
// image needs.
inline constexpr uint64_t kFuzzMemoryBudget = uint64_t(64) << 20;

// Updates every operator of a CPU family, in table order, as precalculation
// would, at show time t.
void updateCpuOperators(const Graph& graph, float t);

// Optional, defined by a target that needs one-time set-up of its own; run
// once before the first input, after the set-up every target shares.
__attribute__((weak)) void fuzzTargetSetup();

// Reads fields off the front of a fuzz input; past its end every read gives
// zero or an empty string.
class InputFields {
 public:
  InputFields(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t i32();
  float f32();
  // Up to the next zero byte (consumed) or the end.
  std::string text();
  // Everything that is left.
  std::string rest();

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace pelmar::fuzz
