// Pixel buffer basics, the shared helpers and the generators, with exact bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "bitmap/generators.h"
#include "bitmap/noise.h"
#include "bitmap/simd.h"
#include "bitmap_test_util.h"
#include "graph/factory.h"

namespace pelmar {
namespace {

using test::FixedBitmap;
using test::rgba;

TEST(PixelBuffer, FreshBufferIsTransparentBlackAndSameSizeResizeKeepsPixels) {
  PixelBuffer b(3, 2);
  // A new buffer is zeroed, which is transparent black.
  for (size_t i = 0; i < b.count(); ++i) EXPECT_EQ(b.pixels[i], 0u);
  b.at(1, 1) = 0x12345678u;
  // A resize to the same size must keep the contents.
  b.resize(3, 2);
  EXPECT_EQ(b.at(1, 1), 0x12345678u);
  b.resize(0, 0);
  // A zero size releases the storage, leaving pixels null and count 0.
  EXPECT_EQ(b.pixels, nullptr);
  EXPECT_EQ(b.count(), 0u);
}

TEST(BitmapOperator, WithoutInputOrSizeTheBufferIs512Square) {
  // A generator with no input and no size of its own starts at 512 square.
  Rect r;
  r.update();
  EXPECT_EQ(r.getBitmap().width, 512);
  EXPECT_EQ(r.getBitmap().height, 512);
}

TEST(BitmapOperator, InvalidateAdoptsTheInputSizeAtOnce) {
  FixedBitmap src(16, 8);
  Rect r;
  r.addInput(&src);
  // No update: invalidate alone must already resize the buffer to the input's size.
  r.invalidate();
  EXPECT_EQ(r.getBitmap().width, 16);
  EXPECT_EQ(r.getBitmap().height, 8);
}

TEST(BitmapFactory, CreatesEveryBitmapClassWithItsStartingSize) {
  int bitmapClasses = 0;
  // Walks the whole catalogue; classes of other families are skipped.
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& info = catalogue()[i];
    if (info.family != Family::Bitmap) continue;
    ++bitmapClasses;
    auto op = create(info.id);
    ASSERT_NE(op, nullptr) << info.name;
    EXPECT_EQ(op->typeId(), info.id) << info.name;
    // Every bitmap-family class must also be a BitmapOperator, since the size check below needs
    // getBitmap().
    auto* bitmap = dynamic_cast<BitmapOperator*>(op.get());
    ASSERT_NE(bitmap, nullptr) << info.name;
    // The instance must have exactly the parameter count its catalogue entry declares.
    EXPECT_EQ(op->paramCount(), paramCount(info.params)) << info.name;
    // These three classes start at 256; every other bitmap class starts at 512.
    const bool small = info.id == TypeIds::PerlinNoise || info.id == TypeIds::AdjustLevel2D || info.id == TypeIds::Blur;
    EXPECT_EQ(bitmap->getBitmap().width, small ? 256 : 512) << info.name;
  }
  // The count pins the catalogue, so adding or removing a bitmap class must also update this
  // number.
  EXPECT_EQ(bitmapClasses, 19);
}

TEST(GammaTable, Code128IsIdentityCode0IsFullWeightAndHighCodesRiseSteeply) {
  const uint8_t codes[4] = {128, 0, 192, 255};
  // One code per table: entry[c][i] is the weight for input i under codes[c], on a scale where 256
  // is full.
  const GammaTable t(codes);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(t.entry[0][i], i);
    // Code 0 gives 256 for every input, including i = 0.
    EXPECT_EQ(t.entry[1][i], 256);
  }
  // 192 is an exponent of 1.5^6 (about 11.4): half way in is nearly nothing.
  EXPECT_EQ(t.entry[2][128], int32_t(std::pow(0.5f, std::pow(1.5f, 6.0f)) * 256.0f));
  EXPECT_EQ(t.entry[2][128], 0);
  EXPECT_EQ(t.entry[2][0], 0);
  // 255: exponent 1.9921875^7.96875, about 243.
  EXPECT_EQ(t.entry[3][255], int32_t(std::pow(255.0f / 256.0f, std::pow(1.9921875f, 7.96875f)) * 256.0f));
  // About 0.996^243 × 256 ≈ 98.9, so even the top input falls below half weight.
  EXPECT_LT(t.entry[3][255], 128);
}

// The table-driven over rule must equal the rule as written, for every pair
// of alphas and a spread of colour values.
TEST(OverCompositing, LookupTablesMatchTheIntegerRuleForAllAlphaPairs) {
  const OverWeights& shift = overWeights(OverRule::Shift);
  const OverWeights& divide = overWeights(OverRule::Divide);
  // All 65536 pairs of destination and source alpha, each with six colour values, including 0 and
  // 255 at the ends.
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
      for (uint32_t v : {0u, 1u, 77u, 128u, 254u, 255u}) {
        const uint32_t colour = packRGBA(v, 255 - v, v / 2, a);
        const uint32_t source = packRGBA(255 - v, v, 200, alpha);
        // The table-driven call must give exactly the same word as the rule template, for each of
        // the two rules.
        ASSERT_EQ(compositeOver(colour, source, shift), compositeOver<OverRule::Shift>(colour, source));
        ASSERT_EQ(compositeOver(colour, source, divide), compositeOver<OverRule::Divide>(colour, source));
      }
}

TEST(OverCompositing, VectorRowEqualsTheRuleForRandomPixels) {
  std::mt19937 rng(11);
  // 1003 is not a multiple of 4 or 8, so the row length also covers a remainder after whole
  // vectors.
  std::vector<uint32_t> colour(1003), source(1003), out(1003);
  for (size_t i = 0; i < colour.size(); ++i) colour[i] = uint32_t(rng()), source[i] = uint32_t(rng());
  for (OverRule rule : {OverRule::Shift, OverRule::Divide}) {
    overRow(colour.data(), source.data(), out.data(), int32_t(out.size()), overWeights(rule));
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], rule == OverRule::Shift ? compositeOver<OverRule::Shift>(colour[i], source[i])
                                                : compositeOver<OverRule::Divide>(colour[i], source[i]))
          << i;
  }
}

// ---------------------------------------------------------------------------
// Canvas and size records

TEST(Canvas, LoadsItsSizeRecordAndFillsEveryByteWithTheColour) {
  test::Record rec;
  // A size record is width, then height, as 32-bit integers, followed by the colour.
  rec.i32(4).i32(2).constColor(10, 20, 30, 40);
  Reader reader = rec.reader();
  Canvas c;
  c.load(reader);
  ASSERT_FALSE(reader.failed()) << reader.error();
  // The cursor must stop exactly at the end of the record, so later records are read in step.
  EXPECT_EQ(reader.cursor(), rec.bytes.size());
  c.update();
  const PixelBuffer& b = c.getBitmap();
  ASSERT_EQ(b.width, 4);
  ASSERT_EQ(b.height, 2);
  for (size_t i = 0; i < b.count(); ++i) EXPECT_EQ(b.pixels[i], packRGBA(10, 20, 30, 40));
  // A Canvas keeps the size it loaded; it does not fall back to the 512 default.
  c.invalidate();  // keeps its own size
  EXPECT_EQ(c.getBitmap().width, 4);
}

TEST(Canvas, OpaqueRedColourIsTheWordFF0000FF) {
  test::Record rec;
  rec.i32(1).i32(1).constColor(255, 0, 0, 255);
  Reader reader = rec.reader();
  Canvas c;
  c.load(reader);
  c.update();
  // Red lands in the low byte and alpha in the high byte of the 32-bit word.
  EXPECT_EQ(c.getBitmap().pixels[0], 0xFF0000FFu);
}

TEST(SizeRecord, NegativeSidesOrSidesAbove8192AreLoadErrorsNamingClassAndSize) {
  // Each message names the class and the size in width x height form; a negative side is reported
  // as negative, and a side above 8192 as exceeding 8192.
  const std::tuple<int32_t, int32_t, const char*> cases[] = {
      {-4, 4, "Canvas: size -4x4 is negative"},
      {16, -1, "Canvas: size 16x-1 is negative"},
      {8193, 1, "Canvas: size 8193x1 exceeds 8192"},
      {16, 100000, "Canvas: size 16x100000 exceeds 8192"},
  };
  for (const auto& [w, h, message] : cases) {
    test::Record rec;
    rec.i32(w).i32(h).constColor(1, 2, 3, 4);
    Reader reader = rec.reader();
    Canvas c;
    c.load(reader);
    ASSERT_TRUE(reader.failed()) << w << "x" << h;
    EXPECT_NE(reader.error().find(message), std::string::npos) << reader.error();
    // After a failed load, the Canvas keeps its default size.
    EXPECT_EQ(c.getBitmap().width, 512);  // unchanged
  }
}

TEST(SizeRecord, SidesFrom0To8192AreValidAndASide0GivesAnEmptyBitmap) {
  // 0 and 8192 are the valid limits; a zero side may be paired with any valid other side.
  const std::tuple<int32_t, int32_t> cases[] = {{0, 768}, {768, 0}, {0, 0}, {8192, 1}};
  for (const auto& [w, h] : cases) {
    test::Record rec;
    rec.i32(w).i32(h).constColor(1, 2, 3, 4);
    Reader reader = rec.reader();
    Canvas c;
    c.load(reader);
    EXPECT_FALSE(reader.failed()) << reader.error();
    c.update();
    EXPECT_EQ(c.getBitmap().width, w);
    EXPECT_EQ(c.getBitmap().height, h);
    // A zero-area bitmap has no storage, and any nonzero area does.
    EXPECT_EQ(c.getBitmap().pixels == nullptr, w * h == 0) << w << "x" << h;
  }
}

// ---------------------------------------------------------------------------
// Rect

TEST(Rect, ExtentIncludesThePlusOneAndOutsideKeepsColourWithAlpha0) {
  Rect r;
  test::setVec2i(r, "position", 0, 0);
  // The extent is (position + size + 1) × image size / 256: (0 + 127 + 1) × 512 / 256 = 256, so
  // columns 0 to 255 are inside; for the height, 256 × 512 / 256 = 512 covers every row.
  test::setVec2i(r, "size", 127, 255);
  test::setColor(r, "color", 10, 20, 30, 200);
  r.update();
  const PixelBuffer& b = r.getBitmap();
  ASSERT_EQ(b.width, 512);
  for (int32_t y : {0, 300, 511}) {
    EXPECT_EQ(b.at(0, y), packRGBA(10, 20, 30, 200));
    EXPECT_EQ(b.at(255, y), packRGBA(10, 20, 30, 200)) << y;
    // Outside pixels keep the colour bytes but get alpha 0.
    EXPECT_EQ(b.at(256, y), packRGBA(10, 20, 30, 0)) << y;
  }
}

TEST(Rect, EmptyOrInvertedExtentHasNoInsidePixels) {
  Rect r;
  test::setVec2i(r, "position", 200, 200);
  // A negative width makes the end fall before the start, so no column is inside.
  test::setVec2i(r, "size", -100, 3);
  test::setColor(r, "color", 1, 2, 3, 255);
  r.update();
  const PixelBuffer& b = r.getBitmap();
  // Every pixel gets the outside value: the colour with alpha 0.
  for (size_t i = 0; i < b.count(); ++i) ASSERT_EQ(b.pixels[i], packRGBA(1, 2, 3, 0));
}

TEST(Rect, OverAnInputCompositesInsideAndRaisesTransparentAlphaTo1Outside) {
  FixedBitmap src(8, 8, packRGBA(10, 20, 30, 255));
  // This corner is outside the rectangle and fully transparent; outside, it keeps its colour but
  // is raised to alpha 1.
  src.set(7, 7, packRGBA(50, 60, 70, 0));
  Rect r;
  r.addInput(&src);
  test::setVec2i(r, "position", 0, 0);
  test::setVec2i(r, "size", 63, 63);  // x1 = 64 * 8 / 256 = 2
  test::setColor(r, "color", 200, 100, 50, 128);
  r.update();
  const PixelBuffer& b = r.getBitmap();
  // E = 128: 200*128/255 + 10*127/255 = 100 + 4, and so on.
  EXPECT_EQ(rgba(b.at(1, 1)), rgba(packRGBA(104, 59, 39, 255)));
  // (2, 1) lies outside because x1 = 2 is exclusive; an opaque source pixel there stays unchanged.
  EXPECT_EQ(rgba(b.at(2, 1)), rgba(packRGBA(10, 20, 30, 255)));
  EXPECT_EQ(rgba(b.at(7, 7)), rgba(packRGBA(50, 60, 70, 1)));
}

// ---------------------------------------------------------------------------
// Radial: black inner colour, opaque white outer colour and a linear table,
// so a ramp index K shows as grey (K * 255) >> 8 with alpha 254.

struct RadialCase {
  int32_t mode;
  // Only the x offset from the centre is varied; every case is read on the centre row.
  int32_t distance;  // pixels right of the centre
  uint32_t expected;
};

// A Radial without input (512 x 512) centred at 256, 256 with a linear ramp
// from `inner` to `outer`.
void centredRadial(Radial& r, int32_t mode, int32_t radius, uint32_t inner, uint32_t outer) {
  // The centre is in 0–255 units scaled to the image: 128 of 256 on a 512 image is pixel 256. The
  // radius is in pixels; the cases below show a radius of 64 reaching index 255 at distance 64.
  test::setInt(r, "mode", mode);
  test::setVec2i(r, "center", 128, 128);
  test::setInt(r, "radius", radius);
  // The inner and outer colours are set with whole packed words instead of per-channel values.
  r.template param(paramKey<Radial::kParams, "innerColor">())->setColor(inner);
  test::setColor(r, "gamma", 128, 128, 128, 128);
  r.template param(paramKey<Radial::kParams, "outerColor">())->setColor(outer);
}

TEST(Radial, ModesPickRampRingFillOrMirroredRepeat) {
  auto grey = [](int k) {
    // A linear table maps index K to (K × 255) >> 8, and full weight of opaque white gives alpha
    // 254 (255 × 255 >> 8).
    const uint32_t v = uint32_t(k * 255) >> 8;
    return packRGBA(v, v, v, 254);
  };
  // Mode 0: index d × 255 / 64 up to the radius, then transparent (32 → 127). Mode 1 is
  // transparent inside and ramps from radius to twice the radius, so 96 → 127 and 127 → 251. Mode
  // 2 fills beyond the radius with the plain outer colour, 0xFFFFFFFF. Mode 3 mirrors the ramp
  // back down beyond the radius. Mode 7 gives 0 at 32 and mode 3's value at 96.
  const RadialCase cases[] = {
      {0, 0, grey(0)},      {0, 32, grey(127)},       {0, 64, grey(255)},       {0, 65, 0},
      {1, 32, 0},           {1, 96, grey(127)},       {1, 127, grey(251)},      {2, 32, grey(127)},
      {2, 96, 0xFFFFFFFFu}, {3, 32, grey(127)},       {3, 96, grey(255 - 126)}, {3, 127, grey(255 - 250)},
      {7, 32, 0},           {7, 96, grey(255 - 126)},
  };
  FixedBitmap sizeOnly(256, 256);
  for (const RadialCase& c : cases) {
    Radial r;
    centredRadial(r, c.mode, 64, packRGBA(0, 0, 0, 255), packRGBA(255, 255, 255, 255));
    r.update();  // no input: 512 x 512, centre at 256
    EXPECT_EQ(rgba(r.getBitmap().at(256 + c.distance, 256)), rgba(c.expected))
        << "mode " << c.mode << " distance " << c.distance;
  }
}

TEST(Radial, OpaqueWhiteCentreOfDiscIs254AndBeyondRadiusIsTransparent) {
  Radial r;
  centredRadial(r, 0, 100, packRGBA(255, 255, 255, 255), packRGBA(0, 0, 255, 255));
  r.update();
  const PixelBuffer& b = r.getBitmap();
  // Inner colour at full weight: 255 × 255 >> 8 = 254 in every channel, alpha included.
  EXPECT_EQ(rgba(b.at(256, 256)), rgba(packRGBA(254, 254, 254, 254)));
  EXPECT_EQ(b.at(256 + 101, 256), 0u);
  // 71 × √2 ≈ 100.4 is beyond the 100-pixel radius, while 70 × √2 ≈ 98.99 is within it.
  EXPECT_EQ(b.at(256 + 71, 256 + 71), 0u);  // d = 100.4
  EXPECT_NE(b.at(256 + 70, 256 + 70), 0u);  // d = 98.99
}

TEST(Radial, RadiusZeroGivesTheRimColourAtTheCentreOnly) {
  Radial r;
  centredRadial(r, 0, 0, packRGBA(0, 0, 0, 255), packRGBA(255, 255, 255, 255));
  r.update();
  const PixelBuffer& b = r.getBitmap();
  // Only the centre pixel is at distance 0 ≤ radius; it shows the rim colour, white, at 254.
  EXPECT_EQ(rgba(b.at(256, 256)), rgba(packRGBA(254, 254, 254, 254)));
  EXPECT_EQ(b.at(257, 256), 0u);
}

TEST(Radial, OverAnInputUsesTheDivisionVariant) {
  FixedBitmap src(4, 4, packRGBA(0, 0, 0, 0));
  Radial r;
  r.addInput(&src);
  // Mode 2 with radius 0 and centre 0 fills every other pixel with the outer colour.
  test::setInt(r, "mode", 2);
  test::setVec2i(r, "center", 0, 0);
  test::setInt(r, "radius", 0);
  test::setColor(r, "outerColor", 100, 100, 100, 100);
  r.update();
  // Transparent source, colour alpha 100: D = 255 * 155 / 255 = 155, so alpha
  // 100 (the shift variant would give 101) and E = 255.
  EXPECT_EQ(rgba(r.getBitmap().at(3, 3)), rgba(packRGBA(100, 100, 100, 100)));
}

// ---------------------------------------------------------------------------
// Gradient

TEST(Gradient, RampRunsFromStartToEndAcrossTheImage) {
  FixedBitmap sizeOnly(256, 4);  // transparent black
  Gradient g;
  g.addInput(&sizeOnly);
  test::setInt(g, "mode", 0);
  test::setVec2i(g, "start", 0, 128);
  // End x 256 on a 256-wide input: the parameter units map one to one onto columns here.
  test::setVec2i(g, "end", 256, 128);
  test::setColor(g, "startColor", 0, 0, 0, 255);
  test::setColor(g, "gamma", 128, 128, 128, 128);
  test::setColor(g, "endColor", 255, 255, 255, 255);
  g.update();
  const PixelBuffer& b = g.getBitmap();
  ASSERT_EQ(b.width, 256);
  // Over a transparent input the shift variant gives alpha 255 and E = 254:
  // K = trunc(x * 255 / 256), grey v = (K * 255) >> 8, channel v * 254 / 255.
  const std::pair<int, uint32_t> cases[] = {{0, 0}, {1, 0}, {128, 125}, {200, 197}, {255, 252}};
  // Worked for x = 128: K = trunc(128 × 255 / 256) = 127, v = (127 × 255) >> 8 = 126, then 126 ×
  // 254 / 255 = 125.5 → 125.
  for (auto [x, v] : cases) EXPECT_EQ(rgba(b.at(x, 2)), rgba(packRGBA(v, v, v, 255))) << "column " << x;
}

TEST(Gradient, ModesTreatPixelsBeyondTheEnds) {
  struct Case {
    int32_t mode;
    // Start 64 and end 192 in 0–255 units become columns 128 and 384 on the default 512 width.
    int32_t x;  // on a 512-wide image, segment from column 128 to 384
    uint32_t expected;
  };
  // Mode 0 leaves pixels beyond either end transparent, and compositing over nothing raises alpha
  // to 1. Mode 2 extends the nearer end colour. Mode 1 is a V, full at both ends and about 0 in
  // the middle. Mode 3 mirrors beyond the end.
  const Case cases[] = {
      {0, 100, packRGBA(0, 0, 0, 1)},               // beyond the start: alpha 0 composited
      {0, 400, packRGBA(0, 0, 0, 1)},               // beyond the end
      {2, 100, packRGBA(0, 0, 0, 255)},             // start colour extended
      {2, 400, packRGBA(253, 253, 253, 255)},       // end colour (254 * 254 / 255)
      {1, 128, packRGBA(253, 253, 253, 255)},       // V: 255 at the start
      {1, 256, packRGBA(0, 0, 0, 255)},             // about 0 in the middle
      {3, 384 + 64, packRGBA(191, 191, 191, 255)},  // mirrored: K = 318 -> 193
  };
  for (const Case& c : cases) {
    Gradient g;
    test::setInt(g, "mode", c.mode);
    test::setVec2i(g, "start", 64, 0);
    test::setVec2i(g, "end", 192, 0);
    test::setColor(g, "startColor", 0, 0, 0, 255);
    test::setColor(g, "gamma", 128, 128, 128, 128);
    test::setColor(g, "endColor", 255, 255, 255, 255);
    g.update();
    EXPECT_EQ(rgba(g.getBitmap().at(c.x, 7)), rgba(c.expected)) << "mode " << c.mode << " x " << c.x;
  }
}

TEST(Gradient, StartEqualToEndPutsEveryPixelBeyondTheEnd) {
  // A zero-length segment leaves no pixel between the ends.
  for (int32_t mode : {0, 2}) {
    Gradient g;
    test::setInt(g, "mode", mode);
    test::setVec2i(g, "start", 100, 100);
    test::setVec2i(g, "end", 100, 100);
    test::setColor(g, "startColor", 0, 0, 0, 255);
    test::setColor(g, "gamma", 128, 128, 128, 128);
    test::setColor(g, "endColor", 255, 255, 255, 255);
    g.update();
    // Mode 0 gives alpha 1 over nothing. Mode 2 gives the end colour: white at weight 254, then
    // 254 × 254 / 255 = 253.
    const uint32_t expected = mode == 0 ? packRGBA(0, 0, 0, 1) : packRGBA(253, 253, 253, 255);
    const PixelBuffer& b = g.getBitmap();
    // Every 4099th pixel is checked; the fill is uniform.
    for (size_t i = 0; i < b.count(); i += 4099) ASSERT_EQ(rgba(b.pixels[i]), rgba(expected)) << mode;
  }
}

// ---------------------------------------------------------------------------
// PerlinNoise

TEST(PerlinNoise, FastSamplesEqualTheLiteralFormulasBitForBit) {
  struct Case {
    int32_t w, h, octaves, seed;
    float persistence;
    bool seamless;
  };
  // Cases include a 1x1 image, 0 and 31 octaves, a negative seed, a persistence above 1, and
  // widths that are not a multiple of 8.
  const Case cases[] = {
      {64, 64, 8, 0, 0.5f, true}, {64, 64, 8, 7, 0.5f, false},  {37, 23, 5, -3, 0.8f, true},  {1, 1, 4, 1, 0.5f, true},
      {64, 16, 0, 0, 0.5f, true}, {16, 64, 31, 99, 0.9f, true}, {48, 40, 12, 5, 1.3f, false},
  };
  // Every vector level: with AVX2 the octave sums of eight columns stay in
  // registers, the columns past the last multiple of 8 take the scalar path.
  std::vector<VectorLevel> levels{VectorLevel::Scalar, VectorLevel::SSE2};
  if (supportedVectorLevel() >= VectorLevel::AVX2) levels.push_back(VectorLevel::AVX2);
  for (VectorLevel level : levels)
    for (const Case& c : cases) {
      // The level is global and reset per case; afterwards setVectorLoops(true) is called once
      // every level has been compared.
      setVectorLevel(level);
      NoiseSettings s;
      s.octaves = c.octaves;
      s.seed = c.seed;
      s.persistence = c.persistence;
      s.seamless = c.seamless;
      // One float sample per pixel in both buffers; the comparison is over their raw bytes, so
      // even -0 against +0 would count as a difference.
      std::vector<float> fast(size_t(c.w) * c.h), ref(size_t(c.w) * c.h);
      noiseSamples(s, c.w, c.h, fast.data());
      noiseSamplesReference(s, c.w, c.h, ref.data());
      EXPECT_EQ(std::memcmp(fast.data(), ref.data(), fast.size() * sizeof(float)), 0)
          << c.w << "x" << c.h << " octaves " << c.octaves << " seamless " << c.seamless << " level " << int(level);
    }
  setVectorLoops(true);
}

TEST(PerlinNoise, SeamlessNoiseContinuesAcrossTheEdges) {
  NoiseSettings s;
  s.octaves = 6;
  s.seed = 3;
  s.seamless = true;
  // The first octave's amplitude is computed once and passed to every noiseValue call.
  const float a0 = noiseFirstAmplitude(s);
  for (float t : {0.0f, 0.25f, 0.6f}) {
    // u = 1 must match u = 0 to within 1e-6 at each t, and the second line checks the same along
    // the other axis.
    EXPECT_NEAR(noiseValue(s, a0, 1.0f, t), noiseValue(s, a0, 0.0f, t), 1e-6f) << t;
    EXPECT_NEAR(noiseValue(s, a0, t, 1.0f), noiseValue(s, a0, t, 0.0f), 1e-6f) << t;
  }
  s.seamless = false;
  float worst = 0;
  for (float t : {0.0f, 0.25f, 0.6f})
    worst = std::max(worst, std::fabs(noiseValue(s, a0, 1.0f, t) - noiseValue(s, a0, 0.0f, t)));
  // Without seamless the edges differ by more than 0.01 somewhere, which shows the sampled points
  // can detect a seam at all.
  EXPECT_GT(worst, 0.01f);
}

PerlinNoise& configure(PerlinNoise& p, int octaves, int seed) {
  // Persistence is an integer parameter here (128), unlike the float in NoiseSettings.
  test::setInt(p, "persistence", 128);
  test::setInt(p, "octaves", octaves);
  test::setInt(p, "seed", seed);
  test::setInt(p, "tiling", 1);
  // The low and high colours differ in every channel, alpha included, so the stretch can be
  // checked on any channel.
  test::setColor(p, "low", 10, 20, 30, 40);
  test::setColor(p, "high", 200, 150, 100, 250);
  return p;
}

TEST(PerlinNoise, OutputSpansExactlyFromLowToHighColour) {
  FixedBitmap sizeOnly(64, 64);
  PerlinNoise p;
  p.addInput(&sizeOnly);
  configure(p, 8, 42).update();
  const PixelBuffer& b = p.getBitmap();
  ASSERT_EQ(b.width, 64);
  uint32_t lowest = 255, highest = 0;
  bool sawLow = false, sawHigh = false;
  for (size_t i = 0; i < b.count(); ++i) {
    // Only red is scanned for the range; the exact-colour checks below cover the other channels.
    lowest = std::min(lowest, channel(b.pixels[i], 0));
    highest = std::max(highest, channel(b.pixels[i], 0));
    sawLow |= b.pixels[i] == packRGBA(10, 20, 30, 40);
    sawHigh |= b.pixels[i] == packRGBA(200, 150, 100, 250);
  }
  EXPECT_EQ(lowest, 10u);
  EXPECT_EQ(highest, 200u);
  // Both end colours must appear exactly, so the noise is stretched to reach both low and high.
  EXPECT_TRUE(sawLow);
  EXPECT_TRUE(sawHigh);
}

TEST(PerlinNoise, NoOrNegativeOctavesGiveTheLowColourEverywhere) {
  // Zero and negative octave counts both give a flat image of the low colour.
  for (int octaves : {0, -5}) {
    FixedBitmap sizeOnly(37, 23);
    PerlinNoise p;
    p.addInput(&sizeOnly);
    configure(p, octaves, 1).update();
    const PixelBuffer& b = p.getBitmap();
    for (size_t i = 0; i < b.count(); ++i) ASSERT_EQ(rgba(b.pixels[i]), rgba(packRGBA(10, 20, 30, 40))) << octaves;
  }
}

}  // namespace
}  // namespace pelmar
