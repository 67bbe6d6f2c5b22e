// Text rasteriser with FreeType and fontconfig.
//
//   [decoding]  UTF-8 or Windows-1252 bytes to code points
//   [fonts]     one FreeType library, faces cached by file, index and style
//   [drawing]   line layout, glyph rendering, synthetic bold and italic,
//               underline and strikeout bars, coverage compositing
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

namespace pelmar {

// ---------------------------------------------------------------------------
// [decoding]

namespace {

// Code points of the bytes 0x80..0x9F in Windows-1252; undefined bytes keep
// their own value.
constexpr char32_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

bool decodeUtf8(const unsigned char* s, size_t n, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    int extra;
    char32_t cp, min;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (n - i <= size_t(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return true;
}

}  // namespace

std::u32string decodeShowText(const char* bytes, size_t length) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes);
  std::u32string out;
  if (decodeUtf8(s, length, out)) return out;
  out.clear();
  for (size_t i = 0; i < length; ++i) out.push_back(s[i] >= 0x80 && s[i] < 0xA0 ? kCp1252High[s[i] - 0x80] : s[i]);
  return out;
}

// ---------------------------------------------------------------------------
// [fonts]

namespace {

struct FontSystem {
  std::mutex mutex;
  FT_Library library = nullptr;
  bool fontconfigReady = false;
  std::map<std::string, FT_Face> faces;  // by file and face index; kept for the run

  static FontSystem& instance() {
    static FontSystem system;
    return system;
  }
};

struct FontMatch {
  std::string file;
  int index = 0;
};

// fontconfig's best match for the family with the weight and slant asked for.
bool matchFont(FontSystem& fs, const std::string& family, int32_t style, FontMatch& out) {
  if (!fs.fontconfigReady) {
    fs.fontconfigReady = FcInit() == FcTrue;
    // fontconfig holds its configuration through encoded offsets that leak
    // checkers cannot follow; releasing it at exit keeps their reports clean.
    if (fs.fontconfigReady) std::atexit(FcFini);
  }
  if (!fs.fontconfigReady) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & kFontBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  bool found = false;
  if (match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      out.file = reinterpret_cast<const char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
      found = true;
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return found;
}

FT_Face openFace(FontSystem& fs, const FontMatch& m) {
  if (!fs.library && FT_Init_FreeType(&fs.library) != 0) {
    fs.library = nullptr;
    return nullptr;
  }
  const std::string key = m.file + "#" + std::to_string(m.index);
  auto it = fs.faces.find(key);
  if (it != fs.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(fs.library, m.file.c_str(), m.index, &face) != 0) face = nullptr;
  fs.faces[key] = face;  // failures are remembered too
  return face;
}

}  // namespace

std::string resolveFontFile(const std::string& family, int32_t style) {
  FontSystem& fs = FontSystem::instance();
  std::lock_guard<std::mutex> lock(fs.mutex);
  FontMatch m;
  return matchFont(fs, family, style, m) ? m.file : std::string();
}

// ---------------------------------------------------------------------------
// [drawing]

namespace {

struct Target {
  uint32_t* pixels;
  int32_t width, height;
  uint32_t colour;
};

// Straight-alpha "over" of the colour at coverage 0..255.
inline void plot(const Target& t, int32_t x, int32_t y, uint32_t coverage) {
  if (x < 0 || y < 0 || x >= t.width || y >= t.height || coverage == 0) return;
  uint32_t& d = t.pixels[size_t(y) * size_t(t.width) + size_t(x)];
  const uint32_t sa = ((t.colour >> 24) * coverage + 127) / 255;
  if (sa == 0) return;
  const uint32_t da = d >> 24;
  const uint32_t keep = da * (255 - sa);     // destination weight, out of 255 * 255
  const uint32_t outA255 = sa * 255 + keep;  // output alpha, out of 255 * 255
  uint32_t out = ((outA255 + 127) / 255) << 24;
  for (int c = 0; c < 3; ++c) {
    const uint32_t sc = (t.colour >> (8 * c)) & 255, dc = (d >> (8 * c)) & 255;
    const uint32_t v = (sc * sa * 255 + dc * keep + outA255 / 2) / outA255;
    out |= std::min(v, 255u) << (8 * c);
  }
  d = out;
}

void blitGlyph(const Target& t, const FT_Bitmap& bm, int32_t left, int32_t top) {
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int32_t y = top + int32_t(r);
    if (y < 0 || y >= t.height) continue;
    const unsigned char* row =
        bm.buffer + (bm.pitch >= 0 ? ptrdiff_t(r) * bm.pitch : ptrdiff_t(bm.rows - 1 - r) * -bm.pitch);
    for (unsigned c = 0; c < bm.width; ++c) {
      uint32_t coverage;
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        coverage = (row[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
      else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
        coverage = bm.num_grays > 1 ? row[c] * 255u / unsigned(bm.num_grays - 1) : row[c];
      else
        continue;
      plot(t, left + int32_t(c), y, coverage);
    }
  }
}

void fillBar(const Target& t, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
  x0 = std::max<int64_t>(x0, 0), x1 = std::min<int64_t>(x1, t.width);
  y0 = std::max<int64_t>(y0, 0), y1 = std::min<int64_t>(y1, t.height);
  for (int64_t y = y0; y < y1; ++y)
    for (int64_t x = x0; x < x1; ++x) plot(t, int32_t(x), int32_t(y), 255);
}

}  // namespace

bool drawText(uint32_t* pixels, int32_t width, int32_t height, const TextDrawRequest& rq, const std::u32string& text) {
  if (!pixels || width <= 0 || height <= 0) return true;
  FontSystem& fs = FontSystem::instance();
  std::lock_guard<std::mutex> lock(fs.mutex);
  FontMatch m;
  if (!matchFont(fs, rq.family, rq.style, m)) return false;
  FT_Face face = openFace(fs, m);
  if (!face) return false;
  const float emPixels = std::min(rq.emPoints * 96.0f / 72.0f, kMaxEmPixels);
  if (!(emPixels >= 1.0f / 64.0f)) return true;  // nothing of that size to draw
  // At 72 dpi a point is a pixel: the em is set in pixels.
  if (FT_Set_Char_Size(face, 0, FT_F26Dot6(emPixels * 64.0f), 72, 72) != 0) return false;

  // Styles the face does not have are synthesised.
  const bool fakeBold = (rq.style & kFontBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  const bool fakeItalic = (rq.style & kFontItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  FT_Int32 flags = rq.antialias ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  if (!rq.hinting) flags |= FT_LOAD_NO_HINTING;
  const FT_Render_Mode mode = rq.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;

  const FT_Size_Metrics& sm = face->size->metrics;
  const int64_t ascender = sm.ascender, lineHeight = sm.height;  // 26.6
  // Bars in 26.6 relative to the baseline (positive is up).
  int64_t underlinePos = FT_MulFix(face->underline_position, sm.y_scale);
  int64_t underlineSize = std::max<int64_t>(FT_MulFix(face->underline_thickness, sm.y_scale), 64);
  int64_t strikePos = ascender / 3, strikeSize = underlineSize;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
    strikePos = FT_MulFix(os2->yStrikeoutPosition, sm.y_scale);
    strikeSize = std::max<int64_t>(FT_MulFix(os2->yStrikeoutSize, sm.y_scale), 64);
  }
  if (FT_IS_SCALABLE(face) == 0) underlinePos = -underlineSize;

  const Target target{pixels, width, height, rq.colour};
  const int64_t originX = int64_t(std::floor(rq.x * 64.0f));
  int64_t penX = originX;
  int64_t baseline = int64_t(std::floor(rq.y * 64.0f)) + ascender;
  auto finishLine = [&] {
    const int64_t x0 = originX >> 6, x1 = (penX + 63) >> 6;
    if (rq.style & kFontUnderline) {
      const int64_t top = (baseline - underlinePos - underlineSize / 2) >> 6;
      fillBar(target, x0, x1, top, top + std::max<int64_t>(underlineSize >> 6, 1));
    }
    if (rq.style & kFontStrikeout) {
      const int64_t top = (baseline - strikePos) >> 6;
      fillBar(target, x0, x1, top, top + std::max<int64_t>(strikeSize >> 6, 1));
    }
  };
  for (char32_t ch : text) {
    if (ch == U'\n') {
      finishLine();
      penX = originX;
      baseline += lineHeight;
      continue;
    }
    if (ch == U'\r') continue;
    // Far outside the image nothing more can appear.
    if ((baseline >> 6) - (ascender >> 6) > height + 1) break;
    const FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(ch));
    if (FT_Load_Glyph(face, glyph, flags) != 0) continue;
    FT_GlyphSlot slot = face->glyph;
    if (fakeItalic) FT_GlyphSlot_Oblique(slot);
    if (fakeBold) FT_GlyphSlot_Embolden(slot);
    // A glyph wholly outside the image is not rendered: at large sizes each
    // rendering is a bitmap of megabytes, and a long line at the largest em
    // took seconds for the one glyph that shows.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      FT_BBox box;  // 26.6 around the pen position, y up
      FT_Outline_Get_CBox(&slot->outline, &box);
      const int64_t left = (penX + box.xMin) >> 6, right = ((penX + box.xMax) >> 6) + 1;
      const int64_t top = (baseline - box.yMax) >> 6, bottom = ((baseline - box.yMin) >> 6) + 1;
      if (right < 0 || left > width || bottom < 0 || top > height) {
        penX += slot->advance.x;
        continue;
      }
    }
    if (FT_Render_Glyph(slot, mode) == 0)
      blitGlyph(target, slot->bitmap, int32_t((penX >> 6) + slot->bitmap_left),
                int32_t((baseline >> 6) - slot->bitmap_top));
    penX += slot->advance.x;
  }
  finishLine();
  return true;
}

}  // namespace pelmar
