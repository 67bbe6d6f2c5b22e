// The memory budget at load: shows of a few bytes that ask for gigabytes are
// refused before anything is computed, with the total, the largest holders
// and the limit in the message; shows within the budget load as before.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graph/factory.h"
#include "graph/loader.h"
#include "graph/memory_estimate.h"
#include "graph/params.h"
#include "graph_fixture.h"
#include "support/show_bytes.h"

namespace pelmar::testing {
namespace {

constexpr uint64_t MB = uint64_t(1) << 20, GB = uint64_t(1) << 30;

ShowBytes canvas(int32_t w, int32_t h) {
  ShowBytes b;
  b.i32(TypeIds::Canvas).i32(w).i32(h).u8(0).u32(0xFF0000FFu).i32(0);
  return b;
}

// A Blur over an 8192 x 8192 Canvas: the Blur takes its input's size.
ShowBytes blurOfCanvas() {
  ShowBytes b;
  b.i32(TypeIds::Blur);
  for (int k = 0; k < 5; ++k) b.constInt(1);
  return b.i32(1).append(canvas(8192, 8192));
}

// A Rect without input: the default size.
ShowBytes rect() {
  ShowBytes b;
  b.i32(TypeIds::Rect).u8(0).i32(0).i32(0).u8(0).i32(64).i32(64).u8(0).u32(0xFFFFFFFFu);
  return b.i32(0);
}

// Signature and header chunk only: the estimate must refuse it before the
// decoder would allocate (and before it finds the image data missing).
ShowBytes pngHeaderOnly(uint32_t w, uint32_t h) {
  ShowBytes b;
  b.i32(TypeIds::ExternalBitmap);
  for (uint8_t c : std::initializer_list<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}) b.u8(c);
  auto be = [&](uint32_t v) {
    for (int k = 3; k >= 0; --k) b.u8(uint8_t(v >> (8 * k)));
  };
  be(13);
  for (char c : std::string("IHDR")) b.u8(uint8_t(c));
  be(w), be(h);
  b.u8(8).u8(6).u8(0).u8(0).u8(0);
  be(0);  // CRC, never reached
  return b;
}

ShowBytes plane(int32_t gx, int32_t gy) {
  ShowBytes b;
  b.i32(TypeIds::Plane).u8(0).i32(gx).i32(gy).u8(0).f32(1).f32(1);
  return b.i32(0);
}

ShowBytes multiplyPlane(int32_t copies, int32_t grid) {
  ShowBytes b;
  b.i32(TypeIds::MeshMultiply).constInt(copies);
  for (int k = 0; k < 3; ++k) b.u8(0).f32(0).f32(0).f32(0);
  b.u8(0).f32(0).f32(0);
  return b.i32(1).append(plane(grid, grid));
}

ShowBytes arrayConstant(int32_t n) {
  ShowBytes b;
  b.i32(TypeIds::ArrayConstant).constInt(n).constFloat(0).i32(0);
  return b;
}

ShowBytes renderTarget(int32_t w, int32_t h, int32_t samples, int32_t children = 0) {
  ShowBytes b;
  b.i32(TypeIds::RenderTarget).constInt(1).constInt(w).constInt(h).constInt(samples).constInt(1).constInt(3);
  return b.u8(0).u32(0).i32(children);
}

// An array whose count rises on a curve from 0 to `top` over a second.
ShowBytes animatedArray(int32_t top) {
  ShowBytes b;
  b.i32(TypeIds::ArrayConstant).u8(1).curve(0, 0, {{0, 0, 0}, {1, float(top), 0}}).constFloat(0).i32(0);
  return b;
}

// fxResize to `side` over a small texture target.
ShowBytes resizeOfTarget(int32_t side) {
  ShowBytes b;
  b.i32(TypeIds::fxResize).constInt(side).constInt(side).i32(1);
  return b.append(renderTarget(64, 64, 0));
}

// A translation effect over a texture-mode target: its texture has the
// target's size.
ShowBytes transformOfTarget(int32_t side) {
  ShowBytes b;
  b.i32(TypeIds::RenderTransform).u8(0).f32(0).f32(0).i32(1);
  return b.append(renderTarget(side, side, 0));
}

// A main graph of `count` copies of `op` as top-level operators, with empty
// link table, timeline and settings binding.
ShowBytes show(const ShowBytes& op, int count, const ShowBytes& extra = {}) {
  ShowBytes s;
  s.i32(0).i32(count + (extra.bytes.empty() ? 0 : 1));
  for (int i = 0; i < count; ++i) s.append(op);
  s.append(extra);
  return s.i32(0).i32(0).i32(0);
}

struct Case {
  const char* name;
  ShowBytes data;
  uint64_t budget;
  std::vector<std::string> refusal;  // what the message says; empty: it loads
  uint64_t total = 0;                // the estimate when it loads (0: not checked)
};

TEST_F(GraphTest, ShowsAboveTheMemoryBudgetAreRefusedBeforePrecalculation) {
  const std::string x = " \u00d7 ";
  const std::vector<Case> cases = {
      {"twenty 8192 x 8192 Canvases, 4 GB",
       show(canvas(8192, 8192), 20),
       4 * GB,
       {"needs 5.0 GB", "(20 Canvas of 8192" + x + "8192)", "the limit is 4.0 GB", "--memory-limit"}},
      {"the same under 6 GB loads", show(canvas(8192, 8192), 20), 6 * GB, {}, 20 * 256 * MB},
      {"a small show under 2 MB: own sizes and the default size",
       show(canvas(64, 64), 2, rect()),
       2 * MB,
       {},
       2 * 64 * 64 * 4 + 512 * 512 * 4},
      {"bitmaps take their input's size",
       show(blurOfCanvas(), 8),
       3 * GB,
       {"needs 4.0 GB", "8 Blur of 8192" + x + "8192", "8 Canvas of 8192" + x + "8192"}},
      {"an image counts from its PNG header",
       show(pngHeaderOnly(8192, 8192), 1),
       128 * MB,
       {"needs 256 MB", "ExternalBitmap of 8192" + x + "8192", "the limit is 128 MB"}},
      {"a plane of 2^24 vertices",
       show(plane(2049, 2049), 1),
       512 * MB,
       {"needs 1.1 GB", "Plane of 16777216 vertices"}},
      {"a plane its builder leaves empty counts nothing", show(plane(4097, 4097), 3), 1 * MB, {}},
      {"copies of a mesh",
       show(multiplyPlane(4, 1025), 1),
       1 * GB,
       {"MeshMultiply of 16777216 vertices", "Plane of 4194304 vertices"}},
      {"large arrays",
       show(arrayConstant(1 << 24), 10),
       256 * MB,
       {"needs 640 MB", "10 ArrayConstant of 16777216 values"}},
      {"multisampled render targets",
       show(renderTarget(8192, 8192, 4), 4),
       4 * GB,
       {"needs 10 GB", "4 RenderTarget of 8192" + x + "8192"}},
      {"an effect's texture follows its input",
       show(transformOfTarget(4096), 2),
       256 * MB,
       {"2 RenderTarget of 4096" + x + "4096", "2 RenderTransform texture of 4096" + x + "4096"}},
      {"an animated count counts at its largest key, not at time 0",
       show(animatedArray(1 << 24), 10),
       256 * MB,
       {"needs 640 MB", "10 ArrayConstant of 16777216 values"}},
      {"fxResize counts its own size, not its input's",
       show(resizeOfTarget(8192), 1),
       128 * MB,
       {"fxResize texture of 8192" + x + "8192"}},
      {"a target past the largest side counts at that side",
       show(renderTarget(100000, 100000, 0), 1),
       1 * GB,
       {"needs 2.0 GB", "RenderTarget of 16384" + x + "16384"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DemoContext::reset();
    GraphLoader loader;
    loader.setMemoryBudget(c.budget);
    // No precalculation: the estimate comes before it, and computing these
    // graphs would take gigabytes.
    const bool loaded = loader.openData(c.data.bytes) && loader.loadMain(false);
    if (c.refusal.empty()) {
      EXPECT_TRUE(loaded) << loader.error();
      if (c.total) {
        EXPECT_EQ(loader.memoryEstimate().total, c.total);
      }
      continue;
    }
    EXPECT_FALSE(loaded);
    for (const std::string& part : c.refusal) EXPECT_NE(loader.error().find(part), std::string::npos) << loader.error();
  }
}

// Particle systems hold quads and particle state per particle (128 bytes)
// and 12 bytes per attractor; counts beyond what they would make count 0.
TEST_F(GraphTest, ParticleSystemsCountTheirParticles) {
  struct Row {
    TypeId type;
    int32_t count, attractors;
    uint64_t bytes;
  };
  const Row rows[] = {
      {TypeIds::SceneDustParticles, 1000, 0, 128000},       {TypeIds::SceneParticleSphere, 1000, 10, 128000 + 120},
      {TypeIds::SceneDustParticles, 1000000, 0, 128000000}, {TypeIds::SceneDustParticles, 1000001, 0, 0},
      {TypeIds::SceneParticleSphere, 1000, 65537, 0},       {TypeIds::SceneDustParticles, -5, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.type) + " count " + std::to_string(r.count));
    std::unique_ptr<Operator> op = create(r.type);
    ASSERT_TRUE(op);
    const ClassInfo* info = classInfo(r.type);
    for (int i = 0; info->params[i].name && i < op->paramCount(); ++i) {
      const std::string name = info->params[i].name;
      if (name == "count") dynamic_cast<IntOperator*>(op->param(i))->setValue(r.count);
      if (name == "attractorCount") dynamic_cast<IntOperator*>(op->param(i))->setValue(r.attractors);
    }
    EXPECT_EQ(estimateMemory({op.get()}, 640, 360).total, r.bytes);
  }
}

TEST(MemorySize, SuffixesArePowersOf1024AndNonsenseIsRefused) {
  struct Row {
    const char* text;
    uint64_t bytes;  // 0: refused
  };
  const Row rows[] = {{"512M", 512 * MB},
                      {"4G", 4 * GB},
                      {"4g", 4 * GB},
                      {"1.5G", 3 * GB / 2},
                      {"2GiB", 2 * GB},
                      {"64kb", 65536},
                      {"100000", 100000},
                      {"1T", 1024 * GB},
                      {"", 0},
                      {"G", 0},
                      {"4X", 0},
                      {"-1G", 0},
                      {"0", 0},
                      {"4 G", 0},
                      {"1e30", 0}};
  for (const Row& r : rows) {
    uint64_t bytes = 0;
    EXPECT_EQ(parseMemorySize(r.text, bytes), r.bytes != 0) << r.text;
    if (r.bytes) {
      EXPECT_EQ(bytes, r.bytes) << r.text;
    }
  }
  EXPECT_EQ(formatBytes(5 * GB), "5.0 GB");
  EXPECT_EQ(formatBytes(640 * MB), "640 MB");
  EXPECT_EQ(formatBytes(512), "512 bytes");
}

}  // namespace
}  // namespace pelmar::testing
