// Merge: blend and compositing functions with exact bytes, and layer placement.
#include <gtest/gtest.h>

#include "bitmap/merge.h"
#include "bitmap_test_util.h"

namespace pelmar {
namespace {

using test::FixedBitmap;
using test::rgba;

// Sets every parameter the merge reads: the three function numbers, both select colours (fixed at
// 1,2,3,4 and 5,6,7,8) and a zero offset. It returns the same Merge so a caller can chain update()
// directly; anything set after this call replaces these values.
Merge& functions(Merge& m, int blend, int composite, int clamp) {
  test::setInt(m, "blend", blend);
  test::setInt(m, "composite", composite);
  test::setInt(m, "clamp", clamp);
  test::setColor(m, "select1", 1, 2, 3, 4);
  test::setColor(m, "select2", 5, 6, 7, 8);
  test::setVec2i(m, "offset", 0, 0);
  return m;
}

// One base pixel and one layer pixel through the chosen functions.
uint32_t mergeOne(uint32_t base, uint32_t layer, int blend, int composite, int clamp) {
  // Both bitmaps are 1x1, so the layer covers the base exactly. The base must be added as the
  // first input and the layer as the second.
  FixedBitmap b(1, 1, base), l(1, 1, layer);
  Merge m;
  m.addInput(&b);
  m.addInput(&l);
  functions(m, blend, composite, clamp).update();
  return m.getBitmap().at(0, 0);
}

// With a single input there is no layer to apply, so the functions chosen here (blend 5,
// compositing 2, clamp 1) must not change any pixel of the 3x2 gradient.
TEST(Merge, OneInputIsAnExactCopy) {
  FixedBitmap b(3, 2);
  b.generate([](int32_t x, int32_t y) { return packRGBA(uint32_t(x), uint32_t(y), 9, 200); });
  Merge m;
  m.addInput(&b);
  functions(m, 5, 2, 1).update();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(m.getBitmap().at(x, y), b.getBitmap().at(x, y));
}

TEST(Merge, BlendFunctionsOnOnePixel) {
  // Compositing 5 writes f(P.c, L.c) to the colours and the layer alpha.
  const uint32_t P = packRGBA(200, 100, 30, 255), L = packRGBA(100, 200, 30, 255);
  struct Case {
    int blend, clamp;
    uint32_t expected;
  };
  // Worked cases. Blend 1 gives (200 * 100) >> 8 = 78 and (30 * 30) >> 8 = 3. Blend 6 gives 200 -
  // 100 = 100, and 100 - 200 = -100, which wraps to 156 without clamping and becomes 0 with clamp
  // 1. Blend 5 adds, so 200 + 100 = 300 wraps to 44 unless clamped to 255. Each 255 alpha comes
  // from the layer.
  const Case cases[] = {
      {1, 0, packRGBA(78, 78, 3, 255)},     {2, 0, packRGBA(222, 222, 58, 255)},
      {3, 0, packRGBA(189, 156, 7, 255)},   {4, 0, packRGBA(330 & 255, 465 & 255, 34, 255)},
      {4, 1, packRGBA(255, 255, 34, 255)},  {5, 0, packRGBA(300 & 255, 300 & 255, 60, 255)},
      {5, 1, packRGBA(255, 255, 60, 255)},  {6, 0, packRGBA(100, 156, 0, 255)},
      {6, 1, packRGBA(100, 0, 0, 255)},     {7, 0, packRGBA(64, 64, 30, 255)},
      {8, 0, packRGBA(236, 236, 30, 255)},  {9, 0, packRGBA(172, 172, 0, 255)},
      {10, 0, packRGBA(0, 100, 0, 255)},    {11, 0, packRGBA(100, 100, 30, 255)},
      {12, 0, packRGBA(200, 200, 30, 255)}, {13, 0, packRGBA(100, 100, 0, 255)},
      {14, 0, packRGBA(1, 6, 7, 255)},
  };
  // The streamed blend and clamp numbers identify which table row failed.
  for (const Case& c : cases)
    EXPECT_EQ(rgba(mergeOne(P, L, c.blend, 5, c.clamp)), rgba(c.expected))
        << "blend " << c.blend << " clamp " << c.clamp;
}

TEST(Merge, CompositingFunctionsOnOnePixel) {
  struct Case {
    int blend, composite;
    uint32_t base, layer, expected;
  };
  const Case cases[] = {
      // Multiply of white: (A * 255) >> 8, so 255 becomes 254 (alpha too).
      {1, 2, packRGBA(255, 128, 0, 255), packRGBA(255, 255, 255, 255), packRGBA(254, 127, 0, 254)},
      // Blend 0, compositing 0: k = 128, f = 104, 59, 39; c = (128 f) >> 8 + (127 P) >> 8.
      {0, 0, packRGBA(10, 20, 30, 255), packRGBA(200, 100, 50, 128), packRGBA(56, 38, 33, 255)},
      // Compositing 1 keeps the colours; blend 0 reads the screen-over alphas
      // (combined 222, layer 200): k = 229, alpha = 10 + 179.
      {0, 1, packRGBA(10, 20, 30, 100), packRGBA(1, 2, 3, 200), packRGBA(10, 20, 30, 189)},
      // Compositing 3: alpha (100 * 200) >> 8 = 78.
      {11, 3, packRGBA(10, 20, 30, 100), packRGBA(1, 50, 3, 200), packRGBA(1, 20, 3, 78)},
      // Compositing 4 mixes like 0, (255 f) >> 8 here, and keeps the base alpha.
      {12, 4, packRGBA(10, 20, 30, 100), packRGBA(210, 0, 0, 255), packRGBA(209, 19, 29, 100)},
      // Compositing 6: the layer's red masks the base alpha.
      {0, 6, packRGBA(10, 20, 30, 200), packRGBA(0, 99, 99, 255), packRGBA(10, 20, 30, 0)},
      {0, 6, packRGBA(10, 20, 30, 200), packRGBA(128, 0, 0, 0), packRGBA(10, 20, 30, 100)},
  };
  // Every row uses clamp 1, so no channel wraps.
  for (const Case& c : cases)
    EXPECT_EQ(rgba(mergeOne(c.base, c.layer, c.blend, c.composite, 1)), rgba(c.expected))
        << "blend " << c.blend << " composite " << c.composite;
}

// Blend 1 with compositing 5 gives the multiply result 78, 78, 3. An out-of-range blend (99) and
// compositing (-1) must leave that selection in place, so the same pixel comes back after the
// second update.
TEST(Merge, OutOfRangeFunctionNumbersKeepThePreviousSelection) {
  FixedBitmap b(1, 1, packRGBA(200, 100, 30, 255)), l(1, 1, packRGBA(100, 200, 30, 255));
  Merge m;
  m.addInput(&b);
  m.addInput(&l);
  functions(m, 1, 5, 0).update();
  EXPECT_EQ(rgba(m.getBitmap().at(0, 0)), rgba(packRGBA(78, 78, 3, 255)));
  // Only the function numbers change here. The inputs and the other parameters stay as the first
  // update left them.
  test::setInt(m, "blend", 99);
  test::setInt(m, "composite", -1);
  m.update();
  EXPECT_EQ(rgba(m.getBitmap().at(0, 0)), rgba(packRGBA(78, 78, 3, 255)));
}

// With no input at all, the output still has a 512-pixel width and is filled with opaque black.
TEST(Merge, WithoutInputIsOpaqueBlack) {
  Merge m;
  m.update();
  EXPECT_EQ(m.getBitmap().width, 512);
  EXPECT_EQ(m.getBitmap().at(7, 7), kOpaqueBlack);
}

// Adding a layer onto transparent black with compositing 5 copies the layer
// where it overlaps, so the output shows the placement directly.
TEST(Merge, LargerLayerIsCentredAndClippedToTheBase) {
  // The base is 4x4 transparent black and the layer is an 8x8 gradient. Centring places layer
  // column (8 - 4) / 2 = 2 at base column 0, so output (x, y) must show layer (x + 2, y + 2).
  FixedBitmap base(4, 4, 0), layer(8, 8);
  layer.generate([](int32_t x, int32_t y) { return packRGBA(uint32_t(x), uint32_t(y), 0, 255); });
  Merge m;
  m.addInput(&base);
  m.addInput(&layer);
  functions(m, 5, 5, 0).update();
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      ASSERT_EQ(rgba(m.getBitmap().at(x, y)), rgba(packRGBA(uint32_t(x + 2), uint32_t(y + 2), 0, 255)));
}

TEST(Merge, PlacementClampsOffsetsSoAtLeastOneColumnOverlaps) {
  struct Case {
    int32_t bw, lw, dx;
    int32_t baseX, layerX, width;
  };
  const Case cases[] = {
      {8, 8, 0, 0, 0, 8},  {8, 8, 8, 7, 0, 1},           {8, 8, 1000000, 7, 0, 1}, {8, 8, -3, 0, 3, 5},
      {8, 8, -8, 0, 8, 0}, {8, 8, -2147483647, 0, 8, 0}, {8, 4, 0, 2, 0, 4},       {8, 4, 3, 5, 0, 3},
      {4, 8, 0, 0, 2, 4},  {5, 2, 0, 1, 0, 2},           {2, 5, 0, 0, 1, 2},  // odd differences truncate toward zero
  };
  for (const Case& c : cases) {
    // Both heights are 4 and dy is 0, so only the horizontal fields are checked. Example: a base
    // of 8 and a layer of 4 centre at baseX 2, and dx 3 moves that to 5, leaving 8 - 5 = 3
    // columns. With 2 and 5 the start is (2 - 5) / 2 = -1.5, which truncates to -1, so layerX is
    // 1. dx 8 and 1000000 both stop at baseX 7 with a width of 1. dx -8 and -2147483647 both give
    // layerX 8 with a width of 0.
    const MergePlacement m = placeLayer(c.bw, 4, c.lw, 4, c.dx, 0);
    EXPECT_EQ(m.baseX, c.baseX) << c.bw << " " << c.lw << " " << c.dx;
    EXPECT_EQ(m.layerX, c.layerX) << c.bw << " " << c.lw << " " << c.dx;
    EXPECT_EQ(m.width, c.width) << c.bw << " " << c.lw << " " << c.dx;
  }
}

// Offset 4 on a 4-wide base is held at baseX 3, as in the placement cases, so only column 3
// receives the layer colour. The other columns stay at the base's 0.
TEST(Merge, LayerOffsetByTheBaseWidthTouchesOnlyTheLastColumn) {
  FixedBitmap base(4, 2, 0), layer(4, 2, packRGBA(9, 9, 9, 255));
  Merge m;
  m.addInput(&base);
  m.addInput(&layer);
  functions(m, 5, 5, 0);
  // Set after functions(), because that helper resets the offset to 0.
  test::setVec2i(m, "offset", 4, 0);
  m.update();
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(m.getBitmap().at(x, y), x == 3 ? packRGBA(9, 9, 9, 255) : 0u) << x << "," << y;
}

TEST(Merge, LayersApplyInOrderOverTheResultSoFar) {
  FixedBitmap base(2, 2, packRGBA(10, 10, 10, 255)), a(2, 2, packRGBA(5, 5, 5, 255)), b(2, 2, packRGBA(1, 2, 3, 255));
  Merge m;
  m.addInput(&base);
  m.addInput(&a);
  m.addInput(&b);
  // Compositing 5 writes the layer's alpha, so the alpha stays 255 while the colours accumulate to
  // 15 and then 16, 17, 18.
  functions(m, 5, 5, 0).update();  // add: 10 + 5 + (1, 2, 3)
  EXPECT_EQ(rgba(m.getBitmap().at(1, 1)), rgba(packRGBA(16, 17, 18, 255)));
}

}  // namespace
}  // namespace pelmar
