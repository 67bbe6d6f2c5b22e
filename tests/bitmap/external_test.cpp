// ExternalBitmap with PNGs made here by libpng, RenderText with a small font
// sheet, RenderText2 with a font that Debian ships.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "bitmap/external.h"
#include "bitmap_test_util.h"
#include "platform/font.h"

namespace pelmar {
namespace {

using test::FixedBitmap;
using test::rgba;

// ---------------------------------------------------------------------------
// PNG files made in memory

struct PngSpec {
  // colorType and bitDepth go straight into png_set_IHDR, so they must be a pair that libpng
  // accepts; interlaced chooses Adam7 instead of no interlacing.
  int width, height, colorType, bitDepth;
  bool interlaced = false;
};

// Write callback for libpng: png_get_io_ptr returns the vector given to png_set_write_fn, and each
// block libpng emits is appended in order, so the whole file builds up in memory.
void appendBytes(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// libpng requires a flush callback, but bytes go straight into the vector, so there is nothing to
// flush.
void noFlush(png_structp) {}

// Sample k of pixel (x, y): a pattern every format can hold.
unsigned sample(int x, int y, int k) { return unsigned(40 * x + 70 * y + 30 * k + 5) & 255; }

// Each row in rows must already hold width × channels × bytes-per-sample bytes in the layout the
// header declares. Returns false when libpng reports an error.
bool writePngTo(std::vector<uint8_t>* out, const PngSpec& s, std::vector<std::vector<uint8_t>>* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With its default error handlers libpng reports an error by jumping back here, so this branch
  // frees both structs and reports failure instead of carrying on with a broken write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Four palette entries are enough because makePng writes only indices 0 to 3, (x + y) % 4.
  png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  if (s.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
  std::vector<png_bytep> pointers;
  // libpng takes an array of row pointers. The row vectors belong to the caller and stay alive
  // until png_write_png has finished, so the pointers stay valid.
  for (auto& r : *rows) pointers.push_back(r.data());
  png_set_rows(png, info, pointers.data());
  // PNG_TRANSFORM_IDENTITY writes the rows exactly as given, so 16-bit samples go out as the two
  // bytes makePng put there.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Grey and palette images fall through to one channel, grey with alpha has two, RGB three and RGBA
// four. The loop below sizes every row from that count.
std::vector<uint8_t> makePng(const PngSpec& s) {
  const int channels = s.colorType == PNG_COLOR_TYPE_RGB          ? 3
                       : s.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                       : s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                  : 1;
  // At depth 16 the same byte is written twice, so both bytes of a sample are equal: sample 45
  // becomes 0x2D2D.
  const int bytesPerSample = s.bitDepth == 16 ? 2 : 1;
  std::vector<std::vector<uint8_t>> rows(size_t(s.height));
  // Palette images take the index (x + y) % 4. Other images take sample(), for example sample(1,
  // 0, 0) = 40 + 5 = 45 and sample(0, 1, 2) = 70 + 60 + 5 = 135; the & 255 keeps every value
  // within one byte.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      for (int k = 0; k < channels; ++k)
        for (int b = 0; b < bytesPerSample; ++b)
          rows[size_t(y)].push_back(uint8_t(s.colorType == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4 : sample(x, y, k)));
  std::vector<uint8_t> out;
  // EXPECT rather than ASSERT because this function returns a value; a failed write leaves out
  // incomplete, and the callers' load checks then fail.
  EXPECT_TRUE(writePngTo(&out, s, &rows));
  return out;
}

// Loads the PNG followed by three more bytes of show data.
struct Loaded {
  // failed and error come from the reader after the load, cursor is where it stopped, and pngSize
  // is kept so that cursor can be compared with the PNG's own length.
  bool failed;
  std::string error;
  size_t cursor, pngSize;
};
// The three bytes after the PNG stand for data that follows in the stream. If the loader read past
// IEND, the cursor would land beyond pngSize, so equality proves it stops exactly behind the
// image.
Loaded loadPng(ExternalBitmap& e, const std::vector<uint8_t>& png) {
  test::Record rec;
  rec.raw(png).u8('X').u8('Y').u8('Z');
  Reader reader = rec.reader();
  e.load(reader);
  // The reader is captured after load, so a failure from decoding shows up here with its message.
  return {reader.failed(), reader.error(), reader.cursor(), png.size()};
}

// Cases are 8-bit RGB, 8-bit RGBA, and an interlaced 5x7 RGBA image whose Adam7 passes must still
// come out as whole rows.
TEST(ExternalBitmap, EightBitRgbAndRgbaAreCopiedRowByRowAndTheCursorStopsBehindIend) {
  for (const PngSpec& s : {PngSpec{2, 2, PNG_COLOR_TYPE_RGB, 8}, PngSpec{3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8},
                           PngSpec{5, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, true}}) {
    ExternalBitmap e;
    const Loaded r = loadPng(e, makePng(s));
    ASSERT_FALSE(r.failed) << r.error;
    // cursor == pngSize means the three trailing bytes were left unread.
    EXPECT_EQ(r.cursor, r.pngSize);
    const PixelBuffer& b = e.getBitmap();
    ASSERT_EQ(b.width, s.width);
    ASSERT_EQ(b.height, s.height);
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // RGB has no alpha sample, so opaque 255 is expected. RGBA stores sample k = 3: pixel (0,
        // 0) should be RGBA (5, 35, 65, 95).
        const unsigned a = s.colorType == PNG_COLOR_TYPE_RGB ? 255 : sample(x, y, 3);
        ASSERT_EQ(rgba(b.at(x, y)), rgba(packRGBA(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2), a)))
            << x << "," << y << " type " << s.colorType;
      }
    // After invalidate, a following update must not fall back to the default 512 size.
    e.invalidate();  // keeps the image size
    e.update();
    EXPECT_EQ(e.getBitmap().width, s.width);
  }
}

// Grey, palette, 16-bit, grey-with-alpha and interlaced grey images all decode without error and
// must be consumed to their end so later data lines up. The bitmap, however, is the 512x512
// placeholder in the word 0xFF0000FF, which the Canvas tests get from opaque red.
TEST(ExternalBitmap, OtherFormatsKeepTheRedPlaceholderButAreReadToTheirEnd) {
  const PngSpec pngCases[] = {
      {4, 3, PNG_COLOR_TYPE_GRAY, 8},       {4, 3, PNG_COLOR_TYPE_PALETTE, 8},    {4, 3, PNG_COLOR_TYPE_RGB, 16},
      {4, 3, PNG_COLOR_TYPE_RGB_ALPHA, 16}, {4, 3, PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {9, 9, PNG_COLOR_TYPE_GRAY, 8, true},
  };
  for (const PngSpec& s : pngCases) {
    ExternalBitmap e;
    const Loaded r = loadPng(e, makePng(s));
    ASSERT_FALSE(r.failed) << r.error;
    EXPECT_EQ(r.cursor, r.pngSize) << "type " << s.colorType << " depth " << s.bitDepth;
    const PixelBuffer& b = e.getBitmap();
    ASSERT_EQ(b.width, 512);
    ASSERT_EQ(b.height, 512);
    // Checking every 1021st pixel is enough for a uniform fill. 1021 is not a multiple of the
    // width 512, so the checked pixels fall in different columns.
    for (size_t i = 0; i < b.count(); i += 1021) ASSERT_EQ(b.pixels[i], 0xFF0000FFu);
  }
  // One that was never loaded shows the placeholder too once updated.
  ExternalBitmap unloaded;
  // No load at all: update alone must produce the same placeholder.
  unloaded.update();
  const PixelBuffer& b = unloaded.getBitmap();
  ASSERT_EQ(b.count(), 512u * 512u);
  for (size_t i = 0; i < b.count(); i += 1021) ASSERT_EQ(b.pixels[i], 0xFF0000FFu);
}

TEST(ExternalBitmap, DataThatDoesNotDecodeIsALoadErrorWithAMessage) {
  const std::vector<uint8_t> good = makePng({8, 8, PNG_COLOR_TYPE_RGB, 8});
  // The cut lengths are relative to a valid file: half of it ends inside the image data, and
  // dropping the last five bytes removes IEND's CRC and the last letter of its type. Text that is
  // not a PNG and an empty stream must fail as well.
  const std::vector<uint8_t> cases[] = {
      std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2),  // cut inside the image
      std::vector<uint8_t>(good.begin(), good.end() - 5),                  // cut inside IEND
      {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
      {},
  };
  for (const auto& bytes : cases) {
    ExternalBitmap e;
    // The Reader wraps only these bytes, with nothing after them, so any read beyond them also
    // fails.
    Reader reader(bytes.data(), bytes.size());
    e.load(reader);
    ASSERT_TRUE(reader.failed()) << bytes.size();
    // The error is checked by substring, so the decoder may add detail after this prefix.
    EXPECT_NE(reader.error().find("ExternalBitmap: the embedded PNG image does not decode"), std::string::npos)
        << reader.error();
    // Even after a failed load, update still produces the red placeholder.
    e.update();
    EXPECT_EQ(e.getBitmap().pixels[0], 0xFF0000FFu);
  }
}

// ---------------------------------------------------------------------------
// RenderText with a font sheet of 5-pixel-high glyphs: 'A' (3 wide, black),
// 'B' (3 wide, grey 128), space (2 wide), then the closing marker.

struct Sheet : FixedBitmap {
  // Sheet layout: a 16x8 sheet, white by default. Column 0 gets markers packRGBA(1, 1, 1, 255) on
  // rows 0 and 6. Row 0 carries each glyph's code in red at its start column: A at 1, B at 4,
  // space at 7, and code 0 at 9 as the closing marker. The width is the next start minus this one:
  // 3, 3 and 2.
  Sheet() : FixedBitmap(16, 8, 0xFFFFFFFFu) {
    for (int y : {0, 6}) set(0, y, packRGBA(1, 1, 1, 255));
    set(1, 0, packRGBA('A', 0, 0, 255));
    set(4, 0, packRGBA('B', 0, 0, 255));
    set(7, 0, packRGBA(' ', 0, 0, 255));
    set(9, 0, packRGBA(0, 0, 0, 255));
    // Rows 1 to 5 carry the ink: columns 1 to 3 are black for A, and 4 to 6 are grey 128 for B.
    // Columns 7 and 8 stay white, so the space glyph is blank.
    for (int y = 1; y < 6; ++y)
      for (int x = 1; x < 7; ++x) set(x, y, x < 4 ? packRGBA(0, 0, 0, 255) : packRGBA(128, 128, 128, 255));
  }
};

// The expected rectangles follow from the markers: y = 1 and height 5 between the column-0
// markers, x and width from the row-0 codes. The closing code 0 and the absent 'C' both give
// all-zero rectangles.
TEST(RenderText, FontSheetMarkersGiveGlyphRectangles) {
  Sheet sheet;
  RenderText t;
  t.addInput(&sheet);
  t.update();
  struct Case {
    uint8_t code;
    RenderText::Glyph g;
  };
  const Case cases[] = {
      {'A', {1, 1, 3, 5}}, {'B', {4, 1, 3, 5}}, {' ', {7, 1, 2, 5}}, {0, {0, 0, 0, 0}}, {'C', {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    const RenderText::Glyph& g = t.glyph(c.code);
    EXPECT_EQ(std::vector<int>({g.x, g.y, g.width, g.height}), std::vector<int>({c.g.x, c.g.y, c.g.width, c.g.height}))
        << int(c.code);
  }
}

// The glyph table is cached. Only a new revision of the font-sheet input rebuilds it; invalidating
// RenderText itself does not.
TEST(RenderText, GlyphTableIsRebuiltWhenTheFontSheetChangesRevision) {
  Sheet sheet;
  RenderText t;
  t.addInput(&sheet);
  t.update();
  ASSERT_EQ(t.glyph('A').width, 3);
  // Move B's start one column left, so A becomes 2 wide.
  sheet.set(4, 0, 0xFFFFFFFFu);
  sheet.set(3, 0, packRGBA('B', 0, 0, 255));
  t.invalidate();  // the sheet's revision is unchanged: the table stays
  t.update();
  // Still 3: the edited sheet was not rescanned, because its revision did not change.
  EXPECT_EQ(t.glyph('A').width, 3);
  sheet.invalidate();  // a new revision of the sheet (and RenderText is dirty)
  t.update();
  EXPECT_EQ(t.glyph('A').width, 2);
  EXPECT_EQ(t.glyph('B').x, 3);
}

// Only bitmap inputs count: an input of another family is a missing one.
TEST(RenderText, InputCountDecidesTheBackground) {
  Sheet sheet;
  FixedBitmap base(8, 4, packRGBA(10, 20, 30, 40));
  FloatOperator notABitmap;
  struct Case {
    std::vector<Operator*> inputs;
    int32_t width;
    uint32_t pixel;
  };
  // Cases (size, pixel (1,1)): one bitmap input is the font, giving a 512 opaque white page. With
  // two, the first is the base and sets the size and pixels, 8 wide here. Zero or three bitmap
  // inputs give a transparent 512 page. The FloatOperator is not counted, so the cases with it
  // behave like the same list without it.
  const Case cases[] = {
      {{&sheet}, 512, 0xFFFFFFFFu},  // font only: opaque white
      {{&base, &sheet}, 8, packRGBA(10, 20, 30, 40)},
      {{}, 512, 0u},
      {{&base, &sheet, &sheet}, 512, 0u},
      {{&notABitmap, &sheet}, 512, 0xFFFFFFFFu},
      {{&base, &notABitmap, &sheet}, 8, packRGBA(10, 20, 30, 40)},
      {{&notABitmap}, 512, 0u},
  };
  for (const Case& c : cases) {
    RenderText t;
    // Inputs are added in list order, so the base always comes before the font sheet.
    for (Operator* in : c.inputs) t.addInput(in);
    t.update();
    EXPECT_EQ(t.getBitmap().width, c.width) << c.inputs.size();
    EXPECT_EQ(t.getBitmap().at(1, 1), c.pixel) << c.inputs.size();
  }
}

TEST(RenderText, LineFeedReturnsToPenStartOneLineHeightPlusSpacingLower) {
  Sheet sheet;
  RenderText t;
  t.addInput(&sheet);
  test::setVec2i(t, "pen", 10, 20);
  test::setInt(t, "letterSpacing", 1);
  test::setInt(t, "lineSpacing", 3);
  // A and B sit on the first line and a single B on the second. Letter spacing 1 and line spacing
  // 3 make the gaps visible as white columns and rows.
  test::setString(t, "text", "AB\nB");
  t.update();
  const PixelBuffer& b = t.getBitmap();
  // A at (10..12, 20..24): white times black is black.
  EXPECT_EQ(b.at(10, 20), packRGBA(0, 0, 0, 255));
  EXPECT_EQ(b.at(12, 24), packRGBA(0, 0, 0, 255));
  EXPECT_EQ(b.at(13, 22), 0xFFFFFFFFu);  // the letter spacing
  // B after A: x = 10 + 3 + 1; white times grey 128 is (255 * 128) >> 8 = 127.
  EXPECT_EQ(b.at(14, 20), packRGBA(127, 127, 127, 255));
  EXPECT_EQ(b.at(16, 24), packRGBA(127, 127, 127, 255));
  // B covers columns 14 to 16, so column 17 is white page again.
  EXPECT_EQ(b.at(17, 20), 0xFFFFFFFFu);
  // Second line: y = 20 + 5 + 3.
  EXPECT_EQ(b.at(10, 27), 0xFFFFFFFFu);
  EXPECT_EQ(b.at(10, 28), packRGBA(127, 127, 127, 255));
  EXPECT_EQ(b.at(12, 32), packRGBA(127, 127, 127, 255));
  // The second-line B covers rows 28 to 32, so row 33 is white page again.
  EXPECT_EQ(b.at(10, 33), 0xFFFFFFFFu);
}

TEST(RenderText, GlyphsThatWouldLeaveTheOutputAreSkippedWhole) {
  Sheet sheet;
  // A 12-wide white base limits the output to columns 0 to 11.
  FixedBitmap base(12, 8, 0xFFFFFFFFu);
  RenderText t;
  t.addInput(&base);
  t.addInput(&sheet);
  test::setVec2i(t, "pen", 6, 1);
  test::setString(t, "text", "AAA");  // x = 6 fits (6 + 3 < 12), x = 9 does not
  t.update();
  const PixelBuffer& b = t.getBitmap();
  // (8, 3) is the last column of the first A, which covers columns 6 to 8, and a row inside its
  // height (rows 1 to 5).
  EXPECT_EQ(b.at(8, 3), packRGBA(0, 0, 0, 255));
  // If a glyph were clipped instead of skipped, its left part would show in columns 9 to 11; all
  // three must stay white in every row.
  for (int y = 0; y < 8; ++y)
    for (int x = 9; x < 12; ++x) EXPECT_EQ(b.at(x, y), 0xFFFFFFFFu) << x << "," << y;
}

TEST(RenderText, FixedWidthSpacesGlyphsEvenly) {
  Sheet sheet;
  RenderText t;
  t.addInput(&sheet);
  // Each glyph advances 2 columns whatever its own width; the pen starts at (0, 0) by default.
  test::setInt(t, "fixedWidth", 2);
  test::setString(t, "text", "AA");
  t.update();
  const PixelBuffer& b = t.getBitmap();
  EXPECT_EQ(b.at(1, 0), packRGBA(0, 0, 0, 255));
  EXPECT_EQ(b.at(2, 0), packRGBA(0, 0, 0, 255));  // second A at x = 2
  // Column 4 would be covered by the third column of a 3-wide A drawn at x = 2, but it must stay
  // white.
  EXPECT_EQ(b.at(4, 0), 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// RenderText2

RenderText2& textOp(RenderText2& t, const char* text, int x, int y) {
  // Every parameter is set, so each case starts from the same state and changes only what it sets
  // afterwards. The range 0 to 1000 covers the whole of every text used here; style 0 and render
  // mode 3 are the reference settings that the other cases are compared with.
  test::setVec2i(t, "position", x, y);
  test::setColor(t, "color", 255, 0, 0, 255);
  test::setInt(t, "fontSize", 64);
  test::setString(t, "font", "Arial");
  test::setInt(t, "style", 0);
  test::setInt(t, "renderMode", 3);
  test::setVec2i(t, "range", 0, 1000);
  test::setString(t, "text", text);
  return t;
}

// The start values are chosen so that the first inked pixel sets all four edges. With no ink,
// count stays 0 and the box stays inverted (left above right).
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};
// Any nonzero word counts as ink, because the canvas, and so every untouched output pixel, is 0.
Ink inkOf(const PixelBuffer& b) {
  Ink ink;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.at(x, y) != 0) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        ++ink.count;
      }
  return ink;
}

class RenderText2Test : public ::testing::Test {
 protected:
  // The expected pixel counts and metrics depend on the Liberation font files, so the fixture
  // skips whenever resolveFontFile does not map the requested family to one of them.
  void SetUp() override {
    if (resolveFontFile("Arial", 0).find("Liberation") == std::string::npos)
      GTEST_SKIP() << "fonts-liberation is not installed";
  }
  // The output takes this input's 256x256 size and its all-zero pixels as background.
  FixedBitmap canvas_{256, 256, 0};
};

TEST_F(RenderText2Test, ArialResolvesToLiberationSansAndDrawsInTheParameterColour) {
  // The bold style must resolve to the bold file of the same family.
  EXPECT_NE(resolveFontFile("Arial", kFontBold).find("LiberationSans-Bold"), std::string::npos);
  RenderText2 t;
  t.addInput(&canvas_);
  textOp(t, "H", 20, 30).update();
  const PixelBuffer& b = t.getBitmap();
  int full = 0;
  for (size_t i = 0; i < b.count(); ++i) {
    if (b.pixels[i] == 0) continue;
    // Only alpha may vary with coverage. Colour bytes stay exactly 255, 0, 0 instead of being
    // scaled by coverage, so edge pixels keep full red too.
    ASSERT_EQ(b.pixels[i] & 0x00FFFFFFu, 0x0000FFu) << "straight alpha keeps red in byte 0";
    full += b.pixels[i] == packRGBA(255, 0, 0, 255);
  }
  // More than 200 fully covered pixels means the H's stems are drawn solid, not just antialiased
  // edges.
  EXPECT_GT(full, 200);
}

TEST_F(RenderText2Test, InkLandsWhereTheLayoutPutsIt) {
  // 64 / 256 of 256 pixels: 64 points, 85.3 pixels to the em. Liberation
  // Sans: ascender 1854 and cap height 1409 of 2048 units, so the baseline is
  // about 77 pixels below the origin and H stands about 59 pixels tall on it;
  // H advances 1479 units with 158 on either side of its stems.
  RenderText2 t;
  t.addInput(&canvas_);
  textOp(t, "H", 20, 30).update();
  const Ink ink = inkOf(t.getBitmap());
  // ink.bottom + 1 is the baseline row: the position's y of 30 plus the roughly 77-pixel ascender.
  EXPECT_NEAR(ink.bottom + 1, 30 + 77, 2);
  EXPECT_NEAR(ink.bottom + 1 - ink.top, 59, 2);
  // The left side bearing is 158 units, about 6.6 pixels, so the first ink is near column 26.6.
  EXPECT_NEAR(ink.left, 20 + 158 * 85.33 / 2048, 2);
  // Ink width is the advance minus both bearings: (1479 - 316) × 85.33 / 2048 ≈ 48.5 pixels.
  EXPECT_NEAR(ink.right + 1 - ink.left, (1479 - 2 * 158) * 85.33 / 2048, 2);

  // Moving the position by whole pixels moves every pixel of ink as much.
  RenderText2 moved;
  moved.addInput(&canvas_);
  textOp(moved, "H", 45, 41).update();
  // The compared area stops at 200, so x + 25 and y + 11 stay inside the 256-pixel canvas.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      ASSERT_EQ(t.getBitmap().at(x, y), moved.getBitmap().at(x + 25, y + 11)) << x << "," << y;
}

TEST_F(RenderText2Test, CharacterRangeSelectsTheDrawnText) {
  RenderText2 whole, all, none, tail;
  for (RenderText2* op : {&whole, &all, &none, &tail}) op->addInput(&canvas_);
  // whole keeps textOp's range; all sets the same range again explicitly; none starts beyond the
  // two characters; tail selects only the second character.
  textOp(whole, "HI", 10, 10).update();
  textOp(all, "HI", 10, 10);
  test::setVec2i(all, "range", 0, 1000);
  all.update();
  textOp(none, "HI", 10, 10);
  test::setVec2i(none, "range", 5, 2);
  none.update();
  textOp(tail, "HI", 10, 10);
  test::setVec2i(tail, "range", 1, 2);  // just the I, at the origin
  tail.update();
  // Setting the same range explicitly must not change the result.
  EXPECT_EQ(inkOf(all.getBitmap()).count, inkOf(whole.getBitmap()).count);
  EXPECT_EQ(inkOf(none.getBitmap()).count, 0);
  const Ink i = inkOf(tail.getBitmap());
  EXPECT_GT(i.count, 0);
  EXPECT_LT(i.right - i.left, 15);  // a single stem
  EXPECT_LT(i.left, 20);
}

TEST_F(RenderText2Test, StylesAndOneBitModeChangeTheInk) {
  // Each call builds its own operator. The pixels are copied out because the operator is destroyed
  // when the lambda returns.
  auto draw = [&](int style, int mode) {
    RenderText2 t;
    t.addInput(&canvas_);
    textOp(t, "H", 20, 30);
    test::setInt(t, "style", style);
    test::setInt(t, "renderMode", mode);
    t.update();
    std::vector<uint32_t> px(t.getBitmap().pixels, t.getBitmap().pixels + t.getBitmap().count());
    return std::make_pair(inkOf(t.getBitmap()), px);
  };
  const auto [regular, regularPixels] = draw(0, 3);
  // Bold needs more ink; underline adds a bar below the baseline, so the lowest inked row moves
  // down.
  EXPECT_GT(draw(kFontBold, 3).first.count, regular.count);
  EXPECT_GT(draw(kFontUnderline, 3).first.bottom, regular.bottom);  // a bar below the baseline
  const auto [strike, strikePixels] = draw(kFontStrikeout, 3);
  // The strikeout bar lies within the glyph's height, so the bottom stays the same while the ink
  // count rises.
  EXPECT_EQ(strike.bottom, regular.bottom);
  EXPECT_GT(strike.count, regular.count);
  // Italic is only required to change some pixel, because slanting may keep the same ink count.
  EXPECT_NE(draw(kFontItalic, 3).second, regularPixels);
  // 1-bit glyphs: every pixel is fully covered or untouched.
  for (uint32_t p : draw(0, 0).second) ASSERT_TRUE(p == 0 || p == packRGBA(255, 0, 0, 255)) << rgba(p);
}

TEST_F(RenderText2Test, GlyphsCutByAnEdgeKeepTheirVisiblePartAndThoseOutsideDrawNothing) {
  // The H drawn at (100, 80) lies wholly inside; each case moves it by whole
  // pixels, so every pixel that stays inside must match the inside one.
  RenderText2 inside;
  inside.addInput(&canvas_);
  textOp(inside, "H", 100, 80).update();
  const PixelBuffer& ref = inside.getBitmap();
  const Ink h = inkOf(ref);
  struct Case {
    int dx, dy;
    bool inkShows;
  };
  const Case cases[] = {
      // two columns or rows of ink left inside, at each edge
      {-(h.right - 1), 0, true},
      {254 - h.left, 0, true},
      {0, -(h.bottom - 1), true},
      {0, 254 - h.top, true},
      // wholly outside, one pixel past each edge
      {-(h.right + 1), 0, false},
      {256 - h.left, 0, false},
      {0, -(h.bottom + 1), false},
      {0, 256 - h.top, false},
  };
  for (const Case& c : cases) {
    RenderText2 t;
    t.addInput(&canvas_);
    textOp(t, "H", 100 + c.dx, 80 + c.dy).update();
    const PixelBuffer& b = t.getBitmap();
    int ink = 0;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        // Every output pixel maps back to the pixel of the reference that lay there before the
        // move; pixels that map outside the reference must be empty.
        const int sx = x - c.dx, sy = y - c.dy;
        const uint32_t want = sx >= 0 && sx < ref.width && sy >= 0 && sy < ref.height ? ref.at(sx, sy) : 0u;
        ASSERT_EQ(b.at(x, y), want) << "moved by " << c.dx << "," << c.dy << " at " << x << "," << y;
        ink += b.at(x, y) != 0;
      }
    // This separates the two groups of cases, because empty output would pass the pixel comparison
    // above for every case.
    EXPECT_EQ(ink > 0, c.inkShows) << "moved by " << c.dx << "," << c.dy;
  }
}

TEST(ShowText, ValidUtf8DecodesAsUtf8AndOtherBytesAsWindows1252) {
  // C3 A9 is a complete UTF-8 sequence for U+00E9, so the string decodes as UTF-8.
  EXPECT_EQ(decodeShowText("A\xC3\xA9", 3), U"A\u00E9");
  // A lone E9 is not valid UTF-8, so each byte takes its Windows-1252 meaning, where E9 is U+00E9.
  EXPECT_EQ(decodeShowText("A\xE9", 2), U"A\u00E9");
  // 0x80 and 0x93 are among the bytes where Windows-1252 differs from Latin-1: the euro sign and
  // the left double quotation mark.
  EXPECT_EQ(decodeShowText("\x80\x93", 2), U"\u20AC\u201C");
  EXPECT_EQ(decodeShowText("\xC3", 1), U"\u00C3");  // a cut sequence is not UTF-8
}

}  // namespace
}  // namespace pelmar
