// Bitmap geometric transforms: operators that move pixels rather than change
// them. Without their bitmap input(s) they perform the base update.
//
//   Displace     - offsets from a map (offset or slope mode), wrapped or clamped
//   PolarCoords  - the input rectangle wrapped onto a disc
//   Transform2D  - rotation, zoom and offset with bilinear filtering
//   CanvasSize   - crop, pad or tile to the size of its size record
//   ImageSize    - resample to the size of its size record
//
// Sources: displace.cpp, transform2d.cpp (Transform2D, PolarCoords),
// resample.cpp (CanvasSize, ImageSize); the vector lanes they share are in
// detail/transform_lanes.h.
#pragma once
#include <vector>

#include "bitmap/bitmap_operator.h"
#include "bitmap/bitmap_params.h"

namespace pelmar {

class Displace : public BitmapOperator {
  PELMAR_OPERATOR(Displace)
 public:
  Displace() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kStrength = paramKey<kParams_Displace, "strength">();
  static constexpr auto kMode = paramKey<kParams_Displace, "mode">();
  static constexpr auto kEdge = paramKey<kParams_Displace, "edge">();
};

class PolarCoords : public BitmapOperator {
  PELMAR_OPERATOR(PolarCoords)
 public:
  void update() override;
  uint64_t heldBytes() const override {
    return BitmapOperator::heldBytes() + sourceIndex_.capacity() * sizeof(int32_t);
  }

 private:
  // Source index of every output pixel (-1: outside the disc). It depends
  // only on the size, so it is rebuilt only when the size changes.
  ChargedVector<int32_t> sourceIndex_;
  int32_t indexWidth_ = 0, indexHeight_ = 0;
};

class Transform2D : public BitmapOperator {
  PELMAR_OPERATOR(Transform2D)
 public:
  Transform2D() { initParams(kParams); }
  void update() override;

 private:
  static constexpr auto kOffset = paramKey<kParams_Transform2D, "offset">();
  static constexpr auto kAngle = paramKey<kParams_Transform2D, "angle">();
  static constexpr auto kZoom = paramKey<kParams_Transform2D, "zoom">();
  static constexpr auto kCenter = paramKey<kParams_Transform2D, "center">();
};

class CanvasSize : public BitmapOperator {
  PELMAR_OPERATOR(CanvasSize)
 public:
  CanvasSize() { initParams(kParams); }
  // Size record (width, height), then the parameters.
  void load(Reader& reader) override;
  void adaptSize() override {}
  void update() override;

 private:
  static constexpr auto kAnchorX = paramKey<kParams_CanvasSize, "anchorX">();
  static constexpr auto kAnchorY = paramKey<kParams_CanvasSize, "anchorY">();
  static constexpr auto kTile = paramKey<kParams_CanvasSize, "tile">();
  static constexpr auto kFill = paramKey<kParams_CanvasSize, "fill">();
};

class ImageSize : public BitmapOperator {
  PELMAR_OPERATOR(ImageSize)
 public:
  ImageSize() { initParams(kParams); }
  void load(Reader& reader) override;
  void adaptSize() override {}
  void update() override;

 private:
  static constexpr auto kFilter = paramKey<kParams_ImageSize, "filter">();
};

// Bilinear blend of four pixels with 16-bit fractions, per channel:
// top = (p00 (65536 - fx) + p10 fx) >> 16, bottom likewise, then the same
// between top and bottom with fy.
inline uint32_t bilinear(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) {
    const uint32_t top = (channel(p00, c) * (65536 - fx) + channel(p10, c) * fx) >> 16;
    const uint32_t bottom = (channel(p01, c) * (65536 - fx) + channel(p11, c) * fx) >> 16;
    out |= ((top * (65536 - fy) + bottom * fy) >> 16) << (8 * c);
  }
  return out;
}

}  // namespace pelmar
