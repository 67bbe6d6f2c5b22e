// The memory account: charges within the budget pass, a charge past it is
// refused before anything is allocated and leaves the figure as it was, every
// container that charges gives its bytes back when it frees them, and two
// threads charging at once neither lose nor invent a byte.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/containers.h"
#include "base/memory_account.h"

namespace pelmar {
namespace {

// Each test starts from an empty account with its own budget and puts the
// "no limit" budget back, so other tests in the program are not limited.
class MemoryAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = memory::used();
    memory::setBudget(0);
  }
  void TearDown() override { memory::setBudget(0); }
  // Bytes charged by this test so far.
  uint64_t charged() const { return memory::used() - base_; }
  uint64_t base_ = 0;
};

TEST_F(MemoryAccountTest, ChargesPastTheBudgetAreRefusedAndChangeNothing) {
  memory::setBudget(base_ + 1000);
  const uint64_t refusalsBefore = memory::refusals();
  EXPECT_TRUE(memory::tryCharge(600));
  EXPECT_TRUE(memory::tryCharge(400));  // exactly up to the budget
  EXPECT_EQ(charged(), 1000u);
  EXPECT_FALSE(memory::tryCharge(1));
  EXPECT_FALSE(memory::tryCharge(UINT64_MAX));  // no wrap-around past 2^64
  EXPECT_EQ(charged(), 1000u);
  EXPECT_EQ(memory::refusals(), refusalsBefore + 2);
  memory::credit(1000);
  EXPECT_EQ(charged(), 0u);
  EXPECT_TRUE(memory::tryCharge(1000));
  memory::credit(1000);
}

TEST_F(MemoryAccountTest, HeldChargesFollowTheirSizeAndGoWithTheirHolder) {
  memory::setBudget(base_ + 1000);
  {
    MemoryCharge a;
    EXPECT_TRUE(a.set(700));
    EXPECT_FALSE(a.set(1001));  // refused: the old amount stays
    EXPECT_EQ(a.bytes(), 700u);
    EXPECT_TRUE(a.set(1000));  // growth charges only the difference
    EXPECT_TRUE(a.set(10));
    EXPECT_EQ(charged(), 10u);
    MemoryCharge b(std::move(a));
    EXPECT_EQ(a.bytes(), 0u);
    EXPECT_EQ(charged(), 10u);
  }
  EXPECT_EQ(charged(), 0u);
}

TEST_F(MemoryAccountTest, ContainersChargeWhatTheyHoldAndRefuseWhatWouldPassTheBudget) {
  memory::setBudget(base_ + 4096);
  {
    FloatArray a(100);
    EXPECT_EQ(charged(), 400u);
    a.resize(200);
    EXPECT_EQ(charged(), 800u);
    FloatArray copy = a;
    EXPECT_EQ(charged(), 1600u);
    // Past the budget a float array throws (its callers write every element
    // they asked for) and is left empty.
    EXPECT_THROW(a.resize(2000), MemoryRefused);
    EXPECT_EQ(a.count, 0);
    EXPECT_EQ(a.values, nullptr);
    EXPECT_EQ(charged(), 800u);

    SimpleString s("hello");  // five letters and the terminator
    EXPECT_EQ(charged(), 806u);
    SimpleString joined = s + SimpleString(" world");
    EXPECT_EQ(charged(), 806u + 12);  // the " world" operand is gone
    joined.insert(SimpleString("!"), 1);
    EXPECT_EQ(charged(), 806u + 13);
    // A text past the budget is the null string, not a crash.
    std::string big(4000, 'x');
    SimpleString refused(big.c_str());
    EXPECT_TRUE(refused.isNull());

    ChargedVector<double> v;
    v.reserve(10);
    EXPECT_EQ(charged(), 806u + 13 + 80);
    EXPECT_THROW(v.reserve(1000), MemoryRefused);
    EXPECT_EQ(v.capacity(), 10u);
  }
  EXPECT_EQ(charged(), 0u);
}

TEST_F(MemoryAccountTest, TwoThreadsChargingAtOnceKeepAnExactFigure) {
  memory::setBudget(base_ + 1000000);
  auto work = [] {
    for (int i = 0; i < 100000; ++i) {
      if (memory::tryCharge(7)) memory::credit(7);
      MemoryCharge c;
      c.set(uint64_t(i % 13));
    }
  };
  std::thread other(work);
  work();
  other.join();
  EXPECT_EQ(charged(), 0u);
  EXPECT_GE(memory::peak(), memory::used());
}

}  // namespace
}  // namespace pelmar
