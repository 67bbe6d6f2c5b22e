// Bitmap generators: images made from parameters, optionally drawn over an
// input.
//
//   Canvas       - flat colour at the size of its own size record
//   Rect         - rectangle, over the input or on its own colour
//   Radial       - disc, ring or repeating radial ramp through a gamma table
//   Gradient     - linear ramp along a segment through a gamma table
//   PerlinNoise  - value noise octaves mapped onto a colour range
#pragma once
#include <vector>

#include "bitmap/bitmap_operator.h"
#include "bitmap/bitmap_params.h"

namespace pelmar {

class Canvas : public BitmapOperator {
  PELMAR_OPERATOR(Canvas)
 public:
  Canvas() { initParams(kParams); }
  // Size record (width, height), then the fill colour.
  void load(Reader& reader) override;
  void adaptSize() override {}
  void update() override;
};

class Rect : public BitmapOperator {
  PELMAR_OPERATOR(Rect)
 public:
  Rect() { initParams(kParams); }
  void update() override;
};

class Radial : public BitmapOperator {
  PELMAR_OPERATOR(Radial)
 public:
  Radial() { initParams(kParams); }
  void update() override;
};

class Gradient : public BitmapOperator {
  PELMAR_OPERATOR(Gradient)
 public:
  Gradient() { initParams(kParams); }
  void update() override;
};

class PerlinNoise : public BitmapOperator {
  PELMAR_OPERATOR(PerlinNoise)
 public:
  PerlinNoise() : BitmapOperator(256, 256) { initParams(kParams); }
  void update() override;

 private:
  std::vector<float> values_;  // one sample per output pixel
};

}  // namespace pelmar
