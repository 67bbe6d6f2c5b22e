// Text rasteriser: FreeType glyphs, fonts found through fontconfig.
//
//   TextDrawRequest  - family, em size, style flags, mode, origin, colour
//   drawText         - draws lines of text into an RGBA pixel buffer
//   decodeShowText   - show text bytes to code points
//   resolveFontFile  - the font file fontconfig picks for a family and style
//
// A family name resolves through fontconfig, so "Arial" finds its
// metric-compatible font (Liberation Sans) when one is installed. The em size
// is in points at 96 dpi. Text is drawn with its first line's top at the
// origin; a line feed starts a new line one line height lower; nothing wraps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmar {

enum FontStyle : int32_t { kFontBold = 1, kFontItalic = 2, kFontUnderline = 4, kFontStrikeout = 8 };

// Largest em size drawn, in pixels; larger requests are drawn at this size.
inline constexpr float kMaxEmPixels = 4096.0f;

struct TextDrawRequest {
  std::string family;
  float emPoints = 12.0f;         // em size in points (1 point = 96 / 72 pixels)
  int32_t style = 0;              // FontStyle flags
  bool antialias = true;          // false: 1-bit glyphs
  bool hinting = true;            // grid-fitted outlines
  float x = 0.0f, y = 0.0f;       // origin in pixels
  uint32_t colour = 0xFFFFFFFFu;  // bytes R, G, B, A
};

// Draws the text over the pixels (rows top first, bytes R, G, B, A) with
// straight-alpha "over" compositing of the colour at each pixel's coverage.
// False when no font could be loaded (nothing is drawn then).
bool drawText(uint32_t* pixels, int32_t width, int32_t height, const TextDrawRequest& request,
              const std::u32string& text);

// Show text is UTF-8 when its bytes form valid UTF-8, and Windows-1252 (the
// single-byte Western code page) otherwise.
std::u32string decodeShowText(const char* bytes, size_t length);

// The font file fontconfig matches for a family and style flags; empty when
// fontconfig finds none.
std::string resolveFontFile(const std::string& family, int32_t style);

}  // namespace pelmar
