// Bitmap base: pixel buffer storage, size adaptation, the input protocol's
// helpers, size records and gamma tables.
#include "bitmap/bitmap_operator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bitmap/simd.h"
#include "graph/reader.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// PixelBuffer

void PixelBuffer::resize(int32_t w, int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width && h == height && (pixels || count() == 0)) return;
  width = w;
  height = h;
  const size_t n = count();
  storage_.reset();
  charge_.clear();
  if (n) {
    if (!charge_.set(uint64_t(n) * sizeof(uint32_t), "pixel buffer", owner)) {
      width = height = 0;
      pixels = nullptr;
      throw MemoryRefused(uint64_t(n) * sizeof(uint32_t));
    }
    storage_.reset(static_cast<uint32_t*>(std::calloc(n, sizeof(uint32_t))));
    if (!storage_) {
      charge_.clear();
      width = height = 0;
      pixels = nullptr;
      throw std::bad_alloc();
    }
  }
  pixels = storage_.get();
}

void PixelBuffer::Free::operator()(uint32_t* p) const { std::free(p); }

void PixelBuffer::fill(uint32_t value) { std::fill_n(pixels, count(), value); }

void PixelBuffer::copyFrom(const PixelBuffer& other) {
  if (&other == this) return;
  resize(other.width, other.height);
  if (count()) std::memcpy(pixels, other.pixels, count() * 4);
}

// ---------------------------------------------------------------------------
// BitmapOperator

void BitmapOperator::invalidate() {
  // A size past the memory budget leaves the buffer empty (reported where it
  // was charged); the update that follows finds it refused again and is
  // dropped by the pull, so no class draws into a buffer of the wrong size.
  try {
    adaptSize();
  } catch (const MemoryRefused&) {}
  Operator::invalidate();
}

void BitmapOperator::dropOutput() { buffer_.resize(0, 0); }

void BitmapOperator::adaptSize() {
  if (BitmapOperator* in = bitmapInput(0)) {
    const PixelBuffer& b = in->getBitmap();
    buffer_.resize(b.width, b.height);
  } else {
    buffer_.resize(DefaultBitmapSize);
  }
}

PixelBuffer* BitmapOperator::pullInput(size_t i) {
  BitmapOperator* in = bitmapInput(i);
  if (!in) return nullptr;
  if (in->isDirty()) pullUpdate(in);
  return &in->getBitmap();
}

void BitmapOperator::baseUpdate() {
  adaptSize();
  buffer_.fill(kOpaqueBlack);
  markClean();
}

bool readSizeRecord(Reader& reader, const char* className, BitmapSize& size) {
  const size_t at = reader.cursor();
  const int32_t w = reader.i32();
  const int32_t h = reader.i32();
  if (reader.failed()) return false;
  // A side of 0 is valid and gives an empty bitmap.
  if (w < 0 || h < 0 || w > kMaxBitmapSide || h > kMaxBitmapSide) {
    const std::string dims = std::to_string(w) + "x" + std::to_string(h);
    reader.failAt(
        at, std::string(className) + ": size " + dims +
                (w < 0 || h < 0 ? " is negative" : " exceeds " + std::to_string(kMaxBitmapSide) + " pixels per side"));
    return false;
  }
  size = {w, h};
  return true;
}

// ---------------------------------------------------------------------------
// GammaTable

GammaTable::GammaTable(const uint8_t codes[4]) {
  for (int c = 0; c < 4; ++c) {
    float g = float(codes[c]) * 0.0078125f;   // 128 -> 1.0
    if (g > 1.0f) g = std::pow(g, 4.0f * g);  // codes above 128 rise steeply
    for (int i = 0; i < 256; ++i) {
      const float f = float(i) * 0.00390625f;
      entry[c][i] = int32_t(std::pow(f, g) * 256.0f);
    }
  }
}

// ---------------------------------------------------------------------------
// Vector loop switch

VectorLevel supportedVectorLevel() {
  static const VectorLevel level = [] {
    __builtin_cpu_init();  // may run before the runtime's own start-up code
    return __builtin_cpu_supports("avx2") ? VectorLevel::AVX2 : VectorLevel::SSE2;
  }();
  return level;
}
namespace detail {
std::atomic<int> gVectorLevel{int(supportedVectorLevel())};
}
void setVectorLevel(VectorLevel level) {
  detail::gVectorLevel.store(std::min(int(level), int(supportedVectorLevel())));
}
void setVectorLoops(bool enabled) { setVectorLevel(enabled ? VectorLevel::AVX2 : VectorLevel::Scalar); }

// ---------------------------------------------------------------------------
// OverWeights

namespace {
template <OverRule Rule>
void makeOverWeights(OverWeights& w) {
  w.rule = Rule;
  for (int a = 0; a < 256; ++a)
    for (int alpha = 0; alpha < 256; ++alpha) {
      const int prod = (255 - alpha) * (255 - a);
      const int d = Rule == OverRule::Shift ? prod >> 8 : prod / 255;
      w.e[a * 256 + alpha] = uint8_t(d == 255 ? 0 : a * 255 / (255 - d));
      w.alpha[a * 256 + alpha] = uint8_t(255 - d);
      w.packed[a * 256 + alpha] = uint32_t(w.e[a * 256 + alpha]) | uint32_t(255 - d) << 24;
    }
}

struct OverTables {
  OverWeights shift, divide;
  OverTables() {
    makeOverWeights<OverRule::Shift>(shift);
    makeOverWeights<OverRule::Divide>(divide);
  }
};
}  // namespace

const OverWeights& overWeights(OverRule rule) {
  static const auto* tables = new OverTables;  // built once, kept for the run
  return rule == OverRule::Shift ? tables->shift : tables->divide;
}

}  // namespace pelmar
