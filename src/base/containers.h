// Containers, strings and numeric conversions shared by the whole player.
//
//   DynArray      growable array of fixed-size plain elements, moved as raw bytes
//   SimpleString  heap byte string that is either null or zero-terminated
//   FloatArray    counted float buffer
//   roundToInt, truncToInt64
//
// The containers hold plain data only: elements are copied bytewise and never
// constructed or destroyed one by one. Sizes that make no sense (negative
// counts, byte counts beyond 32 bits) are ignored instead of touching memory,
// because many of them come straight from the data file.
#pragma once

#include <cstdint>

namespace pelmar {

class DynArray {
 public:
  // Starts empty with room for 32 elements.
  explicit DynArray(int32_t elementSize);
  DynArray(const DynArray& other);
  DynArray(DynArray&& other) noexcept;
  DynArray& operator=(const DynArray& other);
  DynArray& operator=(DynArray&& other) noexcept;
  ~DynArray();

  // Inserts n elements read from source so that the first becomes element
  // `position` (0 <= position <= size()). Does nothing for n <= 0, a null
  // source, a position out of range or a byte count beyond 32 bits.
  void insertAt(int32_t n, const void* source, int32_t position);
  void append(const void* element) { insertAt(1, element, count_); }
  void appendN(int32_t n, const void* source) { insertAt(n, source, count_); }
  // Appends a 32-bit value, zero-extended or truncated to the element size
  // (little-endian); does nothing for elements wider than 8 bytes.
  void appendValue(uint32_t value);
  // Appends a pointer; only for arrays with elementSize == sizeof(void*).
  void appendPointer(const void* pointer);

  // Removes element index; an index outside 0 .. size()-1 does nothing.
  void removeAt(int32_t index);
  // Forgets all elements and keeps the storage.
  void clear() { count_ = 0; }

  // Address of element i; no bounds check.
  void* at(int32_t i) { return data_ + static_cast<int64_t>(i) * elementSize_; }
  const void* at(int32_t i) const { return data_ + static_cast<int64_t>(i) * elementSize_; }
  template <class T>
  T& get(int32_t i) {
    return *static_cast<T*>(at(i));
  }
  template <class T>
  const T& get(int32_t i) const {
    return *static_cast<const T*>(at(i));
  }

  int32_t size() const { return count_; }
  int32_t elementSize() const { return elementSize_; }
  int32_t capacityBytes() const { return capacityBytes_; }
  void* data() { return data_; }
  const void* data() const { return data_; }

 private:
  int32_t elementSize_ = 0;
  int32_t count_ = 0;
  int32_t capacityBytes_ = 0;
  uint8_t* data_ = nullptr;
};

class SimpleString {
 public:
  SimpleString() = default;  // null
  explicit SimpleString(char c);
  SimpleString(const char* s);  // a null pointer gives the null string
  SimpleString(const SimpleString& other);
  SimpleString(SimpleString&& other) noexcept;
  SimpleString& operator=(const SimpleString& other);
  SimpleString& operator=(SimpleString&& other) noexcept;
  ~SimpleString();

  // The block pointer; null for the null string.
  const char* c_str() const { return text_; }
  bool isNull() const { return text_ == nullptr; }
  // Bytes before the terminator; 0 for the null string.
  int32_t length() const;

  // Bytewise comparison including the terminator. Two null strings are
  // equal; a null string differs from every non-null one.
  friend bool operator==(const SimpleString& a, const SimpleString& b);
  friend bool operator!=(const SimpleString& a, const SimpleString& b) { return !(a == b); }

  // null + null is null, null + s is a copy of s, and two empty strings
  // give the empty (non-null) string.
  friend SimpleString operator+(const SimpleString& a, const SimpleString& b);

  // Places s after the first position - 1 characters (position 1 puts it in
  // front). position <= 0 or position > length() + 1 leaves the string as
  // it is. A null string takes part as the empty string.
  void insert(SimpleString s, int32_t position);

  // The half-open byte range [start, end), start clamped to 0 .. length-1
  // and end to 0 .. length. An empty range gives the empty string, never null.
  SimpleString substring(int32_t start, int32_t end) const;

  // Decimal text of v: no leading zeros, '-' for negatives, right for INT32_MIN.
  static SimpleString fromInt(int32_t v);

 private:
  char* text_ = nullptr;
};

class FloatArray {
 public:
  // n floats, all 0; null storage for n <= 0.
  explicit FloatArray(int32_t n = 0);
  FloatArray(const FloatArray& other);
  FloatArray(FloatArray&& other) noexcept;
  FloatArray& operator=(const FloatArray& other);
  FloatArray& operator=(FloatArray&& other) noexcept;
  ~FloatArray();

  // Same count: nothing. Otherwise the storage is replaced by n floats that
  // are NOT initialised (callers write every element); null for n == 0.
  // Negative n does nothing. Running out of memory throws std::bad_alloc
  // and leaves the array empty (as do the constructors and assignment).
  void resize(int32_t n);

  int32_t count = 0;
  float* values = nullptr;
};

// x widened to double, plus 0.5, truncated toward zero (-1.7 -> -1, 2.5 -> 3,
// -0.5 -> 0). NaN and values beyond the int32 range give INT32_MIN, the
// engine's one float-to-int rule (base/convert.h).
int32_t roundToInt(float x);
// x truncated toward zero whatever the rounding mode. NaN and values beyond
// the int64 range give INT64_MIN, as the processor's conversion does.
int64_t truncToInt64(double x);

}  // namespace pelmar
