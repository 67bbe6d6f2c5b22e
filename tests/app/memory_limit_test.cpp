// The player and memory: --memory-limit refuses a show that needs more, lets
// a small one play, and running out of address space while loading or
// precalculating ends with exit code 1 and a message, never an abort.
#include <gtest/gtest.h>

#include "app_test_util.h"

namespace pelmar::testing {
namespace {

class MemoryLimitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(PELMAR_BINARY_DIR) + "/pelmar"));
    ASSERT_FALSE(dir_.path().empty());
  }
  ScratchDir dir_;
};

// `count` top-level copies of `op`, nothing on the timeline.
std::vector<uint8_t> showOf(const ShowBytes& op, int count) {
  ShowBytes s;
  s.i32(0).i32(count);
  for (int i = 0; i < count; ++i) s.append(op);
  s.i32(0).i32(0).i32(0);
  return compress(s.bytes);
}

ShowBytes bigCanvas() {
  ShowBytes b;
  b.i32(TypeIds::Canvas).i32(8192).i32(8192).u8(0).u32(0xFF0000FFu).i32(0);
  return b;
}

ShowBytes bigArray() {
  ShowBytes b;
  b.i32(TypeIds::ArrayConstant).constInt(1 << 24).constFloat(1).i32(0);
  return b;
}

const char* const kShot = "--headless --size 32x16 --music none.mp3 --shot 0 --out frames ";

TEST_F(MemoryLimitTest, TheLimitRefusesLargeShowsWithTheTotalAndLetsSmallOnesPlay) {
  dir_.write("big.bin", showOf(bigCanvas(), 20));
  ShowBytes small;
  small.i32(0).i32(1).append(screenTarget({10, 200, 30})).append(timelineTail({{{1, 0, 10}}}));
  dir_.write("small.bin", compress(small.bytes));

  const ProcessResult refused =
      runPelmar(std::string(kShot) + "--data big.bin --memory-limit 4G", dir_.path().string());
  EXPECT_EQ(refused.code, 1) << refused.output;
  for (const char* part : {"big.bin", "needs 5.0 GB", "20 Canvas of 8192 \u00d7 8192", "the limit is 4.0 GB"})
    EXPECT_NE(refused.output.find(part), std::string::npos) << part << "\n" << refused.output;
  EXPECT_FALSE(fs::exists(dir_.file("frames/frame_000000.png")));

  const ProcessResult played =
      runPelmar(std::string(kShot) + "--data small.bin --memory-limit 1M", dir_.path().string());
  EXPECT_EQ(played.code, 0) << played.output;
  EXPECT_TRUE(fs::exists(dir_.file("frames/frame_000000.png")));

  const ProcessResult usage =
      runPelmar(std::string(kShot) + "--data small.bin --memory-limit 4Q", dir_.path().string());
  EXPECT_EQ(usage.code, 2) << usage.output;
  EXPECT_NE(usage.output.find("--memory-limit"), std::string::npos) << usage.output;
}

// The shows pass the estimate (the limit is set far above them) but not the
// address-space limit the shell sets for the player's process.
TEST_F(MemoryLimitTest, RunningOutOfAddressSpaceEndsWithExitCodeOneAndWhatWasBeingBuilt) {
  struct Row {
    const char* name;
    std::vector<uint8_t> file;
    const char* message;
  };
  const Row rows[] = {
      {"pixel buffers while loading", showOf(bigCanvas(), 20), "out of memory while loading operator"},
      {"arrays while precalculating", showOf(bigArray(), 40), "out of memory while precalculating"},
  };
  for (const Row& r : rows) {
    dir_.write("data.bin", r.file);
    const ProcessResult p =
        runPelmar(std::string("--headless --size 32x16 --music none.mp3 --memory-limit 1T --shot 0 --out frames"),
                  dir_.path().string(), "ulimit -v 2000000");
    EXPECT_EQ(p.code, 1) << r.name << "\n" << p.output;
    EXPECT_NE(p.output.find(r.message), std::string::npos) << r.name << "\n" << p.output;
  }
}

}  // namespace
}  // namespace pelmar::testing
