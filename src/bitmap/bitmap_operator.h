// The bitmap family's common ground.
//
//   PixelBuffer        - owned width x height RGBA8 pixels (bytes R, G, B, A,
//                        row 0 on top, pixel (x, y) at y * width + x)
//   DefaultBitmapSize  - 512 x 512, the size of a bitmap without input or size
//   BitmapOperator     - base class: buffer, getBitmap, adaptSize,
//                        the input protocol and the base update
//   GammaTable         - per-channel gamma curves as weights out of 256
//   pixel helpers      - packing, byte clamping, over-compositing
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/memory_account.h"
#include "graph/operator.h"
#include "graph/params.h"

namespace pelmar {

struct BitmapSize {
  int32_t width;
  int32_t height;
};

// Constant for the whole run; it does not follow the display settings.
inline constexpr BitmapSize DefaultBitmapSize{512, 512};

// Largest width or height a size record in a show may ask for.
inline constexpr int32_t kMaxBitmapSide = 8192;

struct PixelBuffer {
  PixelBuffer(int32_t w, int32_t h) { resize(w, h); }
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;

  // Same size: nothing (the contents stay). Otherwise new storage of the new
  // size, cleared to transparent black; negative sides count as 0, and an
  // empty buffer has null pixels. Past the memory budget the buffer is left
  // empty and MemoryRefused is thrown, so the update asking for it stops
  // there and the graph's pull drops that operator's output.
  void resize(int32_t w, int32_t h);
  void resize(BitmapSize s) { resize(s.width, s.height); }

  size_t count() const { return size_t(width) * size_t(height); }
  uint32_t* row(int32_t y) { return pixels + size_t(y) * size_t(width); }
  const uint32_t* row(int32_t y) const { return pixels + size_t(y) * size_t(width); }
  uint32_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void fill(uint32_t value);
  // Takes other's size and a copy of its pixels.
  void copyFrom(const PixelBuffer& other);

  int32_t width = 0;
  int32_t height = 0;
  uint32_t* pixels = nullptr;  // points into storage_; null when empty
  // The operator a refused buffer is reported for (null: the thread's
  // current owner).
  const void* owner = nullptr;

 private:
  // Storage is charged to the memory account before it is allocated.
  // calloc: large buffers come as zero pages.
  struct Free {
    void operator()(uint32_t* p) const;
  };
  std::unique_ptr<uint32_t, Free> storage_;
  MemoryCharge charge_;
};

class BitmapOperator : public Operator {
 public:
  explicit BitmapOperator(int32_t width = DefaultBitmapSize.width, int32_t height = DefaultBitmapSize.height)
      : buffer_(0, 0) {
    buffer_.owner = this;
    buffer_.resize(width, height);
  }

  // Resizes to the current input (or default) size first, so a size change
  // travels down the graph before the next update.
  void invalidate() override;
  // An update refused memory leaves an empty (0 × 0) bitmap.
  void dropOutput() override;
  uint64_t heldBytes() const override { return buffer_.count() * 4; }

  // The buffer as it is; it does not update the operator (callers update a
  // dirty input first).
  PixelBuffer& getBitmap() { return buffer_; }

  // Resizes the buffer to input 0's size (without updating input 0), or to
  // DefaultBitmapSize without a bitmap input 0. Classes with a size of their
  // own keep it.
  virtual void adaptSize();

 protected:
  // Input i as a bitmap operator; null when missing or of another family.
  BitmapOperator* bitmapInput(size_t i) const { return inputAs<BitmapOperator>(this, i); }
  // Updates input i when it is dirty and returns its buffer; null when the
  // input is missing or not a bitmap.
  PixelBuffer* pullInput(size_t i);
  // What an operator that lacks a required input does: adapt the size, fill
  // opaque black, mark clean.
  void baseUpdate();

  // Parameter values, read at the point of use (each accessor updates its
  // parameter operator).
  int32_t getInt(ParamKey<ParamKind::Int> key) const { return param(key)->getValue(); }
  float getFloat(ParamKey<ParamKind::Float> key) const { return param(key)->getValue(); }
  // A colour as a pixel word (bytes R, G, B, A).
  uint32_t getColor(ParamKey<ParamKind::Color> key) const { return param(key)->getPacked(); }
  void getVec2(ParamKey<ParamKind::Vector2Int> key, int32_t out[2]) const { param(key)->get(out); }
  const char* getString(ParamKey<ParamKind::String> key) const { return param(key)->getText(); }

  PixelBuffer buffer_;
};

// Writes the size record (width, height) into `size` after checking it; a
// side that is not in 0..kMaxBitmapSide fails the reader with a message that
// names the class and the size. A side of 0 gives an empty bitmap.
bool readSizeRecord(Reader& reader, const char* className, BitmapSize& size);

// ---- pixels -------------------------------------------------------------------

inline constexpr uint32_t packRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return (r & 255u) | (g & 255u) << 8 | (b & 255u) << 16 | (a & 255u) << 24;
}
inline constexpr uint32_t channel(uint32_t p, int c) { return (p >> (8 * c)) & 255u; }
inline constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// A position in 1/256 of the image as a pixel coordinate: v * size / 256,
// truncated toward zero. Computed in 64 bits so that no parameter value
// overflows; the result is limited to +-2^30, far outside any image, so
// callers may add image-sized values to it without overflow.
inline int32_t toPixels(int32_t v, int32_t size) {
  int64_t p = int64_t(v) * size / 256;
  const int64_t lim = int64_t(1) << 30;
  return int32_t(p < -lim ? -lim : (p > lim ? lim : p));
}

// A coordinate wrapped into 0..n-1: the bit mask for power-of-two sizes, the
// true remainder for other sizes (where a mask would repeat some columns and
// skip others). n must be positive.
inline int32_t wrapCoord(int32_t v, int32_t n) {
  if ((n & (n - 1)) == 0) return v & (n - 1);
  const int32_t m = v % n;
  return m < 0 ? m + n : m;
}

// Below 0 gives 0, above 255 gives 255.
inline constexpr int32_t clampToByte(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Straight-alpha "colour over source" with integer arithmetic. The shift
// variant approximates (255 - alpha)(255 - a) / 255 with >> 8; the division
// variant divides exactly. This is the rule as written; OverWeights below is
// the same rule with its one variable division looked up.
enum class OverRule { Shift, Divide };
template <OverRule Rule>
inline uint32_t compositeOver(uint32_t colour, uint32_t source) {
  const int32_t a = int32_t(channel(colour, 3));
  const int32_t alpha = int32_t(channel(source, 3));
  const int32_t prod = (255 - alpha) * (255 - a);
  const int32_t d = Rule == OverRule::Shift ? prod >> 8 : prod / 255;
  const int32_t e = d == 255 ? 0 : a * 255 / (255 - d);
  uint32_t out = uint32_t(255 - d) << 24;
  for (int c = 0; c < 3; ++c) {
    const int32_t col = int32_t(channel(colour, c));
    const int32_t src = int32_t(channel(source, c));
    out |= uint32_t(col * 255 * e / 65025 + src * (255 - e) / 255) << (8 * c);
  }
  return out;
}

// The colour weight E and the output alpha of the over rule for every pair
// (colour alpha a, source alpha), indexed a * 256 + source alpha.
struct OverWeights {
  uint8_t e[65536];
  uint8_t alpha[65536];
  uint32_t packed[65536];  // e | alpha << 24, for the vector loops
  OverRule rule;           // the rule the tables hold
};
const OverWeights& overWeights(OverRule rule);

// compositeOver through the tables; colour * 255 * E / 65025 equals
// colour * E / 255 exactly, so only divisions by constants remain.
inline uint32_t compositeOver(uint32_t colour, uint32_t source, const OverWeights& w) {
  const uint32_t idx = (colour >> 24) << 8 | source >> 24;
  const uint32_t e = w.e[idx];
  uint32_t out = uint32_t(w.alpha[idx]) << 24;
  for (int c = 0; c < 3; ++c) out |= (channel(colour, c) * e / 255 + channel(source, c) * (255 - e) / 255) << (8 * c);
  return out;
}

// Gamma curves from four gamma codes (R, G, B, A; 128 = linear). Entries are
// weights out of 256 and may reach 256.
struct GammaTable {
  explicit GammaTable(const uint8_t codes[4]);
  int32_t entry[4][256];
};

}  // namespace pelmar
