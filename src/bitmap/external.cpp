// External images and text.
//
//   [ExternalBitmap]  libpng from memory, exact byte count, 8-bit RGB/RGBA
//   [RenderText]      font-sheet glyph table and fixed-size glyph blits
//   [RenderText2]     character range, size and style to the font rasteriser
#include "bitmap/external.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/font.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [ExternalBitmap]

namespace {

// What the PNG reader works on. Plain data only: libpng leaves readPng by
// longjmp on errors, which must not skip any destructor.
struct PngState {
  const uint8_t* data;
  size_t size;
  size_t offset;  // bytes consumed so far
  char message[200];
  png_uint_32 width, height;
  int bitDepth, colorType, channels;
  bool supported;  // 8-bit RGB or RGBA: the pixels are kept
  size_t rowBytes;
  unsigned char* image;      // all rows (supported formats)
  MemoryCharge imageCharge;  // what `image` takes
  unsigned char* scratch;    // one row (other formats, decoded and dropped)
};

void pngRead(png_structp png, png_bytep out, size_t n) {
  auto* st = static_cast<PngState*>(png_get_io_ptr(png));
  if (n > st->size - st->offset) png_error(png, "the data ends inside the image");
  std::memcpy(out, st->data + st->offset, n);
  st->offset += n;
}

void pngError(png_structp png, png_const_charp message) {
  auto* st = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Reads the whole PNG through IEND. Rows of the kept formats go to st->image.
bool readPng(png_structp png, png_infop info, PngState* st) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, st, pngRead);
  png_set_user_limits(png, png_uint_32(kMaxBitmapSide), png_uint_32(kMaxBitmapSide));
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &st->width, &st->height, &st->bitDepth, &st->colorType, &interlace, nullptr, nullptr);
  st->channels = png_get_channels(png, info);
  st->supported = st->bitDepth == 8 && ((st->colorType == PNG_COLOR_TYPE_RGB && st->channels == 3) ||
                                        (st->colorType == PNG_COLOR_TYPE_RGB_ALPHA && st->channels == 4));
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  st->rowBytes = png_get_rowbytes(png, info);
  if (st->supported) {
    // The decoded rows are charged while they exist; past the budget the
    // image does not decode.
    if (!st->imageCharge.set(uint64_t(st->rowBytes) * st->height, "decoded image"))
      png_error(png, "past the memory limit");
    st->image = static_cast<unsigned char*>(std::malloc(st->rowBytes * st->height));
    if (!st->image) png_error(png, "out of memory");
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < st->height; ++y) png_read_row(png, st->image + st->rowBytes * y, nullptr);
  } else {
    st->scratch = static_cast<unsigned char*>(std::malloc(st->rowBytes));
    if (!st->scratch) png_error(png, "out of memory");
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < st->height; ++y) png_read_row(png, st->scratch, nullptr);
  }
  png_read_end(png, info);
  return true;
}

}  // namespace

// The red placeholder is written only where it shows: a decoded image replaces
// the buffer, so filling it at construction wrote a megabyte for nothing.
void ExternalBitmap::fillPlaceholder() {
  buffer_.fill(packRGBA(255, 0, 0, 255));
  filled_ = true;
}

void ExternalBitmap::update() {
  if (!filled_) fillPlaceholder();
  markClean();
}

void ExternalBitmap::load(Reader& reader) {
  if (reader.failed()) return;
  const size_t start = reader.cursor();
  PngState st{};
  st.data = reader.data() + start;
  st.size = reader.remaining();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = false;
  if (png && info) {
    ok = readPng(png, info, &st);
  } else {
    std::snprintf(st.message, sizeof st.message, "libpng could not be set up");
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (ok) {
    reader.seek(start + st.offset);
    if (!st.supported) {
      fillPlaceholder();
    } else {
      // Past the memory budget the image stays empty (the refusal is
      // reported where it was charged) and the show loads on.
      try {
        buffer_.resize(int32_t(st.width), int32_t(st.height));
      } catch (const MemoryRefused&) {
        st.height = 0;
      }
      filled_ = true;
      for (png_uint_32 y = 0; y < st.height; ++y) {
        const unsigned char* row = st.image + st.rowBytes * y;
        uint32_t* out = buffer_.row(int32_t(y));
        if (st.channels == 4) {
          std::memcpy(out, row, size_t(st.width) * 4);
        } else {
          for (png_uint_32 x = 0; x < st.width; ++x) out[x] = packRGBA(row[3 * x], row[3 * x + 1], row[3 * x + 2], 255);
        }
      }
    }
  } else {
    reader.failAt(start, std::string("ExternalBitmap: the embedded PNG image does not decode (") + st.message +
                             "), so the data after it cannot be found");
  }
  std::free(st.image);
  std::free(st.scratch);
  if (ok) Operator::load(reader);
}

// ---------------------------------------------------------------------------
// [RenderText]

namespace {
constexpr uint32_t kMarker = packRGBA(1, 1, 1, 255);
constexpr uint32_t kSheetWhite = 0xFFFFFFFFu;
}  // namespace

void RenderText::rebuildGlyphs(const PixelBuffer& sheet) {
  for (Glyph& g : glyphs_) g = Glyph{};
  if (sheet.width <= 0) return;  // an empty sheet has no marker column
  for (int32_t y = 0; y < sheet.height; ++y) {
    if (sheet.at(0, y) != kMarker) continue;
    // The glyph row runs to the next marker row; the last one has no height.
    int32_t next = y + 1;
    while (next < sheet.height && sheet.at(0, next) != kMarker) ++next;
    const int32_t rowHeight = next < sheet.height ? next - y - 1 : 0;
    int32_t startX = -1, code = 0;
    for (int32_t x = 1; x < sheet.width; ++x) {
      const uint32_t p = sheet.at(x, y);
      if (p == kSheetWhite) continue;
      // Each start closes the glyph before it; the last one closes only.
      if (startX >= 0) glyphs_[code] = Glyph{startX, y + 1, x - startX, rowHeight};
      startX = x;
      code = int32_t(p & 255);
    }
  }
}

void RenderText::update() {
  if (!beginUpdate()) return;
  // Only bitmap inputs count: one of another family behaves as a missing one.
  BitmapOperator* bitmaps[2] = {nullptr, nullptr};
  size_t n = 0;
  for (size_t i = 0; i < inputs.size(); ++i)
    if (BitmapOperator* in = bitmapInput(i)) {
      if (n < 2) bitmaps[n] = in;
      ++n;
    }
  BitmapOperator* font = n == 1 || n == 2 ? bitmaps[n - 1] : nullptr;
  BitmapOperator* base = n == 2 ? bitmaps[0] : nullptr;
  if (!font) {
    buffer_.resize(DefaultBitmapSize);
    buffer_.fill(0);
    return;
  }
  if (base) {
    if (base->isDirty()) pullUpdate(base);
    buffer_.copyFrom(base->getBitmap());
  } else {
    buffer_.resize(DefaultBitmapSize);
    buffer_.fill(kSheetWhite);
  }

  if (font->isDirty() || font->revision() != cachedRevision_ || int32_t(n) != cachedInputs_ || font != cachedFont_) {
    cachedFont_ = font;
    cachedRevision_ = font->revision();
    cachedInputs_ = int32_t(n);
    if (font->isDirty()) pullUpdate(font);
    rebuildGlyphs(font->getBitmap());
  }
  const PixelBuffer& sheet = font->getBitmap();

  int32_t pen[2];
  getVec2(kPen, pen);
  const int64_t letterSpacing = getInt(kLetterSpacing), lineSpacing = getInt(kLineSpacing),
                fixedWidth = getInt(kFixedWidth);
  const char* text = getString(kText);
  int64_t x = pen[0], y = pen[1];
  int64_t lineHeight = glyphs_[32].height;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    if (*c == 10) {
      y += lineHeight + lineSpacing;
      x = pen[0];
      continue;
    }
    const Glyph& g = glyphs_[*c];
    const int64_t w = fixedWidth != 0 ? fixedWidth : g.width, h = g.height;
    // Glyphs are drawn whole or not at all: the rectangle must lie inside
    // both the sheet and the output.
    const bool fits = g.x >= 0 && g.x < sheet.width && g.y >= 0 && g.y < sheet.height && g.x + w < sheet.width &&
                      g.y + h < sheet.height && x >= 0 && x < buffer_.width && y >= 0 && y < buffer_.height &&
                      x + w < buffer_.width && y + h < buffer_.height;
    if (fits) {
      for (int64_t r = 0; r < h; ++r) {
        const uint32_t* src = sheet.row(int32_t(g.y + r)) + g.x;
        uint32_t* dst = buffer_.row(int32_t(y + r)) + x;
        for (int64_t k = 0; k < w; ++k) {
          const uint32_t G = src[k], O = dst[k];
          uint32_t out = 0;
          for (int ch = 0; ch < 3; ++ch) out |= ((channel(O, ch) * channel(G, ch)) >> 8) << (8 * ch);
          out |= (255 - (((255 - channel(G, 3)) * (255 - channel(O, 3))) >> 8)) << 24;
          dst[k] = out;
        }
      }
    }
    x += w + letterSpacing;
    lineHeight = std::max(lineHeight, h);
  }
}

// ---------------------------------------------------------------------------
// [RenderText2]

void RenderText2::update() {
  PixelBuffer* src = pullInput(0);
  adaptSize();
  if (src)
    buffer_.copyFrom(*src);
  else
    buffer_.fill(0);
  int32_t position[2], range[2];
  getVec2(kPosition, position);
  const uint32_t colour = getColor(kColor);
  const int32_t fontSize = getInt(kFontSize);
  const std::string family = getString(kFont);
  const int32_t style = getInt(kStyle), mode = getInt(kRenderMode);
  getVec2(kRange, range);
  const char* text = getString(kText);

  // Characters first' .. last' - 1 of the text.
  const int64_t length = int64_t(std::strlen(text));
  const int64_t last = std::min<int64_t>(range[1], length);
  const int64_t first = std::max<int64_t>(std::min<int64_t>(range[0], last), 0);
  if (last > first && buffer_.count() > 0) {
    TextDrawRequest rq;
    rq.family = family;
    rq.emPoints = float(int64_t(fontSize) * buffer_.height) / 256.0f;
    rq.style = style;
    // Rendering mode + 1 is the text rendering hint: 1 and 2 are 1-bit
    // glyphs (grid-fitted or not), 4 is unhinted anti-aliasing, the others
    // hinted anti-aliasing.
    const int32_t hint = mode + 1;
    rq.antialias = hint != 1 && hint != 2;
    rq.hinting = hint != 2 && hint != 4;
    rq.x = float(position[0]) * float(buffer_.width) / 256.0f;
    rq.y = float(position[1]) * float(buffer_.height) / 256.0f;
    rq.colour = colour;
    drawText(buffer_.pixels, buffer_.width, buffer_.height, rq, decodeShowText(text + first, size_t(last - first)));
  }
  markClean();
}

}  // namespace pelmar
