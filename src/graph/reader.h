// Reader: the one bounds-checked cursor through which every operator's load
// reads the decompressed show data.
//
// A read past the end never touches memory outside the buffer: it records an
// error (the first one wins), yields zero, and every later read yields zero
// too. The loader checks `failed()` after each operator record and stops with
// the recorded message, which names the byte offset.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/containers.h"

namespace pelmar {

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  int32_t i32();
  uint32_t u32() { return static_cast<uint32_t>(i32()); }
  float f32();
  uint8_t u8();
  // A zero-terminated string; the cursor moves past the terminator.
  SimpleString str();
  // Pointer to the next n bytes (and the cursor moves past them), or null
  // after recording a truncation error.
  const uint8_t* bytes(size_t n);

  size_t cursor() const { return cursor_; }
  void seek(size_t offset) { cursor_ = offset <= size_ ? offset : size_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - cursor_; }
  const uint8_t* data() const { return data_; }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // Records a content error found by a reading class (a bad size record, an
  // image that does not decode). The message should name the bad value; the
  // reader adds the byte offset.
  void fail(const std::string& message) { failAt(cursor_, message); }
  void failAt(size_t offset, const std::string& message);

  // The one check of an element count read at `at`: it must not be negative,
  // and that many elements of at least `unit` bytes each must fit the bytes
  // left, so nothing is ever sized by a count the data cannot back. `what`
  // names the elements ("link table", "animation key"). Records the error and
  // returns false otherwise (also when the reader has failed already).
  bool checkCount(int32_t n, size_t unit, const std::string& what, size_t at);

 private:
  bool need(size_t n, const char* what);

  const uint8_t* data_;
  size_t size_;
  size_t cursor_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace pelmar
