// Geometric transforms: identities, the documented examples and the edge
// rules (wrap, clamp, anchors, sizes).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bitmap/transforms.h"
#include "bitmap_test_util.h"

namespace pelmar {
namespace {

using test::FixedBitmap;
using test::rgba;

// Pixel (x, y) of a coordinate image: red x, green y.
uint32_t coord(int32_t x, int32_t y) { return packRGBA(uint32_t(x), uint32_t(y), 7, 255); }

// Gives every pixel a unique value whose red and green channels name its own column and row. A
// wrong read therefore shows in the output exactly where it came from.
void coordinates(FixedBitmap& b) { b.generate(coord); }

// Compares the sizes first, then the raw pixel bytes at 4 bytes per pixel. When the sizes differ,
// the byte compare never runs.
bool samePixels(const PixelBuffer& a, const PixelBuffer& b) {
  return a.width == b.width && a.height == b.height && std::memcmp(a.pixels, b.pixels, a.count() * 4) == 0;
}

// ---------------------------------------------------------------------------
// Displace

TEST(Displace, NeutralOffsetMapIsTheIdentityEvenWhenTheMapIsSmaller) {
  // Red and green 128 are the neutral offset. The output must equal the source at both map sizes,
  // so a 2x2 map has to cover the 8x8 source too, and the strength has no effect.
  FixedBitmap src(8, 8);
  coordinates(src);
  for (int32_t mapSize : {8, 2}) {
    FixedBitmap map(mapSize, mapSize, packRGBA(128, 128, 0, 0));
    Displace d;
    d.addInput(&src);
    d.addInput(&map);
    test::setVec2i(d, "strength", 100, -50);
    test::setInt(d, "mode", 0);
    d.update();
    EXPECT_TRUE(samePixels(d.getBitmap(), src.getBitmap())) << mapSize;
  }
}

// Traced: in mode 0, tx = 3 + 127 = 130. Wrapping (edge 1) gives 130 & 7 = 2, and clamping (edge
// 0) gives 7. In mode 1, tx = 13. Wrapping gives 5 and clamping gives 7. The row stays 2 in every
// case.
TEST(Displace, OffsetsWrapOrClampAtTheEdges) {
  FixedBitmap src(8, 8);
  coordinates(src);
  struct Case {
    int mode, edge;
    uint32_t at3;  // output pixel (3, 2)
  };
  // Offset map red 255, strength 128: tx = x + 127. Slope map red = 5x,
  // strength 10: tx = trunc(3 - (-100) * 0.1) = 13.
  const Case cases[] = {
      {0, 1, coord((3 + 127) & 7, 2)},
      {0, 0, coord(7, 2)},
      {1, 1, coord(13 & 7, 2)},
      {1, 0, coord(7, 2)},
  };
  for (const Case& c : cases) {
    FixedBitmap map(8, 8);
    // Mode 0 uses a constant map with neutral green. Mode 1 uses a map whose red rises with x and
    // is the same on every row.
    if (c.mode == 0)
      map.generate([](int32_t, int32_t) { return packRGBA(255, 128, 0, 0); });
    else
      map.generate([](int32_t x, int32_t) { return packRGBA(uint32_t(5 * x), 0, 0, 0); });
    Displace d;
    d.addInput(&src);
    d.addInput(&map);
    // Mode 0 needs strength 128 to produce the +127 offset. Mode 1 uses 10, as in the formula
    // above.
    test::setVec2i(d, "strength", c.mode == 0 ? 128 : 10, 10);
    test::setInt(d, "mode", c.mode);
    test::setInt(d, "edge", c.edge);
    d.update();
    EXPECT_EQ(rgba(d.getBitmap().at(3, 2)), rgba(c.at3)) << "mode " << c.mode << " edge " << c.edge;
  }
}

// Only the source is given, with no map. Displace then outputs opaque black instead of a copy of
// the source.
TEST(Displace, NeedsBothInputs) {
  FixedBitmap src(8, 8);
  Displace d;
  d.addInput(&src);
  d.update();
  EXPECT_EQ(d.getBitmap().at(1, 1), kOpaqueBlack);
}

// ---------------------------------------------------------------------------
// PolarCoords

TEST(PolarCoords, CentreReadsTheOriginAndOutsideTheCircleIsTransparent) {
  // Output radius 128 covers the full 256-pixel source: distance 64 maps to source row 128, and
  // each quarter turn moves 64 source columns. Output pixels farther than 128 from the centre are
  // 0, for example the corner at about 181.
  FixedBitmap src(256, 256);
  coordinates(src);
  PolarCoords p;
  p.addInput(&src);
  p.update();
  const PixelBuffer& b = p.getBitmap();
  EXPECT_EQ(rgba(b.at(128, 128)), rgba(coord(0, 0)));
  EXPECT_EQ(rgba(b.at(128, 64)), rgba(coord(0, 128)));     // above: angle 0, distance 64
  EXPECT_EQ(rgba(b.at(64, 128)), rgba(coord(64, 128)));    // left: a quarter turn
  EXPECT_EQ(rgba(b.at(128, 192)), rgba(coord(128, 128)));  // below: half a turn
  EXPECT_EQ(b.at(0, 0), 0u);
  EXPECT_EQ(b.at(128 + 91, 128 + 91), 0u);  // d = 128.7
  EXPECT_NE(b.at(128 + 90, 128 + 90), 0u);  // d = 127.3
}

TEST(PolarCoords, FollowsAnInputSizeChange) {
  FixedBitmap big(16, 16, packRGBA(1, 2, 3, 4));
  FixedBitmap small(6, 6, packRGBA(9, 8, 7, 6));
  PolarCoords p;
  p.addInput(&big);
  p.update();
  // After the input pointer is replaced, invalidate() is called so that the next update works from
  // the 6x6 input instead of keeping the 16x16 result.
  p.inputs[0] = &small;
  p.invalidate();
  p.update();
  ASSERT_EQ(p.getBitmap().width, 6);
  EXPECT_EQ(p.getBitmap().at(3, 3), packRGBA(9, 8, 7, 6));
  // The output takes the new 6x6 size. Centre (3, 3) has distance 0 and reads the uniform colour.
  // The corner's distance of 3 * 1.41 is beyond the new radius of 3, so it is 0.
  EXPECT_EQ(p.getBitmap().at(0, 0), 0u);  // d = 4.2 > 3
}

// ---------------------------------------------------------------------------
// Transform2D

Transform2D& neutral(Transform2D& t, int32_t cx, int32_t cy) {
  // These values give no shift or rotation and unit zoom (256), so the centre should not matter.
  // The identity test checks this.
  test::setVec2i(t, "offset", 0, 0);
  test::setInt(t, "angle", 0);
  test::setVec2i(t, "zoom", 256, 256);
  test::setVec2i(t, "center", cx, cy);
  return t;
}

TEST(Transform2D, NoRotationUnitZoomAndNoOffsetIsTheIdentityForAnyCentre) {
  FixedBitmap src(16, 8);
  // Seed 5 makes the random source the same on every run.
  std::mt19937 rng(5);
  src.generate([&](int32_t, int32_t) { return uint32_t(rng()); });
  // Centres both inside and far outside the 0-255 range must all give the identity.
  for (auto [cx, cy] : {std::pair{128, 128}, {0, 0}, {37, 250}, {-300, 999}}) {
    Transform2D t;
    t.addInput(&src);
    neutral(t, cx, cy).update();
    EXPECT_TRUE(samePixels(t.getBitmap(), src.getBitmap())) << cx << ", " << cy;
  }
}

TEST(Transform2D, OffsetShiftsTheSourceWithWrapAround) {
  FixedBitmap src(16, 16);
  coordinates(src);
  Transform2D t;
  t.addInput(&src);
  neutral(t, 128, 128);
  // With this 16-pixel source, output (0, 0) reads column 0 + 4 = 4 and row 0 - 2, which wraps to
  // 14. Output (13, 5) reads column 17, which wraps to 1, and row 3.
  test::setVec2i(t, "offset", 64, -32);  // 4 pixels right, 2 up in the source
  t.update();
  EXPECT_EQ(rgba(t.getBitmap().at(0, 0)), rgba(coord(4, 14)));
  EXPECT_EQ(rgba(t.getBitmap().at(13, 5)), rgba(coord(1, 3)));
}

TEST(Transform2D, ZoomBlendsNeighboursButNotAcrossTheRightEdge) {
  FixedBitmap src(4, 1);
  // Source columns alternate red 0 and 100.
  for (int x = 0; x < 4; ++x) src.set(x, 0, packRGBA(uint32_t(100 * (x % 2)), 0, 0, 255));
  struct Case {
    int32_t offsetX;
    uint32_t red[4];
  };
  // Zoom 512 samples 1/32 pixel apart: fractions x * 2048 / 65536.
  const Case cases[] = {
      {0, {0, 3, 6, 9}},            // (100 * x * 2048) >> 16 between columns 0 and 1
      {192, {100, 100, 100, 100}},  // column 3: fraction dropped, no blend with column 0
  };
  for (const Case& c : cases) {
    Transform2D t;
    t.addInput(&src);
    neutral(t, 0, 0);
    test::setVec2i(t, "zoom", 512, 256);
    // Offset 192 starts sampling at column 3 of this 4-wide source, where the right-edge rule
    // applies.
    test::setVec2i(t, "offset", c.offsetX, 0);
    t.update();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(channel(t.getBitmap().at(x, 0), 0), c.red[x]) << c.offsetX << " " << x;
  }
}

// ---------------------------------------------------------------------------
// CanvasSize

CanvasSize& sized(CanvasSize& c, int32_t w, int32_t h) {
  // The record holds width and height, then three constant settings, then fill colour 9,9,9,9.
  // With those constants the input is centred, as the padding test shows. Loading must not fail.
  test::Record rec;
  rec.i32(w).i32(h).constInt(1).constInt(1).constInt(0).constColor(9, 9, 9, 9);
  Reader reader = rec.reader();
  c.load(reader);
  EXPECT_FALSE(reader.failed()) << reader.error();
  return c;
}

// The 8x8 input in a 16x16 canvas gets a border of (16 - 8) / 2 = 4 on each side, filled with
// 9,9,9,9.
TEST(CanvasSize, PaddingCentresTheInputInsideAFillBorder) {
  FixedBitmap src(8, 8);
  coordinates(src);
  CanvasSize c;
  c.addInput(&src);
  sized(c, 16, 16).update();
  const PixelBuffer& b = c.getBitmap();
  ASSERT_EQ(b.width, 16);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 4 && x < 12 && y >= 4 && y < 12;
      ASSERT_EQ(rgba(b.at(x, y)), rgba(inside ? coord(x - 4, y - 4) : packRGBA(9, 9, 9, 9))) << x << "," << y;
    }
}

TEST(CanvasSize, AnchorsPlaceOrCropTheBlock) {
  struct Case {
    int32_t in, out, anchor;
    int32_t probeOut;      // an output column
    int32_t expectSource;  // the input column it shows, -1 for fill
  };
  // Cropping 16 to 8: anchor 0 keeps input columns 0-7, anchor 1 keeps 4-11, and anchor 2 keeps
  // 8-15. Anchor 7 acts like 2. Padding 8 to 16: anchor 0 puts the input in columns 8-15, anchor 2
  // puts it in columns 0-7, and anchor -3 acts like 0.
  const Case cases[] = {
      {16, 8, 0, 0, 0},  {16, 8, 1, 0, 4},  {16, 8, 2, 0, 8}, {16, 8, 7, 0, 8},   // cropping
      {8, 16, 0, 8, 0},  {8, 16, 0, 7, -1}, {8, 16, 2, 0, 0}, {8, 16, 2, 8, -1},  // padding
      {8, 16, -3, 8, 0},                                                          // below 0 counts as 0
  };
  for (const Case& c : cases) {
    FixedBitmap src(c.in, 4);
    coordinates(src);
    CanvasSize cs;
    cs.addInput(&src);
    sized(cs, c.out, 4);
    test::setInt(cs, "anchorX", c.anchor);
    test::setInt(cs, "anchorY", 0);
    cs.update();
    const uint32_t expected = c.expectSource < 0 ? packRGBA(9, 9, 9, 9) : coord(c.expectSource, 0);
    EXPECT_EQ(rgba(cs.getBitmap().at(c.probeOut, 0)), rgba(expected))
        << c.in << " -> " << c.out << " anchor " << c.anchor;
  }
}

// Cropping with anchor 0 on both axes maps output (x, y) straight to input (x, y).
TEST(CanvasSize, CroppingWithAnchor0KeepsTheTopLeftQuarter) {
  FixedBitmap src(16, 16);
  coordinates(src);
  CanvasSize c;
  c.addInput(&src);
  sized(c, 8, 8);
  test::setInt(c, "anchorX", 0);
  test::setInt(c, "anchorY", 0);
  c.update();
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(c.getBitmap().at(x, y), coord(x, y));
}

TEST(CanvasSize, TilingRepeatsTheInputAndWritesANarrowerOutputToo) {
  FixedBitmap src(8, 8);
  coordinates(src);
  // Tiling must cover an output larger than the input (20) and one smaller (4). Both start half an
  // input in, so output (x, y) shows input ((x + 4) % 8, (y + 4) % 8).
  for (int32_t out : {20, 4}) {
    CanvasSize c;
    c.addInput(&src);
    sized(c, out, out);
    test::setInt(c, "tile", 1);  // anchors 1: start half an input in
    c.update();
    for (int32_t y = 0; y < out; ++y)
      for (int32_t x = 0; x < out; ++x)
        ASSERT_EQ(rgba(c.getBitmap().at(x, y)), rgba(coord((x + 4) % 8, (y + 4) % 8))) << out;
  }
}

// With no input, the 5x3 size from the record is kept and filled with opaque black, not with the
// fill colour.
TEST(CanvasSize, WithoutInputKeepsItsSizeAndTurnsOpaqueBlack) {
  CanvasSize c;
  sized(c, 5, 3).update();
  EXPECT_EQ(c.getBitmap().width, 5);
  EXPECT_EQ(c.getBitmap().at(4, 2), kOpaqueBlack);
}

// ---------------------------------------------------------------------------
// ImageSize

ImageSize& resampled(ImageSize& s, int32_t w, int32_t h, int32_t filter) {
  // The record holds the target width, height and filter number. The load must succeed.
  test::Record rec;
  rec.i32(w).i32(h).constInt(filter);
  Reader reader = rec.reader();
  s.load(reader);
  EXPECT_FALSE(reader.failed()) << reader.error();
  return s;
}

// Filter 0 with 16 to 8 maps output x to input 2x. Sampling starts at pixel 0, not at a pixel
// centre.
TEST(ImageSize, NearestHalvingTakesEverySecondPixelFromTheOrigin) {
  FixedBitmap src(16, 16);
  coordinates(src);
  ImageSize s;
  s.addInput(&src);
  resampled(s, 8, 8, 0).update();
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) ASSERT_EQ(s.getBitmap().at(x, y), coord(2 * x, 2 * y));
}

TEST(ImageSize, BilinearClampsAtTheLastPixelAndOtherFiltersWriteNothing) {
  FixedBitmap src(2, 1);
  src.set(0, 0, packRGBA(0, 0, 0, 0));
  src.set(1, 0, packRGBA(100, 200, 50, 255));
  ImageSize s;
  s.addInput(&src);
  resampled(s, 4, 1, 1).update();
  // Output 1 lies halfway between the two input pixels: 100 / 2 = 50 and 255 / 2 = 127.5,
  // truncated to 127. Outputs 2 and 3 fall on or past the last pixel and repeat it.
  const uint32_t expected[4] = {packRGBA(0, 0, 0, 0), packRGBA(50, 100, 25, 127), packRGBA(100, 200, 50, 255),
                                packRGBA(100, 200, 50, 255)};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba(s.getBitmap().at(x, 0)), rgba(expected[x])) << x;
  // Filter 7 writes nothing, so the pixels from the bilinear update must survive the second update
  // unchanged.
  test::setInt(s, "filter", 7);
  s.update();
  for (int x = 0; x < 4; ++x) EXPECT_EQ(rgba(s.getBitmap().at(x, 0)), rgba(expected[x])) << x;
}

// A negative width makes the load fail, and the error text must name ImageSize and the rejected
// size.
TEST(ImageSize, SizeRecordErrorsNameTheClass) {
  test::Record rec;
  rec.i32(-4).i32(4).constInt(0);
  Reader reader = rec.reader();
  ImageSize s;
  s.load(reader);
  ASSERT_TRUE(reader.failed());
  EXPECT_NE(reader.error().find("ImageSize: size -4x4 is negative"), std::string::npos) << reader.error();
}

}  // namespace
}  // namespace pelmar
