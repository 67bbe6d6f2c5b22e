// Tests of DynArray, SimpleString, FloatArray, roundToInt and truncToInt64.
#include "base/containers.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "support/row_names.h"

namespace pelmar {
namespace {

using testing::rowName;
using testing::rowNames;

// Reads every element as an int32_t, so it only makes sense for arrays built with 4-byte elements,
// as intArray builds them.
std::vector<int32_t> contents(const DynArray& a) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < a.size(); ++i) out.push_back(a.get<int32_t>(i));
  return out;
}

// Appends the values one at a time through a pointer, so each test starts from a fresh 4-byte
// array whose first 128 bytes (32 elements) are already reserved.
DynArray intArray(const std::vector<int32_t>& values) {
  DynArray a(4);
  for (int32_t v : values) a.append(&v);
  return a;
}

// ---- DynArray ---------------------------------------------------------------

TEST(DynArray, NewArrayTakes32AppendsInPlaceAndThe33rdGrowsTo504Bytes) {
  // The growth tested here, worked through: 32 four-byte elements fill the first 128 bytes
  // exactly, and the storage must not move while they are added. The 33rd element inserts 4 bytes,
  // and the new capacity is 2 * (128 - 4 + 128) = 504.
  DynArray a(4);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.capacityBytes(), 128);
  const void* initial = a.data();
  for (int32_t i = 0; i < 32; ++i) a.appendValue(static_cast<uint32_t>(i * 3));
  EXPECT_EQ(a.capacityBytes(), 128);
  EXPECT_EQ(a.data(), initial);

  a.appendValue(96);
  EXPECT_EQ(a.capacityBytes(), 504);
  ASSERT_EQ(a.size(), 33);
  for (int32_t i = 0; i < 33; ++i) EXPECT_EQ(a.get<int32_t>(i), i * 3) << i;
}

// One row of the growth table. expectedCapacity is in bytes, not elements; the first storage holds
// 32 elements, so it is 32 * elementSize bytes.
struct GrowthCase {
  int32_t elementSize;
  int32_t countBefore;
  int32_t inserted;
  int32_t expectedCapacity;
};

// GoogleTest calls this to print the parameter when a row fails, instead of dumping the raw bytes
// of the struct.
void PrintTo(const GrowthCase& c, std::ostream* os) {
  *os << c.countBefore << " elements of " << c.elementSize << " bytes + " << c.inserted;
}

class DynArrayGrowth : public ::testing::TestWithParam<GrowthCase> {};

// The bytes follow i * 7 + 1, so no two neighbouring elements are equal. The final memcmp
// therefore catches any byte that the two appends or a reallocation dropped, duplicated or
// shifted.
TEST_P(DynArrayGrowth, CapacityAfterInsertFollowsTheGrowthRule) {
  const GrowthCase& c = GetParam();
  DynArray a(c.elementSize);
  std::vector<uint8_t> bytes(static_cast<size_t>(c.elementSize) * (c.countBefore + c.inserted));
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  a.appendN(c.countBefore, bytes.data());
  a.appendN(c.inserted, bytes.data() + static_cast<size_t>(c.elementSize) * c.countBefore);
  EXPECT_EQ(a.capacityBytes(), c.expectedCapacity);
  ASSERT_EQ(a.size(), c.countBefore + c.inserted);
  EXPECT_EQ(std::memcmp(a.data(), bytes.data(), bytes.size()), 0);
}

// The rows pin two cases. When the insert is no larger than the current capacity C, the new
// capacity is 2 * (2C - inserted bytes); for example 20 + 20 four-byte elements give 2 * (128 - 80
// + 128) = 352. When the insert is larger than C, the new capacity is twice the insert; 40
// elements give 2 * 160 = 320, whatever count came before.
INSTANTIATE_TEST_SUITE_P(
    Cases, DynArrayGrowth,
    ::testing::Values(GrowthCase{4, 31, 1, 128},  // exactly fills the storage: no growth
                      GrowthCase{4, 32, 1, 504},  // 2 * (124 + 128)
                      GrowthCase{4, 0, 40, 320},  // larger than the whole capacity: twice the insert
                      GrowthCase{4, 5, 40, 320}, GrowthCase{4, 20, 20, 2 * (128 - 80 + 128)},
                      GrowthCase{8, 32, 1, 2 * (248 + 256)},  // pointer arrays
                      GrowthCase{12, 32, 1, 2 * (372 + 384)}, GrowthCase{272, 32, 1, 2 * (8432 + 8704)}));

// insertAt takes (count, source, index): here 2 elements from block go in at index 0.
TEST(DynArray, InsertAtZeroShiftsAllElementsUp) {
  DynArray a = intArray({1, 2, 3});
  const int32_t block[] = {8, 9};
  a.insertAt(2, block, 0);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{8, 9, 1, 2, 3}));
}

// Index 2 lands between 2 and 3, and index size() (4 here) appends at the end, so both ends of the
// valid index range are exercised.
TEST(DynArray, InsertInTheMiddleAndAtCountPlaceElementsThere) {
  DynArray a = intArray({1, 2, 3});
  const int32_t mid = 7, last = 4;
  a.insertAt(1, &mid, 2);
  a.insertAt(1, &last, a.size());
  EXPECT_EQ(contents(a), (std::vector<int32_t>{1, 2, 7, 3, 4}));
}

// a.at(2) points at 30 inside the array's own storage. Shifting 1, 2, 3 up overwrites that slot
// with 20, so the expected leading 30 proves the source was read before the move.
TEST(DynArray, InsertFromItsOwnStorageCopiesTheOldValue) {
  // The source is read before the old storage goes away, both when
  // elements shift and when the array grows.
  DynArray a = intArray({10, 20, 30});
  a.insertAt(1, a.at(2), 0);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{30, 10, 20, 30}));

  // 32 elements fill the 128 bytes, so appending full.at(5) forces a reallocation while the source
  // still points into the old block. The value 105 must survive that reallocation.
  DynArray full(4);
  for (uint32_t i = 0; i < 32; ++i) full.appendValue(i + 100);
  full.append(full.at(5));
  ASSERT_EQ(full.size(), 33);
  EXPECT_EQ(full.get<int32_t>(32), 105);
}

// Indices at or past the size, negative ones and INT32_MIN all leave the array unchanged.
// INT32_MIN is included because arithmetic on it would overflow.
TEST(DynArray, RemoveAtOutOfRangeLeavesTheArrayUnchanged) {
  for (int32_t index : {3, 4, 100, -1, std::numeric_limits<int32_t>::min()}) {
    DynArray a = intArray({1, 2, 3});
    a.removeAt(index);
    EXPECT_EQ(contents(a), (std::vector<int32_t>{1, 2, 3})) << index;
  }
}

// get is not limited by size(): the removed last element is still readable inside the capacity.
TEST(DynArray, RemoveAtMovesLaterElementsDown) {
  DynArray a = intArray({1, 2, 3, 4});
  a.removeAt(3);  // last: only the count changes
  EXPECT_EQ(contents(a), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(a.get<int32_t>(3), 4);  // the storage still holds the old bytes
  a.removeAt(0);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{2, 3}));
  a.removeAt(1);
  a.removeAt(0);
  EXPECT_EQ(a.size(), 0);
}

// 40 appends grew the array to 504 bytes, and clear only resets the count. Refilling up to 126
// elements therefore needs no new allocation.
TEST(DynArray, ClearKeepsTheStorage) {
  DynArray a(4);
  for (uint32_t i = 0; i < 40; ++i) a.appendValue(i);
  const void* storage = a.data();
  a.clear();
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.capacityBytes(), 504);
  EXPECT_EQ(a.data(), storage);
}

// 504 / 4 = 126. The copies must take over the full capacity, not just the 40 used elements, so
// they can reach 126 elements at the same address and grow only on the 127th.
TEST(DynArray, CopiedAndAssignedArraysKeepCapacityAndFillItWithoutReallocating) {
  DynArray source(4);
  for (uint32_t i = 0; i < 40; ++i) source.appendValue(i);  // 504 bytes = 126 elements

  DynArray copied(source);
  DynArray assigned(12);
  // The target starts with 12-byte elements, so the assignment must also replace the element size.
  assigned.appendValue(0);  // wrong element size, replaced by the assignment
  assigned = source;

  for (DynArray* a : {&copied, &assigned}) {
    EXPECT_EQ(a->elementSize(), 4);
    EXPECT_EQ(a->capacityBytes(), 504);
    EXPECT_EQ(contents(*a), contents(source));
    EXPECT_NE(a->data(), source.data());
    const void* storage = a->data();
    while (a->size() < 126) a->appendValue(7);
    EXPECT_EQ(a->data(), storage);
    EXPECT_EQ(a->capacityBytes(), 504);
    a->appendValue(7);
    EXPECT_GT(a->capacityBytes(), 504);
  }
  EXPECT_EQ(source.size(), 40);  // the copies own their storage
}

// A self-assignment that freed its own storage before copying would read freed memory; the
// contents must stay 5, 6.
TEST(DynArray, SelfAssignmentKeepsTheContents) {
  DynArray a = intArray({5, 6});
  DynArray& alias = a;
  a = alias;
  EXPECT_EQ(contents(a), (std::vector<int32_t>{5, 6}));
}

// After the move, a must be a working empty array, not a dangling one: appending 9 must work.
TEST(DynArray, MovedArrayTakesTheStorageAndTheSourceStaysUsable) {
  DynArray a = intArray({1, 2});
  const void* storage = a.data();
  DynArray b(std::move(a));
  EXPECT_EQ(b.data(), storage);
  EXPECT_EQ(contents(b), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(a.size(), 0);
  a.appendValue(9);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{9}));
}

// Each call is invalid in some way: a negative index, a zero count, a null source, a negative
// count, an index past size() (4 > 3), or a byte count that overflows. For example, 600000000 * 4
// = 2,400,000,000 exceeds INT32_MAX. The capacity stays 128, so nothing was allocated either.
TEST(DynArray, NonsenseInsertsLeaveTheArrayUnchanged) {
  DynArray a = intArray({1, 2, 3});
  const int32_t v[] = {9, 9};
  a.insertAt(-1, v, 0);
  a.insertAt(0, v, 0);
  a.insertAt(1, nullptr, 0);
  a.insertAt(1, v, -1);
  a.insertAt(1, v, 4);
  a.insertAt(std::numeric_limits<int32_t>::max(), v, 0);  // byte count beyond 32 bits
  a.insertAt(600000000, v, 3);
  EXPECT_EQ(contents(a), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(a.capacityBytes(), 128);

  // Element sizes of zero, negative or INT32_MAX make every append a no-op rather than an
  // allocation.
  for (int32_t size : {0, -4, std::numeric_limits<int32_t>::max()}) {
    DynArray bad(size);
    bad.appendValue(1);
    bad.append(v);
    EXPECT_EQ(bad.size(), 0) << size;
  }
}

// appendValue widens the 32-bit value to the element size; in an 8-byte element it reads back
// zero-extended. appendPointer is expected to act only when the element size is sizeof(void*).
TEST(DynArray, AppendValueAndPointerFillPointerSizedElements) {
  DynArray ints(4);
  ints.appendValue(0xdeadbeefu);
  EXPECT_EQ(ints.get<uint32_t>(0), 0xdeadbeefu);

  DynArray wide(8);
  wide.appendValue(0xdeadbeefu);
  EXPECT_EQ(wide.get<uint64_t>(0), 0xdeadbeefull);

  int32_t target = 0;
  DynArray pointers(sizeof(void*));
  pointers.appendPointer(&target);
  ASSERT_EQ(pointers.size(), 1);
  EXPECT_EQ(pointers.get<int32_t*>(0), &target);
  ints.appendPointer(&target);  // wrong element size: ignored
  EXPECT_EQ(ints.size(), 1);
}

// ---- SimpleString -----------------------------------------------------------

TEST(SimpleString, NullAndEmptyAreDistinct) {
  // The null string has no buffer at all (c_str() is nullptr), while "" has a terminator. They
  // compare unequal, so a caller can tell "absent" from "empty".
  SimpleString null;
  SimpleString empty("");
  SimpleString fromNullPointer(static_cast<const char*>(nullptr));
  EXPECT_TRUE(null.isNull());
  EXPECT_EQ(null.c_str(), nullptr);
  EXPECT_TRUE(fromNullPointer.isNull());
  EXPECT_FALSE(empty.isNull());
  EXPECT_STREQ(empty.c_str(), "");
  EXPECT_EQ(empty.length(), 0);
  EXPECT_NE(null, empty);
  EXPECT_EQ(null, SimpleString());
  EXPECT_EQ(empty, SimpleString(""));
}

// Copies and assignments must own separate buffers, shown by the differing c_str() pointers.
// Assigning a default SimpleString makes the target null again.
TEST(SimpleString, ConstructionCopyAndAssignmentMakeDeepCopies) {
  SimpleString c('x');
  EXPECT_STREQ(c.c_str(), "x");
  EXPECT_EQ(c.length(), 1);

  SimpleString a("abc");
  SimpleString copy(a);
  EXPECT_EQ(copy, a);
  EXPECT_NE(copy.c_str(), a.c_str());

  SimpleString assigned("zz");
  assigned = a;
  EXPECT_EQ(assigned, a);
  EXPECT_NE(assigned.c_str(), a.c_str());
  assigned = SimpleString();
  EXPECT_TRUE(assigned.isNull());

  SimpleString& alias = a;
  a = alias;
  EXPECT_STREQ(a.c_str(), "abc");
  EXPECT_NE(SimpleString("abc"), SimpleString("abd"));
  EXPECT_NE(SimpleString("ab"), SimpleString("abc"));
}

struct ConcatCase {
  const char* a;
  const char* b;
  const char* expected;  // nullptr: the null string
};

// Null acts as a neutral operand: null + "abc" is "abc", and only null + null stays null. "" + ""
// gives the empty string, not null.
const ConcatCase kConcatCases[] = {
    {nullptr, nullptr, nullptr}, {nullptr, "abc", "abc"}, {"abc", nullptr, "abc"}, {"", "", ""},
    {"ab", "cd", "abcd"},        {"", "xy", "xy"},
};

class SimpleStringConcat : public ::testing::TestWithParam<ConcatCase> {};

TEST_P(SimpleStringConcat, ConcatenationHandlesNullAndEmptyOperands) {
  const ConcatCase& c = GetParam();
  SimpleString r = SimpleString(c.a) + SimpleString(c.b);
  if (!c.expected) {
    EXPECT_TRUE(r.isNull()) << (c.a ? c.a : "null") << " + " << (c.b ? c.b : "null");
  } else {
    ASSERT_FALSE(r.isNull()) << c.expected;
    EXPECT_STREQ(r.c_str(), c.expected);
  }
}

// rowNames turns each row's operands into a readable test name, so a failing row is identified in
// the output.
INSTANTIATE_TEST_SUITE_P(SimpleString, SimpleStringConcat, ::testing::ValuesIn(kConcatCases),
                         rowNames([](const ConcatCase& c) { return rowName(c.a, "plus", c.b); }));

struct SubstringCase {
  const char* text;  // nullptr: the null string
  int32_t start, end;
  const char* expected;
};

// The start is clamped into 0 .. length - 1 and the end into the string; an end at or before the
// start gives "". For example, 10..20 on "hello" becomes 4..5, giving "o". Even a null source
// yields "" rather than null.
const SubstringCase kSubstringCases[] = {
    {"hello", -5, 100, "hello"}, {"hello", 3, 3, ""},    {"hello", 1, 3, "el"}, {"hello", 4, 2, ""},
    {"hello", 0, 5, "hello"},    {"hello", 10, 20, "o"},  // start clamps to the last character
    {"hello", 2, -1, ""},        {"", 0, 1, ""},         {"", -3, 3, ""},       {nullptr, 0, 4, ""},
};

class SimpleStringSubstring : public ::testing::TestWithParam<SubstringCase> {};

TEST_P(SimpleStringSubstring, SubstringClampsItsRangeAndNeverReturnsNull) {
  const SubstringCase& c = GetParam();
  SimpleString r = SimpleString(c.text).substring(c.start, c.end);
  ASSERT_FALSE(r.isNull()) << c.start << ".." << c.end;
  EXPECT_STREQ(r.c_str(), c.expected) << (c.text ? c.text : "null") << " " << c.start << ".." << c.end;
}

INSTANTIATE_TEST_SUITE_P(SimpleString, SimpleStringSubstring, ::testing::ValuesIn(kSubstringCases),
                         rowNames([](const SubstringCase& c) { return rowName(c.text, c.start, c.end); }));

struct InsertCase {
  const char* text;
  const char* inserted;
  int32_t position;
  const char* expected;
};

// The position is 1-based: 1 puts the text first and length + 1 appends it. Positions 0, negative,
// or beyond length + 1 leave the string as it was, and a null or empty inserted string changes
// nothing.
const InsertCase kInsertCases[] = {
    {"world", "hello ", 1, "hello world"},
    {"ac", "b", 2, "abc"},
    {"ab", "c", 3, "abc"},
    {"ab", "x", 0, "ab"},
    {"ab", "x", -4, "ab"},
    {"ab", "x", 4, "ab"},
    {"ab", "", 2, "ab"},
    {"", "x", 1, "x"},
    {nullptr, "x", 1, "x"},
    {"ab", nullptr, 1, "ab"},
};

class SimpleStringInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(SimpleStringInsert, InsertPlacesTextAfterPositionMinusOneCharacters) {
  const InsertCase& c = GetParam();
  SimpleString s(c.text);
  s.insert(SimpleString(c.inserted), c.position);
  EXPECT_STREQ(s.c_str(), c.expected) << c.position;
}

INSTANTIATE_TEST_SUITE_P(SimpleString, SimpleStringInsert, ::testing::ValuesIn(kInsertCases),
                         rowNames([](const InsertCase& c) {
                           return rowName(c.inserted, "into", c.text, "at", c.position);
                         }));

struct FromIntCase {
  int32_t value;
  const char* text;
};

// INT32_MIN cannot be negated in int32_t, so a conversion that negates before writing its digits
// would fail on that row.
const FromIntCase kFromIntCases[] = {
    {0, "0"},
    {7, "7"},
    {-42, "-42"},
    {1000, "1000"},
    {std::numeric_limits<int32_t>::max(), "2147483647"},
    {std::numeric_limits<int32_t>::min(), "-2147483648"},
};

class SimpleStringFromInt : public ::testing::TestWithParam<FromIntCase> {};

TEST_P(SimpleStringFromInt, FromIntWritesDecimalTextIncludingTheExtremes) {
  const FromIntCase& c = GetParam();
  EXPECT_STREQ(SimpleString::fromInt(c.value).c_str(), c.text);
}

INSTANTIATE_TEST_SUITE_P(SimpleString, SimpleStringFromInt, ::testing::ValuesIn(kFromIntCases),
                         rowNames([](const FromIntCase& c) { return rowName(c.value); }));

// ---- FloatArray -------------------------------------------------------------

TEST(FloatArray, ConstructionZeroesTheValues) {
  // Both a default and a negative count give count 0 with no storage, never a zero-length
  // allocation.
  FloatArray a(5);
  ASSERT_EQ(a.count, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(a.values[i], 0.0f);
  FloatArray none;
  EXPECT_EQ(none.count, 0);
  EXPECT_EQ(none.values, nullptr);
  FloatArray negative(-3);
  EXPECT_EQ(negative.count, 0);
  EXPECT_EQ(negative.values, nullptr);
}

// Resizing to the same count keeps both the buffer and its values. A different positive count gets
// new storage, which is only checked for size here. A negative count is ignored (count stays 8),
// and zero frees the storage to nullptr.
TEST(FloatArray, ResizeToTheSameCountKeepsTheValuesAndOtherCountsReplaceTheStorage) {
  FloatArray a(3);
  a.values[0] = 1.5f;
  a.values[2] = -2.0f;
  float* storage = a.values;
  a.resize(3);
  EXPECT_EQ(a.values, storage);
  EXPECT_EQ(a.values[0], 1.5f);
  EXPECT_EQ(a.values[2], -2.0f);

  a.resize(8);
  EXPECT_EQ(a.count, 8);
  ASSERT_NE(a.values, nullptr);
  a.values[7] = 3.0f;  // the new storage holds 8 floats

  a.resize(-1);
  EXPECT_EQ(a.count, 8);
  a.resize(0);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.values, nullptr);
}

// Writing 9 into each copy leaves a.values[0] at 4, which proves neither copy shares storage.
// Assigning an empty array frees the target back to count 0 and nullptr.
TEST(FloatArray, CopiesAreDeep) {
  FloatArray a(2);
  a.values[0] = 4.0f;
  a.values[1] = 5.0f;
  FloatArray copy(a);
  FloatArray assigned(7);
  assigned = a;
  for (FloatArray* c : {&copy, &assigned}) {
    ASSERT_EQ(c->count, 2);
    EXPECT_NE(c->values, a.values);
    EXPECT_EQ(c->values[0], 4.0f);
    EXPECT_EQ(c->values[1], 5.0f);
    c->values[0] = 9.0f;
  }
  EXPECT_EQ(a.values[0], 4.0f);
  FloatArray empty;
  assigned = empty;
  EXPECT_EQ(assigned.count, 0);
  EXPECT_EQ(assigned.values, nullptr);
}

// ---- numeric conversions ----------------------------------------------------

struct RoundCase {
  float x;
  int32_t expected;
};

// Worked through the add-a-half-in-double rule: -1.7 + 0.5 = -1.2, which truncates to -1; -2.5 +
// 0.5 = -2.0, giving -2; -0.5 gives 0. For 0.49999997f the double sum is 0.99999997, which
// truncates to 0. 2147483520 + 0.5 still fits in int32.
const RoundCase kRoundCases[] = {
    {-0.5f, 0},
    {0.5f, 1},
    {2.5f, 3},
    {-1.7f, -1},
    {0.49f, 0},
    {-2.5f, -2},
    {1.5f, 2},
    {0.49999997f, 0},  // 1.0 if the sum were rounded to float
    // The processor's rule: INT32_MIN for NaN and outside the int32 range.
    {3e9f, std::numeric_limits<int32_t>::min()},
    {1e10f, std::numeric_limits<int32_t>::min()},
    {-3e9f, std::numeric_limits<int32_t>::min()},
    {std::nanf(""), std::numeric_limits<int32_t>::min()},
    {2147483520.0f, 2147483520},  // the largest float below 2^31 stays
};

class RoundToIntRows : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToIntRows, AddsAHalfInDoubleAndTruncatesTowardZeroWithInt32MinOutOfRange) {
  const RoundCase& c = GetParam();
  EXPECT_EQ(roundToInt(c.x), c.expected) << c.x;
}

INSTANTIATE_TEST_SUITE_P(RoundToInt, RoundToIntRows, ::testing::ValuesIn(kRoundCases),
                         rowNames([](const RoundCase& c) { return rowName(c.x); }));

// volatile keeps the compiler from folding the conversions at build time, so each one runs under
// the rounding mode just set. 1e15 + 0.5 is exact in a double and must truncate to 1e15 in every
// mode.
TEST(TruncToInt64, TruncatesTowardZeroUnderEveryRoundingMode) {
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    volatile double up = 2.9, down = -2.9, half = 2.5, big = 1e15 + 0.5;
    EXPECT_EQ(truncToInt64(up), 2) << mode;
    EXPECT_EQ(truncToInt64(down), -2) << mode;
    EXPECT_EQ(truncToInt64(half), 2) << mode;
    EXPECT_EQ(truncToInt64(big), 1000000000000000LL) << mode;
  }
  // The rounding mode is shared floating-point state, so it is restored here before any later test
  // in the process runs. INT64_MIN doubles as the out-of-range and NaN result, so -2^63, a real
  // value, gives the same answer.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(truncToInt64(1e30), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(truncToInt64(-1e30), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(truncToInt64(std::nan("")), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(truncToInt64(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
}

}  // namespace
}  // namespace pelmar
