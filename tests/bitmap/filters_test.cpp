// Filters: exact bytes for the documented cases, and the fast blur against
// its per-pixel reference.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bitmap/blur.h"
#include "bitmap/filters.h"
#include "bitmap/simd.h"
#include "bitmap_test_util.h"

namespace pelmar {
namespace {

using test::FixedBitmap;
using test::rgba;

// Opaque by default, so most expected values below differ only in their colour bytes.
uint32_t grey(uint32_t v, uint32_t a = 255) { return packRGBA(v, v, v, a); }

// Random pixels, the same for every run.
void noisy(FixedBitmap& b, uint32_t seed) {
  // The fixed seed gives the same pixels on every run, so a failure can be reproduced. Full 32-bit
  // words make every channel, alpha included, random.
  std::mt19937 rng(seed);
  b.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
}

TEST(Filters, WithoutInputEveryFilterGivesOpaqueBlackAtTheDefaultSize) {
  Blur blur;
  AdjustLevel2D levels;
  DetectEdges edges;
  HSB2RGB hsb;
  NormalMap normals;
  // Five filters, each updated without an input.
  for (BitmapOperator* op : std::initializer_list<BitmapOperator*>{&blur, &levels, &edges, &hsb, &normals}) {
    op->update();
    const PixelBuffer& b = op->getBitmap();
    ASSERT_EQ(b.width, 512);
    ASSERT_EQ(b.height, 512);
    // Every 997th pixel is checked instead of all 262144; the expected value is the same
    // everywhere.
    for (size_t i = 0; i < b.count(); i += 997) ASSERT_EQ(b.pixels[i], kOpaqueBlack);
  }
}

// ---------------------------------------------------------------------------
// Blur

Blur& configure(Blur& b, int type, int direction, int wrap, int radius, int intensity) {
  // Parameters are set in this order and b is returned, so a call can chain straight into
  // update().
  test::setInt(b, "type", type);
  test::setInt(b, "direction", direction);
  test::setInt(b, "wrap", wrap);
  test::setInt(b, "radius", radius);
  test::setInt(b, "intensity", intensity);
  return b;
}

TEST(Blur, BoxRenormalisesAtTheEdgesWithoutWrapAndWrapsWithIt) {
  FixedBitmap src(4, 1);
  // Grey values 0, 30, 60 and 90 from left to right, alpha 255.
  for (int x = 0; x < 4; ++x) src.set(x, 0, grey(uint32_t(30 * x)));
  struct Case {
    int wrap;
    uint32_t expected[4];
  };
  // With wrap 0, each edge averages only the pixels that exist: (0 + 30) / 2 = 15 and (60 + 90) /
  // 2 = 75. Alpha is 255 everywhere, so it stays 255.
  const Case cases[] = {
      {0, {15, 30, 60, 75}},  // edges average two pixels, the inside three
      {1, {40, 30, 60, 50}},  // (90 + 0 + 30) / 3 and (60 + 90 + 0) / 3
  };
  for (const Case& c : cases) {
    Blur b;
    b.addInput(&src);
    // Type 0 (box), radius 1 and intensity 16, which keeps the averages as they are; the next test
    // shows 32 doubling them.
    configure(b, 0, 0, c.wrap, 1, 16).update();
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(rgba(b.getBitmap().at(x, 0)), rgba(grey(c.expected[x]))) << "wrap " << c.wrap << " x " << x;
  }
}

TEST(Blur, IntensityScalesEachPassAndSaturates) {
  // Flat input: any kernel leaves it flat, so only the intensity scale shows.
  FixedBitmap src(8, 8, packRGBA(50, 100, 200, 255));
  struct Case {
    int direction, intensity;
    uint32_t expected;
  };
  // Intensity 32 doubles each pass and clamps at 255: 200 → 255, and alpha 510 → 255. Direction 2
  // runs two passes, so 50 → 100 → 200. Intensity 8 halves twice with truncation: 100 → 25, 200 →
  // 50 and alpha 255 → 127 → 63.
  const Case cases[] = {
      {0, 32, packRGBA(100, 200, 255, 255)}, {1, 32, packRGBA(100, 200, 255, 255)},
      {2, 32, packRGBA(200, 255, 255, 255)},  // twice
      {2, 8, packRGBA(12, 25, 50, 63)},       // halved twice: 50 / 4 = 12.5
      {9, 32, packRGBA(50, 100, 200, 255)},   // no such direction: unchanged copy
  };
  for (const Case& c : cases) {
    Blur b;
    b.addInput(&src);
    configure(b, 2, c.direction, 0, 3, c.intensity).update();
    EXPECT_EQ(rgba(b.getBitmap().at(4, 4)), rgba(c.expected)) << "direction " << c.direction;
  }
}

TEST(Blur, UnknownKernelTypeIsTheBoxAndRadiusZeroIsOneTap) {
  // Unknown type 7 gives the same kernel as type 0.
  EXPECT_EQ(blurKernel(7, 2), blurKernel(0, 2));
  EXPECT_EQ(blurKernel(2, 0), std::vector<float>{1.0f});
  // Type 1 at radius 2 is the triangle 1, 2, 3, 2, 1, unnormalised.
  EXPECT_EQ(blurKernel(1, 2), (std::vector<float>{1, 2, 3, 2, 1}));
  EXPECT_EQ(blurKernel(2, -5).size(), 1u);
  // A huge radius is limited to kMaxBlurRadius, so the kernel has 2 × kMaxBlurRadius + 1 taps.
  EXPECT_EQ(blurKernel(0, 1 << 30).size(), size_t(2 * kMaxBlurRadius + 1));
}

TEST(Blur, FastPassesEqualThePerPixelReferenceBitForBit) {
  struct Case {
    int32_t w, h, type, radius, intensity;
    bool wrap;
  };
  // Box kernels (type 0, and radius 0 of any type) take running integer sums
  // with AVX2: odd sizes leave an unpaired row and partial vectors, radii
  // beyond the size wrap the window round more than once, and a large
  // intensity saturates.
  const Case cases[] = {
      {64, 64, 2, 16, 16, true},
      {64, 64, 2, 16, 16, false},
      {37, 23, 1, 5, 16, false},
      {37, 23, 0, 5, 20, true},
      {64, 48, 2, 40, 16, false},
      {16, 16, 2, 40, 16, true},
      {5, 1, 0, 2, -5, false},
      {1, 7, 1, 3, 16, true},
      {33, 9, 2, 0, 16, false},
      {37, 23, 0, 5, 16, false},
      {61, 9, 0, 1, 16, true},
      {3, 41, 0, 9, 16, true},
      {41, 3, 0, 9, 16, false},
      {9, 33, 0, 1024, 16, true},
      {13, 5, 0, 7, 1000, false},
      {19, 11, 1, 0, 16, true},
      // Box sums below 2^16 with a positive scale below 1 take 16-bit sums
      // and a fixed-point scale with AVX2: edge columns and rows with their
      // own scales, widths and heights just past a step of four or eight,
      // the largest such radius (128) and the first beyond it, saturation.
      {67, 45, 0, 4, 16, false},
      {67, 45, 0, 4, 16, true},
      {40, 40, 0, 3, 1, false},
      {33, 17, 0, 2, 31, false},
      {130, 30, 0, 100, 255, true},
      {300, 6, 0, 128, 16, false},
      {21, 270, 0, 128, 7, true},
      {259, 9, 0, 129, 16, false},
      {6, 13, 0, 1, 23, false},
  };
  // SSE2 is always compared; AVX2 only when supportedVectorLevel reports it.
  std::vector<VectorLevel> levels{VectorLevel::SSE2};
  if (supportedVectorLevel() >= VectorLevel::AVX2) levels.push_back(VectorLevel::AVX2);
  for (VectorLevel level : levels)
    for (const Case& c : cases) {
      // The vector level is global state, so it is set anew for each case before either pass runs.
      setVectorLevel(level);
      FixedBitmap src(c.w, c.h);
      // The seed changes with width and radius, so cases get different but reproducible pixels.
      noisy(src, uint32_t(c.w * 131 + c.radius));
      // The kernel vector lives for the whole case, so s.kernel, which points into it, stays valid
      // for both passes and both directions.
      const std::vector<float> kernel = blurKernel(c.type, c.radius);
      for (bool vertical : {false, true}) {
        BlurPassSettings s;
        s.kernel = kernel.data();
        s.radius = c.radius;
        s.wrap = c.wrap;
        s.intensity = c.intensity;
        s.vertical = vertical;
        // Both outputs start as fresh buffers of the source size.
        PixelBuffer fast(c.w, c.h), ref(c.w, c.h);
        blurPass(src.getBitmap(), fast, s);
        blurPassReference(src.getBitmap(), ref, s);
        // Four bytes per pixel: the whole of both buffers must be identical, including any
        // rounding and saturation.
        EXPECT_EQ(std::memcmp(fast.pixels, ref.pixels, fast.count() * 4), 0)
            << c.w << "x" << c.h << " type " << c.type << " radius " << c.radius << " wrap " << c.wrap << " vertical "
            << vertical << " level " << int(level);
      }
    }
  // Called once every level has been forced and compared.
  setVectorLoops(true);
}

// ---------------------------------------------------------------------------
// AdjustLevel2D

AdjustLevel2D& levels(AdjustLevel2D& a, uint8_t inLow, uint8_t inHigh, uint8_t outLow, uint8_t outHigh) {
  // Each colour sets the same value in all four channels, so red, green, blue and alpha all go
  // through the same table.
  test::setColor(a, "inputLow", inLow, inLow, inLow, inLow);
  test::setColor(a, "inputHigh", inHigh, inHigh, inHigh, inHigh);
  // Gamma code 128 is the identity entry, as the GammaTable test shows, so only the linear mapping
  // remains.
  test::setColor(a, "gamma", 128, 128, 128, 128);
  test::setColor(a, "outputLow", outLow, outLow, outLow, outLow);
  test::setColor(a, "outputHigh", outHigh, outHigh, outHigh, outHigh);
  return a;
}

TEST(AdjustLevel2D, FullRangeLevelsMap255To254And128To127) {
  FixedBitmap src(3, 1);
  src.set(0, 0, packRGBA(255, 128, 0, 255));
  src.set(1, 0, packRGBA(1, 2, 254, 100));
  AdjustLevel2D a;
  a.addInput(&src);
  levels(a, 0, 255, 0, 255).update();
  // t = v × 256 / 255 is limited to 255 and then mapped with 255 × t / 256: 255 → 255 → 254, 128 →
  // 128 → 127, and alpha 255 → 254 too.
  EXPECT_EQ(rgba(a.getBitmap().at(0, 0)), rgba(packRGBA(254, 127, 0, 254)));
  // 254: t = 254 * 256 / 255 = 254, out = 255 * 254 / 256 = 253.
  EXPECT_EQ(rgba(a.getBitmap().at(1, 0)), rgba(packRGBA(0, 1, 253, 99)));
}

TEST(AdjustLevel2D, EqualInputLowAndHighDividesByOneSoValuesAboveSaturate) {
  FixedBitmap src(1, 1, packRGBA(50, 100, 101, 255));
  AdjustLevel2D a;
  a.addInput(&src);
  levels(a, 100, 100, 10, 210).update();
  // 50 -> t < 0 -> 0 -> 10; 100 -> t = 0 -> 10; 101 -> t = 256 -> 255 -> 10 + 200 * 255 / 256.
  EXPECT_EQ(rgba(a.getBitmap().at(0, 0)), rgba(packRGBA(10, 10, 209, 209)));
}

TEST(AdjustLevel2D, EachColourChangeTakesEffectOnTheNextUpdate) {
  // The channel tables are kept between updates: a change to any one of the
  // five colours must replace them.
  FixedBitmap src(16, 16);
  noisy(src, 9);
  // For each of the five colours: an operator updated once with the base settings and then changed
  // must match an operator built directly with the changed settings.
  for (const char* name : {"inputLow", "inputHigh", "gamma", "outputLow", "outputHigh"}) {
    AdjustLevel2D kept, fresh;
    kept.addInput(&src);
    fresh.addInput(&src);
    // This first update builds the tables that the change must replace.
    levels(kept, 20, 230, 10, 240).update();
    const std::vector<uint32_t> before(kept.getBitmap().pixels, kept.getBitmap().pixels + 256);
    // The four channels differ so that a table swapped between channels would also show up.
    test::setColor(kept, name, 90, 60, 170, 200);
    kept.update();
    levels(fresh, 20, 230, 10, 240);
    test::setColor(fresh, name, 90, 60, 170, 200);
    fresh.update();
    // kept must equal fresh, proving the change reached the cached tables.
    EXPECT_EQ(std::memcmp(kept.getBitmap().pixels, fresh.getBitmap().pixels, 256 * 4), 0) << name;
    // The output must also differ from before, otherwise the comparison above would prove nothing.
    EXPECT_NE(std::memcmp(kept.getBitmap().pixels, before.data(), 256 * 4), 0) << name;
  }
}

// ---------------------------------------------------------------------------
// DetectEdges

TEST(DetectEdges, FlatImageIsMidGreyInMode0AndBlackInModes1And2) {
  // A flat image has no neighbour differences, whatever its colour.
  FixedBitmap src(8, 8, packRGBA(77, 1, 2, 3));
  for (int mode : {0, 1, 2}) {
    DetectEdges d;
    d.addInput(&src);
    test::setInt(d, "strength", 64);
    test::setInt(d, "mode", mode);
    d.update();
    // Mode 0 adds the signed difference to 128, so zero gives mid grey. Modes 1 and 2 produce no
    // value below 0, so zero gives black. The output is opaque in every mode.
    const uint32_t expected = mode == 0 ? grey(128) : grey(0);
    for (size_t i = 0; i < d.getBitmap().count(); ++i) ASSERT_EQ(d.getBitmap().pixels[i], expected) << mode;
  }
}

TEST(DetectEdges, ModesScaleTheRedDifferencesOfWrappedNeighbours) {
  // Red 100 in column 1 only; pixel (0, 0) sees left = column 3 (wrapped) = 0
  // and right = 100, so dx = -100, dy = 0.
  FixedBitmap src(4, 4, grey(0));
  for (int y = 0; y < 4; ++y) src.set(1, y, grey(100));
  struct Case {
    int mode, strength;
    uint32_t atColumn0, atColumn2;
  };
  // Mode 0 output is 128 plus the difference times strength / 50, clamped: at strength 16, ±100
  // gives ±32. Column 2 sees left = 100 and right = 0, so dx = +100. Modes 1 and 2 give the same
  // value on both columns, so the sign of dx is lost.
  const Case cases[] = {
      {0, 64, 0, 255},    // -128 stays (only below -128 becomes -127); +128 clamps to 127
      {0, 65, 1, 255},    // -130 is below -128: -127 + 128
      {0, 16, 96, 160},   // 128 - 32, 128 + 32
      {1, 64, 128, 128},  // 64 * 100 * 0.02
      {2, 1, 10, 10},     // 10000 * 0.001
      {2, 64, 255, 255},  // saturates
  };
  for (const Case& c : cases) {
    DetectEdges d;
    d.addInput(&src);
    test::setInt(d, "strength", c.strength);
    test::setInt(d, "mode", c.mode);
    d.update();
    // Row 2 is used, but every row is the same because the input differs only by column.
    EXPECT_EQ(rgba(d.getBitmap().at(0, 2)), rgba(grey(c.atColumn0))) << c.mode << " " << c.strength;
    EXPECT_EQ(rgba(d.getBitmap().at(2, 2)), rgba(grey(c.atColumn2))) << c.mode << " " << c.strength;
  }
}

TEST(DetectEdges, NonPowerOfTwoSizesWrapToTheOppositeEdge) {
  // A width of 5 is not a power of two, so the wrap has to reach the real last column.
  FixedBitmap src(5, 3, grey(0));
  src.set(4, 1, grey(100));  // the last column, left neighbour of column 0
  DetectEdges d;
  d.addInput(&src);
  test::setInt(d, "strength", 16);
  test::setInt(d, "mode", 0);
  d.update();
  // Strength 16, mode 0: 128 ± 100 × 16 / 50.
  EXPECT_EQ(rgba(d.getBitmap().at(0, 1)), rgba(grey(160)));  // dx = +100
  EXPECT_EQ(rgba(d.getBitmap().at(3, 1)), rgba(grey(96)));   // dx = -100
}

// ---------------------------------------------------------------------------
// HSB2RGB

TEST(HSB2RGB, SaturationZeroIsGreyAndFullSaturationIsThePureHue) {
  struct Case {
    uint32_t in, expected;
  };
  // Input channels are hue, saturation, brightness and alpha, and alpha passes through unchanged.
  // With saturation 0 the hue is ignored and the result is grey at the brightness. At full
  // saturation and brightness 127, the pure hue comes out at 254. Hue 85 of 255 is a third of the
  // circle.
  const Case cases[] = {
      {packRGBA(0, 0, 255, 10), packRGBA(255, 255, 255, 10)},
      {packRGBA(200, 0, 255, 20), packRGBA(255, 255, 255, 20)},
      {packRGBA(90, 0, 0, 30), packRGBA(0, 0, 0, 30)},
      {packRGBA(0, 255, 127, 255), packRGBA(254, 0, 0, 255)},    // hue 0: red
      {packRGBA(85, 255, 127, 255), packRGBA(0, 254, 0, 255)},   // hue 120: green
      {packRGBA(170, 255, 127, 255), packRGBA(0, 0, 254, 255)},  // hue 240: blue
  };
  FixedBitmap src(6, 1);
  // One pixel per case in a 6x1 row, so one update converts them all.
  for (int i = 0; i < 6; ++i) src.set(i, 0, cases[i].in);
  HSB2RGB h;
  h.addInput(&src);
  h.update();
  for (int i = 0; i < 6; ++i) EXPECT_EQ(rgba(h.getBitmap().at(i, 0)), rgba(cases[i].expected)) << i;
}

// ---------------------------------------------------------------------------
// NormalMap

TEST(NormalMap, FlatInputPointsStraightOutForAnyStrengthIncludingZero) {
  // Red serves as the height and becomes the output alpha (90 here). The other channels do not
  // matter.
  FixedBitmap src(8, 8, packRGBA(90, 1, 2, 3));
  // Zero slopes give the normal (0, 0, 1), so the strength cannot change it, and 0 must not break
  // the normalisation.
  for (float strength : {1.0f, -1.0f, 0.0f, 1000.0f}) {
    NormalMap n;
    n.addInput(&src);
    test::setFloat(n, "strength", strength);
    n.update();
    for (size_t i = 0; i < n.getBitmap().count(); ++i)
      ASSERT_EQ(rgba(n.getBitmap().pixels[i]), rgba(packRGBA(128, 128, 255, 90))) << strength;
  }
}

TEST(NormalMap, NegativeStrengthMirrorsTheSlopes) {
  FixedBitmap src(8, 8);
  // Red rises by 10 per column, so each pixel's alpha is 10 × x.
  src.generate([](int32_t x, int32_t) { return grey(uint32_t(10 * x)); });
  for (float strength : {1.0f, -1.0f}) {
    NormalMap n;
    n.addInput(&src);
    test::setFloat(n, "strength", strength);
    n.update();
    // X = R(3) - R(4) = -10, z = +-256: n = (-10, 0, 256) / 256.195.
    const uint32_t expected = strength > 0 ? packRGBA(123, 128, 254, 30) : packRGBA(132, 128, 254, 30);
    EXPECT_EQ(rgba(n.getBitmap().at(3, 5)), rgba(expected)) << strength;
    // Column 7 wraps modulo 7: it reads columns 0 and 1, the same slope.
    EXPECT_EQ(channel(n.getBitmap().at(7, 5), 0), channel(expected, 0));
  }
}

TEST(NormalMap, VerticalSlopeWrapsModuloHeightMinusOneOnTheLastRow) {
  FixedBitmap src(8, 8);
  src.generate([](int32_t, int32_t y) { return grey(uint32_t(10 * y)); });
  NormalMap n;
  n.addInput(&src);
  test::setFloat(n, "strength", 1.0f);
  n.update();
  // Row 3: Y = R(4) - R(3) = 10. Row 7: Y = R(8 mod 7) - R(7 mod 7) = 10 too.
  // n = (0, 10, 256) / 256.195: green 10 / 256.195 * 127 + 128 = 132.96.
  EXPECT_EQ(rgba(n.getBitmap().at(2, 3)), rgba(packRGBA(128, 132, 254, 30)));
  // Alpha is red at row 7, 70, while the slope matches row 3.
  EXPECT_EQ(rgba(n.getBitmap().at(2, 7)), rgba(packRGBA(128, 132, 254, 70)));
}

}  // namespace
}  // namespace pelmar
