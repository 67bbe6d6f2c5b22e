// Bitmaps with content from outside the numbers: an embedded PNG image and
// rendered text.
//
//   ExternalBitmap  - PNG decoded from the show data (red placeholder otherwise)
//   RenderText      - text laid out with glyphs cut from a font-sheet bitmap
//   RenderText2     - text drawn with a system font (FreeType + fontconfig)
#pragma once
#include "bitmap/bitmap_operator.h"
#include "bitmap/bitmap_params.h"

namespace pelmar {

class ExternalBitmap : public BitmapOperator {
  PELMAR_OPERATOR(ExternalBitmap)
 public:
  // The bytes of a whole PNG file; the cursor moves exactly past its IEND
  // chunk. A PNG that does not decode is a load error (its end is unknown);
  // one in a format that is not converted keeps the red placeholder.
  void load(Reader& reader) override;
  // The image is fixed after loading: no resizing on invalidation.
  void invalidate() override { Operator::invalidate(); }
  // Without a loaded image, fills the red placeholder.
  void update() override;

 private:
  void fillPlaceholder();
  // The buffer holds the image or the placeholder.
  bool filled_ = false;
};

class RenderText : public BitmapOperator {
  PELMAR_OPERATOR(RenderText)
 public:
  RenderText() { initParams(kParams); }
  void adaptSize() override {}
  void update() override;

  struct Glyph {
    int32_t x = 0, y = 0, width = 0, height = 0;
  };
  const Glyph& glyph(uint8_t code) const { return glyphs_[code]; }

 private:
  static constexpr auto kPen = paramKey<kParams_RenderText, "pen">();
  static constexpr auto kLetterSpacing = paramKey<kParams_RenderText, "letterSpacing">();
  static constexpr auto kLineSpacing = paramKey<kParams_RenderText, "lineSpacing">();
  static constexpr auto kFixedWidth = paramKey<kParams_RenderText, "fixedWidth">();
  static constexpr auto kText = paramKey<kParams_RenderText, "text">();
  void rebuildGlyphs(const PixelBuffer& sheet);

  Glyph glyphs_[256];
  // The table is valid for this font operator, revision and input count.
  const Operator* cachedFont_ = nullptr;
  int32_t cachedRevision_ = -1;
  int32_t cachedInputs_ = -1;
};

class RenderText2 : public BitmapOperator {
  PELMAR_OPERATOR(RenderText2)
 public:
  RenderText2() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kPosition = paramKey<kParams_RenderText2, "position">();
  static constexpr auto kColor = paramKey<kParams_RenderText2, "color">();
  static constexpr auto kFontSize = paramKey<kParams_RenderText2, "fontSize">();
  static constexpr auto kFont = paramKey<kParams_RenderText2, "font">();
  static constexpr auto kStyle = paramKey<kParams_RenderText2, "style">();
  static constexpr auto kRenderMode = paramKey<kParams_RenderText2, "renderMode">();
  static constexpr auto kRange = paramKey<kParams_RenderText2, "range">();
  static constexpr auto kText = paramKey<kParams_RenderText2, "text">();
};

}  // namespace pelmar
