// Reader: bounds-checked little-endian reads of the show data.
#include "graph/reader.h"

#include <cstring>

namespace pelmar {

// Returns false without recording anything once the reader has failed. It compares n with the
// bytes left instead of adding n to the cursor, so a very large n cannot wrap the sum. For
// example, with size 10 and cursor 8, need(4) fails with "needs 4 bytes, 2 left".
bool Reader::need(size_t n, const char* what) {
  if (failed_) return false;
  if (n > size_ - cursor_) {
    failAt(cursor_, std::string("truncated data: ") + what + " needs " + std::to_string(n) + " bytes, " +
                        std::to_string(size_ - cursor_) + " left");
    // Parking the cursor at the end makes remaining() report zero after a truncation.
    cursor_ = size_;
    return false;
  }
  return true;
}

void Reader::failAt(size_t offset, const std::string& message) {
  // The first error wins: later calls keep its message and offset.
  if (failed_) return;
  failed_ = true;
  error_ = message + " (at byte " + std::to_string(offset) + ")";
}

bool Reader::checkCount(int32_t n, size_t unit, const std::string& what, size_t at) {
  if (failed_) return false;
  if (n < 0) {
    failAt(at, what + " count " + std::to_string(n) + " is negative");
    return false;
  }
  // Dividing the bytes left by unit avoids overflowing n * unit, so unit must be nonzero. For
  // example, with 100 bytes left and unit 22, n = 4 passes and n = 5 fails.
  if (size_t(n) > remaining() / unit) {
    failAt(at, what + " count " + std::to_string(n) + " needs at least " + std::to_string(uint64_t(n) * unit) +
                   " bytes, " + std::to_string(remaining()) + " remain (" + what + " of " + std::to_string(n) +
                   " entries of " + std::to_string(unit) + " bytes)");
    return false;
  }
  return true;
}

int32_t Reader::i32() {
  if (!need(4, "a 32-bit value")) return 0;
  // Assembles the bytes lowest first, so the value is little-endian whatever the host order.
  uint32_t v = uint32_t(data_[cursor_]) | uint32_t(data_[cursor_ + 1]) << 8 | uint32_t(data_[cursor_ + 2]) << 16 |
               uint32_t(data_[cursor_ + 3]) << 24;
  cursor_ += 4;
  return static_cast<int32_t>(v);
}

float Reader::f32() {
  // Takes its bounds check from i32 and copies the bits into the float; after a failed read the
  // bits are zero, giving 0.0f.
  uint32_t bits = static_cast<uint32_t>(i32());
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint8_t Reader::u8() {
  if (!need(1, "a byte")) return 0;
  return data_[cursor_++];
}

SimpleString Reader::str() {
  if (failed_) return SimpleString("");
  // The search is limited to the bytes left, so a missing terminator (or a cursor already at the
  // end) fails instead of reading past the buffer.
  const void* end = std::memchr(data_ + cursor_, 0, size_ - cursor_);
  if (!end) {
    failAt(cursor_, "truncated data: string without its terminating zero byte");
    cursor_ = size_;
    return SimpleString("");
  }
  SimpleString s(reinterpret_cast<const char*>(data_ + cursor_));
  // Moves the cursor one byte past the terminator.
  cursor_ = static_cast<const uint8_t*>(end) - data_ + 1;
  return s;
}

const uint8_t* Reader::bytes(size_t n) {
  if (!need(n, "a block")) return nullptr;
  const uint8_t* p = data_ + cursor_;
  cursor_ += n;
  return p;
}

}  // namespace pelmar
