// DynArray, SimpleString, FloatArray and the numeric conversions.
#include "base/containers.h"

#include "base/convert.h"
#include "base/memory_account.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace pelmar {

namespace {

constexpr int64_t kMaxBytes = std::numeric_limits<int32_t>::max();

void copyBytes(void* dst, const void* src, int64_t n) {
  if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
}

// Text blocks are charged to the memory account by their size (length plus
// terminator); the block is freed through freeText, which credits the same
// figure, since the text of a block never changes after it is written.
char* allocText(size_t bytes) {
  if (!memory::tryCharge(bytes, "text")) return nullptr;
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) memory::credit(bytes);
  return block;
}

void freeText(char* block) {
  if (!block) return;
  memory::credit(std::strlen(block) + 1);
  std::free(block);
}

// A heap copy of len bytes of s plus a terminator; null when out of memory
// or past the memory budget.
char* duplicate(const char* s, size_t len) {
  char* block = allocText(len + 1);
  if (!block) return nullptr;
  copyBytes(block, s, static_cast<int64_t>(len));
  block[len] = 0;
  return block;
}

// Storage of a float array: n floats (zeroed when `zero`). Running out of
// memory throws, so a caller that writes every element never writes through
// null; the player reports it with what it was building.
// The bytes are charged to the memory account first; past the budget it
// throws MemoryRefused, which the graph turns into an empty output.
float* floatStorage(int32_t n, bool zero) {
  const uint64_t bytes = static_cast<uint64_t>(n) * sizeof(float);
  if (!memory::tryCharge(bytes, "float array")) throw MemoryRefused(bytes);
  void* p =
      zero ? std::calloc(static_cast<size_t>(n), sizeof(float)) : std::malloc(static_cast<size_t>(n) * sizeof(float));
  if (!p) {
    memory::credit(bytes);
    throw std::bad_alloc();
  }
  return static_cast<float*>(p);
}

void freeFloats(float* values, int32_t count) {
  if (!values) return;
  memory::credit(static_cast<uint64_t>(count) * sizeof(float));
  std::free(values);
}

}  // namespace

// ---- DynArray ---------------------------------------------------------------

DynArray::DynArray(int32_t elementSize) {
  // Non-positive or huge element sizes give an inert array that ignores inserts.
  if (elementSize <= 0 || static_cast<int64_t>(elementSize) * 32 > kMaxBytes) return;
  elementSize_ = elementSize;
  data_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(elementSize) * 32));
  if (data_) capacityBytes_ = elementSize * 32;
}

DynArray::DynArray(const DynArray& other) : elementSize_(other.elementSize_) {
  if (other.capacityBytes_ > 0) data_ = static_cast<uint8_t*>(std::malloc(other.capacityBytes_));
  if (!data_) return;
  count_ = other.count_;
  capacityBytes_ = other.capacityBytes_;
  copyBytes(data_, other.data_, static_cast<int64_t>(count_) * elementSize_);
}

DynArray::DynArray(DynArray&& other) noexcept
    : elementSize_(other.elementSize_), count_(other.count_), capacityBytes_(other.capacityBytes_), data_(other.data_) {
  other.count_ = 0;
  other.capacityBytes_ = 0;
  other.data_ = nullptr;
}

DynArray& DynArray::operator=(const DynArray& other) {
  if (this == &other) return *this;
  std::free(data_);
  data_ = nullptr;
  elementSize_ = other.elementSize_;
  count_ = 0;
  capacityBytes_ = 0;
  if (other.capacityBytes_ > 0) data_ = static_cast<uint8_t*>(std::malloc(other.capacityBytes_));
  if (!data_) return *this;
  count_ = other.count_;
  capacityBytes_ = other.capacityBytes_;
  copyBytes(data_, other.data_, static_cast<int64_t>(count_) * elementSize_);
  return *this;
}

DynArray& DynArray::operator=(DynArray&& other) noexcept {
  if (this == &other) return *this;
  std::free(data_);
  elementSize_ = other.elementSize_;
  count_ = other.count_;
  capacityBytes_ = other.capacityBytes_;
  data_ = other.data_;
  other.count_ = 0;
  other.capacityBytes_ = 0;
  other.data_ = nullptr;
  return *this;
}

DynArray::~DynArray() { std::free(data_); }

void DynArray::insertAt(int32_t n, const void* source, int32_t position) {
  if (n <= 0 || !source || elementSize_ <= 0 || position < 0 || position > count_) return;
  const int64_t es = elementSize_;
  const int64_t used = count_ * es;
  const int64_t added = n * es;
  if (used + added > kMaxBytes) return;

  // Grow when the new elements do not fit: twice |capacity - added| + capacity,
  // which at least doubles the storage (a full 128-byte array receiving one
  // 4-byte element grows to 504 bytes; an insert larger than the whole
  // capacity grows to twice the inserted size).
  const int64_t capacity = capacityBytes_;
  int64_t newCapacity = capacity;
  if (used > capacity - added) {
    const int64_t gap = capacity > added ? capacity - added : added - capacity;
    newCapacity = 2 * (gap + capacity);
    if (newCapacity > kMaxBytes) newCapacity = kMaxBytes;
  }

  const int64_t front = position * es;
  if (newCapacity != capacity || position < count_) {
    // Build the result in a fresh block and free the old one last, so a
    // source that points into this array's own storage stays readable.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(newCapacity)));
    if (!block) return;
    copyBytes(block, data_, front);
    copyBytes(block + front + added, data_ + front, used - front);
    copyBytes(block + front, source, added);
    std::free(data_);
    data_ = block;
    capacityBytes_ = static_cast<int32_t>(newCapacity);
  } else {
    std::memmove(data_ + front, source, static_cast<size_t>(added));
  }
  count_ += n;
}

void DynArray::appendValue(uint32_t value) {
  if (elementSize_ > static_cast<int32_t>(sizeof(uint64_t))) return;
  uint64_t wide = value;  // little-endian: the low bytes come first
  insertAt(1, &wide, count_);
}

void DynArray::appendPointer(const void* pointer) {
  if (elementSize_ != static_cast<int32_t>(sizeof(void*))) return;
  insertAt(1, &pointer, count_);
}

void DynArray::removeAt(int32_t index) {
  if (index < 0 || index >= count_) return;
  if (index < count_ - 1) {
    const int64_t es = elementSize_;
    std::memmove(data_ + index * es, data_ + (index + 1) * es, static_cast<size_t>((count_ - 1 - index) * es));
  }
  --count_;
}

// ---- SimpleString -----------------------------------------------------------

SimpleString::SimpleString(char c) {
  text_ = allocText(2);
  if (text_) {
    text_[0] = c;
    text_[1] = 0;
  }
}

SimpleString::SimpleString(const char* s) {
  if (s) text_ = duplicate(s, std::strlen(s));
}

SimpleString::SimpleString(const SimpleString& other) {
  if (other.text_) text_ = duplicate(other.text_, std::strlen(other.text_));
}

SimpleString::SimpleString(SimpleString&& other) noexcept : text_(other.text_) { other.text_ = nullptr; }

SimpleString& SimpleString::operator=(const SimpleString& other) {
  if (this == &other) return *this;
  char* copy = other.text_ ? duplicate(other.text_, std::strlen(other.text_)) : nullptr;
  freeText(text_);
  text_ = copy;
  return *this;
}

SimpleString& SimpleString::operator=(SimpleString&& other) noexcept {
  if (this == &other) return *this;
  freeText(text_);
  text_ = other.text_;
  other.text_ = nullptr;
  return *this;
}

SimpleString::~SimpleString() { freeText(text_); }

int32_t SimpleString::length() const { return text_ ? static_cast<int32_t>(std::strlen(text_)) : 0; }

bool operator==(const SimpleString& a, const SimpleString& b) {
  if (!a.text_ || !b.text_) return a.text_ == b.text_;
  return std::strcmp(a.text_, b.text_) == 0;
}

SimpleString operator+(const SimpleString& a, const SimpleString& b) {
  if (!a.text_) return b;
  if (!b.text_) return a;
  const size_t la = std::strlen(a.text_);
  const size_t lb = std::strlen(b.text_);
  SimpleString result;
  result.text_ = allocText(la + lb + 1);
  if (!result.text_) return result;
  copyBytes(result.text_, a.text_, static_cast<int64_t>(la));
  copyBytes(result.text_ + la, b.text_, static_cast<int64_t>(lb));
  result.text_[la + lb] = 0;
  return result;
}

void SimpleString::insert(SimpleString s, int32_t position) {
  const int32_t len = length();
  if (position <= 0 || position > len + 1 || !s.text_) return;
  const int64_t front = position - 1;
  const int64_t ls = s.length();
  char* block = allocText(static_cast<size_t>(len + ls + 1));
  if (!block) return;
  copyBytes(block, text_, front);
  copyBytes(block + front, s.text_, ls);
  copyBytes(block + front + ls, text_ + front, len - front);
  block[len + ls] = 0;
  freeText(text_);
  text_ = block;
}

SimpleString SimpleString::substring(int32_t start, int32_t end) const {
  const int32_t len = length();
  if (start > len - 1) start = len - 1;
  if (start < 0) start = 0;
  if (end > len) end = len;
  if (end < 0) end = 0;
  SimpleString result;
  if (start >= end) {
    result.text_ = duplicate("", 0);
  } else {
    result.text_ = duplicate(text_ + start, static_cast<size_t>(end - start));
  }
  return result;
}

SimpleString SimpleString::fromInt(int32_t v) {
  // Digits from the last one forward; the magnitude is 64-bit so that
  // INT32_MIN, whose magnitude has no int32 value, comes out right.
  char digits[16];
  char* p = digits + sizeof(digits);
  *--p = 0;
  int64_t magnitude = v < 0 ? -static_cast<int64_t>(v) : v;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (v < 0) *--p = '-';
  return SimpleString(p);
}

// ---- FloatArray -------------------------------------------------------------

FloatArray::FloatArray(int32_t n) {
  if (n <= 0) return;
  values = floatStorage(n, true);
  count = n;
}

FloatArray::FloatArray(const FloatArray& other) {
  if (other.count <= 0 || !other.values) return;
  values = floatStorage(other.count, false);
  count = other.count;
  copyBytes(values, other.values, static_cast<int64_t>(count) * sizeof(float));
}

FloatArray::FloatArray(FloatArray&& other) noexcept : count(other.count), values(other.values) {
  other.count = 0;
  other.values = nullptr;
}

FloatArray& FloatArray::operator=(const FloatArray& other) {
  if (this == &other) return *this;
  freeFloats(values, count);
  values = nullptr;
  count = 0;
  if (other.count <= 0 || !other.values) return *this;
  values = floatStorage(other.count, false);
  count = other.count;
  copyBytes(values, other.values, static_cast<int64_t>(count) * sizeof(float));
  return *this;
}

FloatArray& FloatArray::operator=(FloatArray&& other) noexcept {
  if (this == &other) return *this;
  freeFloats(values, count);
  count = other.count;
  values = other.values;
  other.count = 0;
  other.values = nullptr;
  return *this;
}

FloatArray::~FloatArray() { freeFloats(values, count); }

void FloatArray::resize(int32_t n) {
  if (n < 0 || n == count) return;
  freeFloats(values, count);
  values = nullptr;
  count = 0;
  if (n == 0) return;
  values = floatStorage(n, false);
  count = n;
}

// ---- numeric conversions ----------------------------------------------------

int32_t roundToInt(float x) {
  // The one float-to-int rule of the engine (see base/convert.h): NaN and
  // values outside the int32 range give INT32_MIN.
  return truncToInt32(static_cast<double>(x) + 0.5);
}

int64_t truncToInt64(double x) {
  // A float-to-integer conversion always truncates, independent of the
  // floating-point rounding mode. NaN and values outside the int64 range
  // give INT64_MIN, as the processor's conversion does.
  if (x >= -9223372036854775808.0 && x < 9223372036854775808.0) return static_cast<int64_t>(x);
  return std::numeric_limits<int64_t>::min();
}

}  // namespace pelmar
