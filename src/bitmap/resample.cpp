// CanvasSize and ImageSize: the output takes the size of the size record.
//
//   [rows]        ImageSize's bilinear blend by rows (scalar and AVX2)
//   [CanvasSize]  tile, or fill and copy an anchored block
//   [ImageSize]   nearest or bilinear resampling with 16.16 steps
#include "bitmap/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/detail/transform_lanes.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {

namespace {
using namespace detail;

// ---------------------------------------------------------------------------
// [rows]

// ---- ImageSize bilinear by rows --------------------------------------------------
//
// bilinear() blends horizontally first: the top and bottom values of an
// output pixel are the horizontal blend of source rows j and j' at its
// column, the same for every output row that reads those rows. The vector
// path therefore blends each source row once into a row of bytes (exactly
// the top / bottom values) and then blends two such rows vertically.

struct ResampleColumns {
  const int32_t* col0;
  const int32_t* col1;
  const uint32_t* frac;
  int32_t n;
  int32_t pairs;  // leading columns whose col1 is col0 + 1 (pair loads)
};

inline uint32_t lerpScalar(uint32_t a, uint32_t b, uint32_t f) {
  uint32_t out = 0;
  for (int c = 0; c < 4; ++c) out |= ((channel(a, c) * (65536 - f) + channel(b, c) * f) >> 16) << (8 * c);
  return out;
}

PELMAR_AVX2 int32_t blendColumnsAvx2(const uint32_t* in, const ResampleColumns& c, uint32_t* out) {
  const uint32_t* col0 = reinterpret_cast<const uint32_t*>(c.col0);
  int32_t x = 0;
  for (; x + 8 <= c.pairs; x += 8) {
    __m256i a, b;
    loadPairs(in, col0 + x, a, b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        lerpPixels(a, b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.frac + x))));
  }
  return x;
}

// A source row blended horizontally at every output column.
void blendColumns(const uint32_t* in, const ResampleColumns& c, uint32_t* out) {
  int32_t x = avx2Loops() ? blendColumnsAvx2(in, c, out) : 0;
  for (; x + 4 <= c.pairs; x += 4) {
    __m128i a, b;
    loadPairs(in, c.col0 + x, a, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     lerpPixels(a, b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.frac + x))));
  }
  for (; x < c.n; ++x) out[x] = lerpScalar(in[c.col0[x]], in[c.col1[x]], c.frac[x]);
}

PELMAR_AVX2 int32_t blendRowsAvx2(const uint32_t* top, const uint32_t* bottom, uint32_t fy, int32_t n, uint32_t* out) {
  const __m256i f = _mm256_set1_epi32(int32_t(fy));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        lerpPixels(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x)),
                                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x)), f));
  return x;
}

// out = the vertical blend of two horizontally blended rows with fraction fy.
void blendRows(const uint32_t* top, const uint32_t* bottom, uint32_t fy, int32_t n, uint32_t* out) {
  int32_t x = avx2Loops() ? blendRowsAvx2(top, bottom, fy, n, out) : 0;
  const __m128i f = _mm_set1_epi32(int32_t(fy));
  for (; x + 4 <= n; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                     lerpPixels(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x)), f));
  for (; x < n; ++x) out[x] = lerpScalar(top[x], bottom[x], fy);
}

}  // namespace

// ---------------------------------------------------------------------------
// [CanvasSize]

void CanvasSize::load(Reader& reader) {
  BitmapSize size;
  if (!readSizeRecord(reader, "CanvasSize", size)) return;
  buffer_.resize(size);
  Operator::load(reader);
}

void CanvasSize::update() {
  PixelBuffer* src = pullInput(0);
  if (!src || src->count() == 0) {
    baseUpdate();
    return;
  }
  // An empty output (a side of 0 in the size record) has nothing to write.
  if (buffer_.count() == 0) {
    markClean();
    return;
  }
  const int32_t anchorX = getInt(kAnchorX), anchorY = getInt(kAnchorY), tile = getInt(kTile);
  const uint32_t fill = getColor(kFill);
  const int32_t iw = src->width, ih = src->height, ow = buffer_.width, oh = buffer_.height;
  if (tile != 0) {
    auto start = [](int32_t anchor, int32_t in, int32_t out) {
      return anchor == 0 ? 0 : (anchor == 1 ? in / 2 : out % in);
    };
    const int32_t ax = start(anchorX, iw, ow), ay = start(anchorY, ih, oh);
    // Every output pixel is written once, also when the output is narrower
    // than the input.
    std::vector<int32_t> column(static_cast<size_t>(ow));
    for (int32_t x = 0; x < ow; ++x) column[size_t(x)] = wrapCoord(int32_t((int64_t(x) + ax) % iw), iw);
    for (int32_t y = 0; y < oh; ++y) {
      const uint32_t* in = src->row(wrapCoord(int32_t((int64_t(y) + ay) % ih), ih));
      uint32_t* out = buffer_.row(y);
      for (int32_t x = 0; x < ow; ++x) out[x] = in[column[size_t(x)]];
    }
    markClean();
    return;
  }
  buffer_.fill(fill);
  // Anchors beyond 0..2 count as the nearest of them.
  auto place = [](int32_t anchor, int32_t in, int32_t out, int32_t& from, int32_t& to) {
    anchor = std::clamp(anchor, 0, 2);
    from = to = 0;
    if (in < out)
      to = anchor == 0 ? out - in : (anchor == 1 ? (out - in) / 2 : 0);
    else
      from = anchor == 0 ? 0 : (anchor == 1 ? (in - out) / 2 : in - out);
  };
  int32_t fromX, toX, fromY, toY;
  place(anchorX, iw, ow, fromX, toX);
  place(anchorY, ih, oh, fromY, toY);
  const int32_t bw = std::min(iw, ow), bh = std::min(ih, oh);
  for (int32_t y = 0; y < bh; ++y) std::memcpy(buffer_.row(toY + y) + toX, src->row(fromY + y) + fromX, size_t(bw) * 4);
  markClean();
}

// ---------------------------------------------------------------------------
// [ImageSize]

void ImageSize::load(Reader& reader) {
  BitmapSize size;
  if (!readSizeRecord(reader, "ImageSize", size)) return;
  buffer_.resize(size);
  Operator::load(reader);
}

void ImageSize::update() {
  PixelBuffer* src = pullInput(0);
  if (!src || src->count() == 0) {
    baseUpdate();
    return;
  }
  // An empty output (a side of 0 in the size record) has nothing to write.
  if (buffer_.count() == 0) {
    markClean();
    return;
  }
  const int32_t filter = getInt(kFilter);
  const int32_t iw = src->width, ih = src->height, ow = buffer_.width, oh = buffer_.height;
  const uint32_t stepX = uint32_t((int64_t(iw) << 16) / ow), stepY = uint32_t((int64_t(ih) << 16) / oh);
  if (filter == 0) {
    for (int32_t y = 0; y < oh; ++y) {
      const uint32_t* in = src->row(int32_t((uint32_t(y) * stepY) >> 16));
      uint32_t* out = buffer_.row(y);
      uint32_t X = 0;
      for (int32_t x = 0; x < ow; ++x, X += stepX) out[x] = in[X >> 16];
    }
  } else if (filter == 1) {
    // Columns' source pixels and fractions, computed once.
    std::vector<int32_t> col0(static_cast<size_t>(ow)), col1(static_cast<size_t>(ow));
    std::vector<uint32_t> colF(static_cast<size_t>(ow));
    uint32_t X = 0;
    for (int32_t x = 0; x < ow; ++x, X += stepX) {
      col0[size_t(x)] = int32_t(X >> 16);
      col1[size_t(x)] = col0[size_t(x)] + 1 < iw ? col0[size_t(x)] + 1 : col0[size_t(x)];
      colF[size_t(x)] = X & 0xFFFFu;
    }
    if (vectorLoops()) {
      int32_t pairs = 0;
      while (pairs < ow && col1[size_t(pairs)] == col0[size_t(pairs)] + 1) ++pairs;
      const ResampleColumns columns{col0.data(), col1.data(), colF.data(), ow, pairs};
      forEachBand(oh, size_t(ow) * 2, [&](int32_t y0, int32_t y1) {
        // The two most recent horizontally blended source rows.
        std::vector<uint32_t> blended[2] = {std::vector<uint32_t>(size_t(ow)), std::vector<uint32_t>(size_t(ow))};
        int32_t blendedRow[2] = {-1, -1};
        // Slot holding source row j, filled unless it is there; `keep` is a
        // slot not to overwrite.
        auto rowSlot = [&](int32_t j, int keep) {
          for (int k = 0; k < 2; ++k)
            if (blendedRow[k] == j) return k;
          const int k = keep == 0 ? 1 : 0;
          blendColumns(src->row(j), columns, blended[k].data());
          blendedRow[k] = j;
          return k;
        };
        for (int32_t y = y0; y < y1; ++y) {
          const uint32_t Y = uint32_t(y) * stepY;
          const int32_t j = int32_t(Y >> 16), j1 = j + 1 < ih ? j + 1 : j;
          const int top = rowSlot(j, -1);
          const int bottom = rowSlot(j1, top);
          blendRows(blended[top].data(), blended[bottom].data(), Y & 0xFFFFu, ow, buffer_.row(y));
        }
      });
    } else {
      forEachBand(oh, size_t(ow) * 4, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y) {
          const uint32_t Y = uint32_t(y) * stepY;
          const int32_t j = int32_t(Y >> 16), j1 = j + 1 < ih ? j + 1 : j;
          const uint32_t fy = Y & 0xFFFFu;
          const uint32_t* r0 = src->row(j);
          const uint32_t* r1 = src->row(j1);
          uint32_t* out = buffer_.row(y);
          for (int32_t x = 0; x < ow; ++x) {
            const int32_t i = col0[size_t(x)], i1 = col1[size_t(x)];
            out[x] = bilinear(r0[i], r0[i1], r1[i], r1[i1], colF[size_t(x)], fy);
          }
        }
      });
    }
  }
  // Other filter values leave the output as it was.
  markClean();
}

}  // namespace pelmar
