// The vector loops of the bitmap operators against the scalar code they
// stand for: every operator below runs twice on the same random input, with
// the vector loops on and off, and must give the same bytes. Sizes are odd
// so that the scalar tails run too.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bitmap/filters.h"
#include "bitmap/generators.h"
#include "bitmap/merge.h"
#include "bitmap/simd.h"
#include "bitmap/transforms.h"
#include "bitmap_test_util.h"

namespace pelmar {
namespace {

using test::FixedBitmap;

struct AtLevel {
  explicit AtLevel(VectorLevel level) { setVectorLevel(level); }
  ~AtLevel() { setVectorLoops(true); }
};

// The vector levels this processor runs, beyond the scalar code.
std::vector<VectorLevel> vectorLevels() {
  std::vector<VectorLevel> levels{VectorLevel::SSE2};
  if (supportedVectorLevel() >= VectorLevel::AVX2) levels.push_back(VectorLevel::AVX2);
  return levels;
}

// Runs `configure` on a fresh operator over `src`, with the scalar code and
// with every vector level, and compares the outputs.
template <class T>
void expectSameBytes(FixedBitmap* src, const std::function<void(T&)>& configure, const std::string& what) {
  T slow;
  if (src) slow.addInput(src);
  configure(slow);
  {
    AtLevel scalar(VectorLevel::Scalar);
    slow.update();
  }
  const PixelBuffer& b = slow.getBitmap();
  for (VectorLevel level : vectorLevels()) {
    T fast;
    if (src) fast.addInput(src);
    configure(fast);
    {
      AtLevel vector(level);
      fast.update();
    }
    const PixelBuffer& a = fast.getBitmap();
    const std::string where = what + (level == VectorLevel::AVX2 ? " (AVX2)" : " (SSE2)");
    ASSERT_EQ(a.width, b.width) << where;
    ASSERT_EQ(a.height, b.height) << where;
    for (size_t i = 0; i < a.count(); ++i)
      ASSERT_EQ(a.pixels[i], b.pixels[i]) << where << " at pixel " << i << " (x " << i % size_t(a.width) << ")";
  }
}

class VectorLoops : public ::testing::Test {
 protected:
  VectorLoops() {
    std::mt19937 rng(7);
    random_.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
    smooth_.generate([](int32_t x, int32_t y) {
      return packRGBA(uint32_t(x * 4 + y), uint32_t(y * 6), uint32_t(x ^ y), uint32_t(255 - x));
    });
  }
  FixedBitmap random_{61, 37}, smooth_{61, 37};
  std::mt19937 rng_{1234};
  int32_t any(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
};

TEST_F(VectorLoops, RadialAndGradientRampsMatchTheScalarCode) {
  for (int round = 0; round < 40; ++round) {
    const int32_t mode = round % 5, cx = any(-100, 356), cy = any(-100, 356), radius = any(0, 80);
    const int32_t ex = any(-100, 356), ey = any(-100, 356);
    const uint32_t a = uint32_t(rng_()), b = uint32_t(rng_()), gamma = uint32_t(rng_());
    FixedBitmap* input = round % 2 ? &random_ : nullptr;
    const std::string what = "round " + std::to_string(round);
    expectSameBytes<Radial>(input, [&](Radial& r) {
      test::setInt(r, "mode", mode);
      test::setVec2(r, "center", cx, cy);
      test::setInt(r, "radius", radius);
      r.template param<ColorOperator>(3)->setColor(a);
      r.template param<ColorOperator>(4)->setColor(gamma);
      r.template param<ColorOperator>(5)->setColor(b);
    }, "Radial " + what);
    expectSameBytes<Gradient>(input, [&](Gradient& g) {
      test::setInt(g, "mode", mode % 4);
      test::setVec2(g, "start", cx, cy);
      test::setVec2(g, "end", ex, ey);
      g.template param<ColorOperator>(3)->setColor(a);
      g.template param<ColorOperator>(4)->setColor(gamma);
      g.template param<ColorOperator>(5)->setColor(b);
    }, "Gradient " + what);
  }
}

TEST_F(VectorLoops, PerlinNoiseColourMappingMatchesTheScalarCode) {
  for (int round = 0; round < 6; ++round) {
    const int32_t octaves = any(1, 9), seed = any(-1000, 1000), persistence = any(20, 300);
    const uint32_t low = uint32_t(rng_()), high = uint32_t(rng_());
    expectSameBytes<PerlinNoise>(&random_, [&](PerlinNoise& p) {
      test::setInt(p, "persistence", persistence);
      test::setInt(p, "octaves", octaves);
      test::setInt(p, "seed", seed);
      test::setInt(p, "tiling", round % 2);
      p.template param<ColorOperator>(5)->setColor(low);
      p.template param<ColorOperator>(6)->setColor(high);
    }, "PerlinNoise " + std::to_string(round));
  }
}

TEST_F(VectorLoops, MergeBlend0Composite0MatchesTheScalarCode) {
  FixedBitmap layer(40, 50);
  std::mt19937 rng(99);
  layer.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  for (int clamp : {0, 1})
    for (auto [dx, dy] : {std::pair{0, 0}, {-7, 3}, {30, -40}}) {
      expectSameBytes<Merge>(&random_, [&](Merge& m) {
        m.addInput(&layer);
        test::setInt(m, "blend", 0);
        test::setInt(m, "composite", 0);
        test::setInt(m, "clamp", clamp);
        test::setVec2(m, "offset", dx, dy);
      }, "Merge " + std::to_string(clamp) + " " + std::to_string(dx) + "," + std::to_string(dy));
    }
}

TEST_F(VectorLoops, RectOverAnInputMatchesTheScalarCode) {
  for (int round = 0; round < 10; ++round) {
    const int32_t px = any(-50, 200), py = any(-50, 200), sw = any(-10, 200), sh = any(-10, 200);
    const uint32_t colour = uint32_t(rng_());
    expectSameBytes<Rect>(&random_, [&](Rect& r) {
      test::setVec2(r, "position", px, py);
      test::setVec2(r, "size", sw, sh);
      r.template param<ColorOperator>(2)->setColor(colour);
    }, "Rect " + std::to_string(round));
  }
}

TEST_F(VectorLoops, FiltersMatchTheScalarCode) {
  for (FixedBitmap* src : {&random_, &smooth_}) {
    for (int mode : {0, 1, 2})
      for (int strength : {1, 16, 64, -40})
        expectSameBytes<DetectEdges>(src, [&](DetectEdges& d) {
          test::setInt(d, "mode", mode);
          test::setInt(d, "strength", strength);
        }, "DetectEdges " + std::to_string(mode) + " " + std::to_string(strength));
    expectSameBytes<HSB2RGB>(src, [](HSB2RGB&) {}, "HSB2RGB");
    for (float strength : {1.0f, -3.5f, 0.25f, 200.0f})
      expectSameBytes<NormalMap>(src, [&](NormalMap& n) { test::setFloat(n, "strength", strength); },
                                 "NormalMap " + std::to_string(strength));
  }
}

TEST_F(VectorLoops, TransformsMatchTheScalarCode) {
  for (int round = 0; round < 20; ++round) {
    const int32_t angle = any(-300, 300), zx = any(0, 512), zy = any(0, 512);
    const int32_t cx = any(-50, 300), cy = any(-50, 300), ox = any(-300, 300), oy = any(-300, 300);
    expectSameBytes<Transform2D>(&random_, [&](Transform2D& t) {
      test::setVec2(t, "offset", ox, oy);
      test::setInt(t, "angle", angle);
      test::setVec2(t, "zoom", zx, zy);
      test::setVec2(t, "center", cx, cy);
    }, "Transform2D " + std::to_string(round));
  }
  for (auto [w, h] : {std::pair{97, 13}, {20, 50}, {61, 37}}) {
    expectSameBytes<ImageSize>(&random_, [&](ImageSize& s) {
      test::Record rec;
      rec.i32(w).i32(h).constInt(1);
      Reader reader = rec.reader();
      s.load(reader);
    }, "ImageSize " + std::to_string(w) + "x" + std::to_string(h));
  }
}

// The over rule's weights computed in eight lanes, for every pair of alphas
// and both rules, against the tables built from the integer rule.
TEST(OverWeightsAVX2, EqualsTheTablesForEveryPairOfAlphas) {
  if (supportedVectorLevel() < VectorLevel::AVX2) GTEST_SKIP() << "no AVX2 on this processor";
  for (OverRule rule : {OverRule::Shift, OverRule::Divide}) {
    const OverWeights& w = overWeights(rule);
    std::vector<uint32_t> colour(65536), source(65536), dst(65536), want(65536);
    for (uint32_t i = 0; i < 65536; ++i) {
      colour[i] = (i >> 8) << 24 | 0x00C08040u;
      source[i] = (i & 255) << 24 | 0x00204060u;
      want[i] = compositeOver(colour[i], source[i], w);
    }
    const int32_t done = rule == OverRule::Shift
                             ? overRowAVX2<OverRule::Shift>(colour.data(), source.data(), dst.data(), 65536)
                             : overRowAVX2<OverRule::Divide>(colour.data(), source.data(), dst.data(), 65536);
    ASSERT_EQ(done, 65536);
    for (uint32_t i = 0; i < 65536; ++i)
      ASSERT_EQ(dst[i], want[i]) << (rule == OverRule::Shift ? "shift" : "divide") << " colour alpha " << (i >> 8)
                                 << " source alpha " << (i & 255);
  }
}

}  // namespace
}  // namespace pelmar
