// Helpers of the bitmap tests: a bitmap with pixels set by the test,
// parameter setters by name, and show-data records for load().
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/bitmap_operator.h"
#include "graph/params.h"
#include "graph/reader.h"
#include "support/param_setters.h"

namespace pelmar::test {

// A source bitmap whose pixels the test writes; it never changes them itself.
class FixedBitmap : public BitmapOperator {
 public:
  FixedBitmap(int32_t w, int32_t h, uint32_t fill = 0) : BitmapOperator(w, h) { buffer_.fill(fill); }
  TypeId typeId() const override { return 0; }
  void adaptSize() override {}
  void update() override { markClean(); }
  void set(int32_t x, int32_t y, uint32_t p) { buffer_.at(x, y) = p; }
  // Every pixel from f(x, y).
  template <class F>
  void generate(F f) {
    for (int32_t y = 0; y < buffer_.height; ++y)
      for (int32_t x = 0; x < buffer_.width; ++x) buffer_.at(x, y) = f(x, y);
  }
};

// Parameter setters by name: tests/support/param_setters.h.
using testing::setColor;
using testing::setFloat;
using testing::setInt;
using testing::setString;
using testing::setVec2i;

// Builds show-data bytes for load().
struct Record {
  std::vector<uint8_t> bytes;
  Record& i32(int32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(uint32_t(v) >> (8 * k)));
    return *this;
  }
  Record& u8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Record& raw(const std::vector<uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // A constant parameter record: tag 0 and the value.
  Record& constInt(int32_t v) { return u8(0).i32(v); }
  Record& constColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return u8(0).i32(int32_t(packRGBA(r, g, b, a))); }
  Reader reader() const { return Reader(bytes.data(), bytes.size()); }
};

inline std::string rgba(uint32_t p) {
  return "(" + std::to_string(channel(p, 0)) + ", " + std::to_string(channel(p, 1)) + ", " +
         std::to_string(channel(p, 2)) + ", " + std::to_string(channel(p, 3)) + ")";
}

}  // namespace pelmar::test
