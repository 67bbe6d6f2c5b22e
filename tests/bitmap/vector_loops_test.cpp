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

// A scope guard: the constructor sets the vector level, and the destructor calls
// setVectorLoops(true) when the scope closes, even when update() throws. The level chosen here
// therefore holds only for the update() inside the braces, and a later test never sees a level
// left over from this one.
struct AtLevel {
  explicit AtLevel(VectorLevel level) { setVectorLevel(level); }
  ~AtLevel() { setVectorLoops(true); }
};

// The vector levels this processor runs, beyond the scalar code.
std::vector<VectorLevel> vectorLevels() {
  // SSE2 is always in the list. AVX2 is added only when supportedVectorLevel() compares at or
  // above it, so this comparison depends on the order of the VectorLevel values.
  std::vector<VectorLevel> levels{VectorLevel::SSE2};
  if (supportedVectorLevel() >= VectorLevel::AVX2) levels.push_back(VectorLevel::AVX2);
  return levels;
}

// Runs `configure` on a fresh operator over `src`, with the scalar code and
// with every vector level, and compares the outputs.
template <class T>
void expectSameBytes(FixedBitmap* src, const std::function<void(T&)>& configure, const std::string& what) {
  // The reference operator. It gets the same input and the same configure call as every fast
  // operator below, so the vector level during update() is the only thing that differs.
  T slow;
  if (src) slow.addInput(src);
  configure(slow);
  {
    // The scalar level lasts only for this update(), because the guard's destructor runs at the
    // closing brace.
    AtLevel scalar(VectorLevel::Scalar);
    slow.update();
  }
  // A reference into slow's bitmap. It stays valid through the loop because slow lives until the
  // function returns.
  const PixelBuffer& b = slow.getBitmap();
  for (VectorLevel level : vectorLevels()) {
    T fast;
    if (src) fast.addInput(src);
    configure(fast);
    {
      AtLevel vector(level);
      // Updated under the guard, so each level in vectorLevels() computes its own output from the
      // same configuration.
      fast.update();
    }
    const PixelBuffer& a = fast.getBitmap();
    // vectorLevels() yields only SSE2 and AVX2, so these two labels cover every level it can
    // return.
    const std::string where = what + (level == VectorLevel::AVX2 ? " (AVX2)" : " (SSE2)");
    ASSERT_EQ(a.width, b.width) << where;
    ASSERT_EQ(a.height, b.height) << where;
    // Compares every pixel. The column in the message is i % width, so in a 61-wide image pixel 70
    // is reported at x 9. ASSERT_EQ returns from this function at the first mismatch, which stops
    // the remaining levels.
    for (size_t i = 0; i < a.count(); ++i)
      ASSERT_EQ(a.pixels[i], b.pixels[i]) << where << " at pixel " << i << " (x " << i % size_t(a.width) << ")";
  }
}

class VectorLoops : public ::testing::Test {
 protected:
  VectorLoops() {
    // A fixed seed makes random_ the same on every run, so a failure can be reproduced.
    std::mt19937 rng(7);
    random_.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
    // A smooth picture in which neighbouring pixels differ only slightly, unlike random_. The
    // alpha channel falls from 255 as x grows.
    smooth_.generate([](int32_t x, int32_t y) {
      return packRGBA(uint32_t(x * 4 + y), uint32_t(y * 6), uint32_t(x ^ y), uint32_t(255 - x));
    });
  }
  // 61 by 37 is odd in both sides, so the rows end in scalar tails.
  FixedBitmap random_{61, 37}, smooth_{61, 37};
  // The parameter generator has its own seed, apart from the images' generators, so the parameter
  // sequence starts from seed 1234 in every test.
  std::mt19937 rng_{1234};
  // Both bounds are included: any(0, 80) can return 0 and 80.
  int32_t any(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }
};

TEST_F(VectorLoops, RadialAndGradientRampsMatchTheScalarCode) {
  for (int round = 0; round < 40; ++round) {
    // mode cycles 0 to 4 with the round. The centres range from -100 to 356, so they often lie
    // outside the 61 by 37 image.
    const int32_t mode = round % 5, cx = any(-100, 356), cy = any(-100, 356), radius = any(0, 80);
    const int32_t ex = any(-100, 356), ey = any(-100, 356);
    const uint32_t a = uint32_t(rng_()), b = uint32_t(rng_()), gamma = uint32_t(rng_());
    // Odd rounds draw over random_. Even rounds pass nullptr, so no input is added and the ramp is
    // drawn from nothing.
    FixedBitmap* input = round % 2 ? &random_ : nullptr;
    const std::string what = "round " + std::to_string(round);
    expectSameBytes<Radial>(
        input,
        [&](Radial& r) {
          test::setInt(r, "mode", mode);
          test::setVec2i(r, "center", cx, cy);
          test::setInt(r, "radius", radius);
          // Parameters 3 to 5 take the colours a, gamma and b, in that order.
          r.template paramAs<ColorOperator>(3)->setColor(a);
          r.template paramAs<ColorOperator>(4)->setColor(gamma);
          r.template paramAs<ColorOperator>(5)->setColor(b);
        },
        "Radial " + what);
    expectSameBytes<Gradient>(
        input,
        [&](Gradient& g) {
          // mode % 4 keeps Gradient's mode in 0 to 3, while Radial above gets 0 to 4.
          test::setInt(g, "mode", mode % 4);
          test::setVec2i(g, "start", cx, cy);
          test::setVec2i(g, "end", ex, ey);
          g.template paramAs<ColorOperator>(3)->setColor(a);
          g.template paramAs<ColorOperator>(4)->setColor(gamma);
          g.template paramAs<ColorOperator>(5)->setColor(b);
        },
        "Gradient " + what);
  }
}

TEST_F(VectorLoops, PerlinNoiseColourMappingMatchesTheScalarCode) {
  for (int round = 0; round < 6; ++round) {
    // Six rounds of up to nine octaves each keep the test short. persistence and seed are drawn
    // afresh every round.
    const int32_t octaves = any(1, 9), seed = any(-1000, 1000), persistence = any(20, 300);
    const uint32_t low = uint32_t(rng_()), high = uint32_t(rng_());
    expectSameBytes<PerlinNoise>(
        &random_,
        [&](PerlinNoise& p) {
          test::setInt(p, "persistence", persistence);
          test::setInt(p, "octaves", octaves);
          test::setInt(p, "seed", seed);
          // tiling alternates between 0 and 1 with the round.
          test::setInt(p, "tiling", round % 2);
          p.template paramAs<ColorOperator>(5)->setColor(low);
          p.template paramAs<ColorOperator>(6)->setColor(high);
        },
        "PerlinNoise " + std::to_string(round));
  }
}

TEST_F(VectorLoops, MergeBlend0Composite0MatchesTheScalarCode) {
  // Both layers differ in size from the 61 by 37 base and from each other, so each placement clips
  // in its own way.
  FixedBitmap layer(40, 50), second(70, 20);
  std::mt19937 rng(99);
  layer.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  second.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  for (int clamp : {0, 1})
    for (auto [dx, dy] : {std::pair{0, 0}, {-7, 3}, {30, -40}})
      for (int layers : {1, 2}) {
        expectSameBytes<Merge>(
            &random_,
            [&, dx = dx, dy = dy](Merge& m) {
              m.addInput(&layer);
              if (layers == 2) m.addInput(&second);  // composited over the output in place
              test::setInt(m, "blend", 0);
              test::setInt(m, "composite", 0);
              test::setInt(m, "clamp", clamp);
              test::setVec2i(m, "offset", dx, dy);
            },
            "Merge " + std::to_string(clamp) + " " + std::to_string(dx) + "," + std::to_string(dy) + " layers " +
                std::to_string(layers));
      }
}

TEST_F(VectorLoops, RectOverAnInputMatchesTheScalarCode) {
  for (int round = 0; round < 10; ++round) {
    // Widths and heights can come out negative or zero, and positions can fall off the image, so
    // empty and clipped rectangles are both tested.
    const int32_t px = any(-50, 200), py = any(-50, 200), sw = any(-10, 200), sh = any(-10, 200);
    const uint32_t colour = uint32_t(rng_());
    expectSameBytes<Rect>(
        &random_,
        [&](Rect& r) {
          test::setVec2i(r, "position", px, py);
          test::setVec2i(r, "size", sw, sh);
          r.template paramAs<ColorOperator>(2)->setColor(colour);
        },
        "Rect " + std::to_string(round));
  }
}

TEST_F(VectorLoops, FiltersMatchTheScalarCode) {
  // Every (hue, saturation) byte pair and every lightness byte: HSB2RGB's
  // vector loop computes per lane what the scalar code looks up per byte.
  FixedBitmap everyHsb(259, 257);
  // Width 259 and height 257 are just over 256, so x & 255 and y & 255 take every byte value at
  // least once.
  everyHsb.generate([](int32_t x, int32_t y) {
    return packRGBA(uint32_t(x & 255), uint32_t(y & 255), uint32_t((x + 3 * y) & 255), uint32_t((x * y) & 255));
  });
  // Widths just past a vector step, for the tails and the overlapping last step.
  FixedBitmap narrow(11, 5), wider(19, 3);
  narrow.generate([](int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u); });
  wider.generate([](int32_t x, int32_t y) { return uint32_t((x * 37 + y * 101) * 2246822519u); });
  for (FixedBitmap* src : {&random_, &smooth_, &everyHsb, &narrow, &wider}) {
    // Strength -40 checks the negative case next to the positive ones.
    for (int mode : {0, 1, 2})
      for (int strength : {1, 16, 64, -40})
        expectSameBytes<DetectEdges>(
            src,
            [&](DetectEdges& d) {
              test::setInt(d, "mode", mode);
              test::setInt(d, "strength", strength);
            },
            "DetectEdges " + std::to_string(mode) + " " + std::to_string(strength));
    // HSB2RGB has no parameters to set, so its configure does nothing.
    expectSameBytes<HSB2RGB>(
        src, [](HSB2RGB&) {}, "HSB2RGB");
    for (float strength : {1.0f, -3.5f, 0.25f, 200.0f})
      expectSameBytes<NormalMap>(
          src, [&](NormalMap& n) { test::setFloat(n, "strength", strength); }, "NormalMap " + std::to_string(strength));
  }
}

TEST_F(VectorLoops, TransformsMatchTheScalarCode) {
  // Power-of-two sides take the masking path, the others the modulo path.
  FixedBitmap square(64, 32);
  std::mt19937 rng(5);
  square.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  for (FixedBitmap* src : {&random_, &square}) {
    const std::string size = std::to_string(src->getBitmap().width) + "x" + std::to_string(src->getBitmap().height);
    for (int round = 0; round < 20; ++round) {
      // Zoom ranges over 0 to 512 on each axis independently, and angle over -300 to 300.
      const int32_t angle = any(-300, 300), zx = any(0, 512), zy = any(0, 512);
      const int32_t cx = any(-50, 300), cy = any(-50, 300), ox = any(-300, 300), oy = any(-300, 300);
      expectSameBytes<Transform2D>(
          src,
          [&](Transform2D& t) {
            test::setVec2i(t, "offset", ox, oy);
            test::setInt(t, "angle", angle);
            test::setVec2i(t, "zoom", zx, zy);
            test::setVec2i(t, "center", cx, cy);
          },
          "Transform2D " + size + " round " + std::to_string(round));
    }
    // The identity reads the last source pixel, whose right neighbour would
    // lie past the buffer; small zooms sample every wrap edge many times.
    for (auto [angle, zoom] : {std::pair{0, 256}, {0, 400}, {64, 512}, {10, 0}})
      expectSameBytes<Transform2D>(
          src,
          [&, angle = angle, zoom = zoom](Transform2D& t) {
            test::setInt(t, "angle", angle);
            test::setVec2i(t, "zoom", zoom, zoom);
          },
          "Transform2D " + size + " angle " + std::to_string(angle) + " zoom " + std::to_string(zoom));
    // Up and down, wider than the vector steps and narrower than one.
    for (auto [w, h] : {std::pair{97, 13}, {20, 50}, {61, 37}, {3, 5}, {200, 90}, {8, 1}}) {
      expectSameBytes<ImageSize>(
          src,
          [&, w = w, h = h](ImageSize& s) {
            // ImageSize is set up through load(), from a record holding w, h and the constant 1 in
            // that order.
            test::Record rec;
            rec.i32(w).i32(h).constInt(1);
            Reader reader = rec.reader();
            s.load(reader);
          },
          "ImageSize " + size + " to " + std::to_string(w) + "x" + std::to_string(h));
    }
  }
}

TEST_F(VectorLoops, MergeMultiplyComposite2MatchesTheScalarCode) {
  // A single extra layer is added, then smooth_ as a second one. blend 1 and composite 2 select
  // another path than the Merge test above.
  FixedBitmap layer(40, 50);
  std::mt19937 rng(3);
  layer.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  for (int clamp : {0, 1})
    for (auto [dx, dy] : {std::pair{0, 0}, {-7, 3}, {30, -40}})
      expectSameBytes<Merge>(
          &random_,
          [&, dx = dx, dy = dy](Merge& m) {
            m.addInput(&layer);
            m.addInput(&smooth_);
            test::setInt(m, "blend", 1);
            test::setInt(m, "composite", 2);
            test::setInt(m, "clamp", clamp);
            test::setVec2i(m, "offset", dx, dy);
          },
          "Merge multiply " + std::to_string(clamp) + " " + std::to_string(dx) + "," + std::to_string(dy));
}

// The output is input 0 wherever the first layer does not reach, also after
// input 0 changes between updates.
TEST_F(VectorLoops, MergeKeepsTheBaseOutsideTheFirstLayer) {
  FixedBitmap base(61, 37), layer(20, 15);
  layer.generate([](int32_t x, int32_t y) { return packRGBA(uint32_t(x), uint32_t(y), 7, 200); });
  Merge m;
  m.addInput(&base);
  m.addInput(&layer);
  test::setVec2i(m, "offset", -9, 4);
  // placeLayer gives the part of the base that the layer covers. The two asserts make sure some
  // columns to the left and rows above stay uncovered, so the check below has pixels to look at.
  const MergePlacement place = placeLayer(61, 37, 20, 15, -9, 4);
  ASSERT_GT(place.baseX, 0);
  ASSERT_GT(place.baseY, 0);
  for (uint32_t salt : {1u, 2u}) {
    // Each salt changes the base's red and blue channels, so base pixels kept from the first
    // update would fail on the second.
    base.generate([&](int32_t x, int32_t y) { return packRGBA(uint32_t(x) * salt, uint32_t(y), salt, 255); });
    // invalidate() comes before update(), so the operator recomputes after its input has changed.
    m.invalidate();
    m.update();
    for (int32_t y = 0; y < 37; ++y)
      for (int32_t x = 0; x < 61; ++x) {
        // A pixel counts as covered when it lies in the placed rectangle. Only uncovered pixels
        // are compared; covered ones hold the blend.
        const bool covered =
            x >= place.baseX && x < place.baseX + place.width && y >= place.baseY && y < place.baseY + place.height;
        if (!covered) {
          ASSERT_EQ(m.getBitmap().at(x, y), base.getBitmap().at(x, y)) << x << "," << y << " salt " << salt;
        }
      }
  }
}

TEST_F(VectorLoops, DisplaceMatchesTheScalarCode) {
  FixedBitmap square(64, 32), wideMap(70, 40), smallMap(30, 20), squareMap(64, 32);
  // Widths around one vector step, where the last step overlaps the one
  // before it or there is none (each is its own map).
  FixedBitmap cols8(8, 3), cols9(9, 4), cols10(10, 5), cols17(17, 6);
  std::mt19937 rng(11);
  // Every bitmap draws from the same generator in turn, so each gets its own random contents.
  for (FixedBitmap* b : {&square, &wideMap, &smallMap, &squareMap, &cols8, &cols9, &cols10, &cols17})
    b->generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  struct Case {
    FixedBitmap* src;
    FixedBitmap* map;
  };
  // Maps of the image's size, larger (another row length) and smaller (read
  // clamped, by the scalar code).
  for (auto [src, map] : {Case{&random_, &smooth_},
                          {&random_, &wideMap},
                          {&random_, &smallMap},
                          {&square, &squareMap},
                          {&square, &wideMap},
                          {&cols8, &cols8},
                          {&cols9, &cols9},
                          {&cols10, &cols10},
                          {&cols17, &cols17}})
    for (int mode : {0, 1})
      for (int edge : {0, 1})
        // The last strengths are beyond the vector loops' range.
        for (auto [sx, sy] : {std::pair{40, 40}, {-300, 77}, {65536, -65536}, {5000000, 3}}) {
          expectSameBytes<Displace>(
              src,
              [&, map = map, sx = sx, sy = sy](Displace& d) {
                // The map is added as the operator's second input, after src.
                d.addInput(map);
                test::setVec2i(d, "strength", sx, sy);
                test::setInt(d, "mode", mode);
                test::setInt(d, "edge", edge);
              },
              "Displace " + std::to_string(src->getBitmap().width) + " map " + std::to_string(map->getBitmap().width) +
                  " mode " + std::to_string(mode) + " edge " + std::to_string(edge) + " strength " +
                  std::to_string(sx) + "," + std::to_string(sy));
        }
}

}  // namespace
}  // namespace pelmar
