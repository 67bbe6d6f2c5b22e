// Bitmap geometric transforms.
//
//   [Displace]     offset and slope maps
//   [PolarCoords]  cached source index per output pixel
//   [Transform2D]  16.16 inverse mapping, bilinear with wrap
//   [CanvasSize]   tile, or fill and copy an anchored block
//   [ImageSize]    nearest or bilinear resampling with 16.16 steps
#include "bitmap/transforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {

namespace {
// v wrapped (edge mode 1) or clamped into 0..n-1; v may be far outside.
inline int32_t edgeCoord(int64_t v, int32_t n, bool wrap) {
  if (wrap) return wrapCoord(int32_t(v % n), n);
  return int32_t(std::clamp<int64_t>(v, 0, n - 1));
}
}  // namespace

// ---------------------------------------------------------------------------
// [Displace]

void Displace::update() {
  PixelBuffer* src = pullInput(0);
  PixelBuffer* map = pullInput(1);
  if (!src || !map || map->count() == 0) {
    baseUpdate();
    return;
  }
  adaptSize();
  int32_t strength[2];
  getVec2(0, strength);
  const int32_t mode = getInt(1);
  const bool wrap = getInt(2) == 1;
  const int64_t sx = strength[0], sy = strength[1];
  const int32_t w = buffer_.width, h = buffer_.height;
  // A map smaller than the image is read with its coordinates clamped, so
  // its last row and column extend over the rest.
  const bool mapCovers = map->width >= w && map->height >= h;
  auto mapAt = [&](int32_t x, int32_t y) {
    return mapCovers ? map->at(x, y) : map->at(std::min(x, map->width - 1), std::min(y, map->height - 1));
  };
  auto red = [&](int32_t x, int32_t y) { return int32_t(mapAt(x, y) & 255); };
  // The offsets depend on one map byte (offset mode) or on the difference of
  // two (slope mode): tables of them, computed as the rule does.
  int64_t offX[256], offY[256];
  float slopeX[511];
  int64_t slopeY[511];
  if (mode == 0) {
    for (int32_t v = 0; v < 256; ++v) offX[v] = (sx * (v - 128)) >> 7, offY[v] = (sy * (v - 128)) >> 7;
  } else {
    for (int32_t d = -255; d <= 255; ++d) {
      slopeX[d + 255] = float(sx * d) * 0.1f;
      slopeY[d + 255] = truncToInt32(float(sy * d) * 0.1f);
    }
  }
  const bool maskW = (w & (w - 1)) == 0, maskH = (h & (h - 1)) == 0;
  auto placeX = [&](int64_t v) -> int32_t {
    if (!wrap) return int32_t(std::clamp<int64_t>(v, 0, w - 1));
    return maskW ? int32_t(v & (w - 1)) : edgeCoord(v, w, true);
  };
  auto placeY = [&](int64_t v) -> int32_t {
    if (!wrap) return int32_t(std::clamp<int64_t>(v, 0, h - 1));
    return maskH ? int32_t(v & (h - 1)) : edgeCoord(v, h, true);
  };
  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* out = buffer_.row(y);
      if (mode == 0) {
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t m = mapAt(x, y);
          out[x] = src->at(placeX(offX[m & 255] + x), placeY(offY[(m >> 8) & 255] + y));
        }
      } else {
        const int32_t yu = edgeCoord(y - 1, h, wrap), yd = edgeCoord(y + 1, h, wrap);
        for (int32_t x = 0; x < w; ++x) {
          const int32_t xl = x > 0 ? x - 1 : edgeCoord(x - 1, w, wrap);
          const int32_t xr = x + 1 < w ? x + 1 : edgeCoord(x + 1, w, wrap);
          const int64_t tx = truncToInt32(float(x) - slopeX[red(xl, y) - red(xr, y) + 255]);
          const int64_t ty = int64_t(y) - slopeY[red(x, yu) - red(x, yd) + 255];
          out[x] = src->at(placeX(tx), placeY(ty));
        }
      }
    }
  });
  markClean();
}

// ---------------------------------------------------------------------------
// [PolarCoords]

void PolarCoords::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  const int32_t w = buffer_.width, h = buffer_.height;
  if (w != indexWidth_ || h != indexHeight_) {
    indexWidth_ = w;
    indexHeight_ = h;
    sourceIndex_.resize(buffer_.count());
    const float radius = float(h / 2);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const int32_t gx = x - w / 2, gy = h / 2 - y;
        const float d = std::sqrt(float(int64_t(gx) * gx + int64_t(gy) * gy));
        int32_t& index = sourceIndex_[size_t(y) * size_t(w) + size_t(x)];
        if (d > radius) {
          index = -1;
          continue;
        }
        float t;
        if (gy == 0) {
          t = gx < 0 ? PI / 2.0f : (gx == 0 ? 0.0f : 1.5f * PI);
        } else {
          const float a = std::atan(float(gx) / float(gy));
          if (gx <= 0)
            t = gy > 0 ? -a : PI - a;
          else
            t = gy < 0 ? PI - a : 2.0f * PI - a;
        }
        const int32_t u = wrapCoord(truncToInt32(t * 0.5f / PI * float(w)), w);
        const int32_t v = wrapCoord(truncToInt32(d * 2.0f), h);
        index = v * w + u;
      }
  }
  const int32_t* index = sourceIndex_.data();
  const uint32_t* in = src->pixels;
  uint32_t* out = buffer_.pixels;
  for (size_t i = 0, n = buffer_.count(); i < n; ++i) out[i] = index[i] < 0 ? 0u : in[index[i]];
  markClean();
}

// ---------------------------------------------------------------------------
// [Transform2D]

void Transform2D::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  int32_t offset[2], zoom[2], centre[2];
  getVec2(0, offset);
  const int32_t angle = getInt(1);
  getVec2(2, zoom);
  getVec2(3, centre);
  const int32_t w = buffer_.width, h = buffer_.height;
  const float a = float(angle) * (2.0f * PI) / 255.0f;
  const float ca = std::cos(a), sa = std::sin(a);
  const float kx = std::exp2((1.0f - float(zoom[0]) / 512.0f) * 10.0f - 5.0f);
  const float ky = std::exp2((1.0f - float(zoom[1]) / 512.0f) * 10.0f - 5.0f);
  const int32_t cx = toPixels(centre[0], w), cy = toPixels(centre[1], h);
  const int32_t ox = toPixels(offset[0], w), oy = toPixels(offset[1], h);
  // 16.16 positions in wrapping 32-bit arithmetic.
  const uint32_t baseU = uint32_t(int64_t(cx) + ox) << 16, baseV = uint32_t(int64_t(cy) + oy) << 16;
  const uint32_t wrapU = uint32_t(w) << 16, wrapV = uint32_t(h) << 16;
  const bool maskW = (w & (w - 1)) == 0, maskH = (h & (h - 1)) == 0;
  const bool vector = vectorLoops();
  // One output pixel from its 16.16 source position.
  auto sample = [&](uint32_t U, uint32_t V) {
    if (int32_t(U) < 0) U += wrapU;
    if (int32_t(V) < 0) V += wrapV;
    const int32_t i = maskW ? (int32_t(U) >> 16) & (w - 1) : wrapCoord(int32_t(U) >> 16, w);
    const int32_t j = maskH ? (int32_t(V) >> 16) & (h - 1) : wrapCoord(int32_t(V) >> 16, h);
    const uint32_t fx = i == w - 1 ? 0 : (U & 0xFFFFu);
    const uint32_t fy = j == h - 1 ? 0 : (V & 0xFFFFu);
    const int32_t i1 = i + 1 == w ? 0 : i + 1, j1 = j + 1 == h ? 0 : j + 1;
    const uint32_t* r0 = src->row(j);
    const uint32_t* r1 = src->row(j1);
    return vector ? bilinear4(r0[i], r0[i1], r1[i], r1[i1], fx, fy) : bilinear(r0[i], r0[i1], r1[i], r1[i1], fx, fy);
  };
  forEachBand(h, size_t(w) * 6, [&](int32_t y0, int32_t y1) {
    const __m128 vca = _mm_set1_ps(ca), vsa = _mm_set1_ps(sa), vkx = _mm_set1_ps(kx), vky = _mm_set1_ps(ky);
    const __m128 k65536 = _mm_set1_ps(65536.0f);
    for (int32_t y = y0; y < y1; ++y) {
      const float dy = float(y - cy);
      const __m128 vdy = _mm_set1_ps(dy);
      uint32_t* out = buffer_.row(y);
      int32_t x = 0;
      // Source positions four at a time, in the float operations of the
      // scalar expression; the samples themselves one by one.
      for (; vector && x + 4 <= w; x += 4) {
        const __m128 dx = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_setr_epi32(x, x + 1, x + 2, x + 3), _mm_set1_epi32(cx)));
        const __m128i tu = _mm_cvttps_epi32(
            _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(dx, vca), _mm_mul_ps(vdy, vsa)), vkx), k65536));
        const __m128i tv = _mm_cvttps_epi32(
            _mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(dx, vsa), _mm_mul_ps(vdy, vca)), vky), k65536));
        alignas(16) uint32_t U[4], V[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(U), _mm_add_epi32(tu, _mm_set1_epi32(int32_t(baseU))));
        _mm_store_si128(reinterpret_cast<__m128i*>(V), _mm_add_epi32(tv, _mm_set1_epi32(int32_t(baseV))));
        for (int k = 0; k < 4; ++k) out[x + k] = sample(U[k], V[k]);
      }
      for (; x < w; ++x) {
        const float dxs = float(x - cx);
        out[x] = sample(baseU + uint32_t(truncToInt32((dxs * ca - dy * sa) * kx * 65536.0f)),
                        baseV + uint32_t(truncToInt32((dxs * sa + dy * ca) * ky * 65536.0f)));
      }
    }
  });
  markClean();
}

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
  const int32_t anchorX = getInt(0), anchorY = getInt(1), tile = getInt(2);
  const uint32_t fill = getColor(3);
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
  for (int32_t y = 0; y < bh; ++y)
    std::memcpy(buffer_.row(toY + y) + toX, src->row(fromY + y) + fromX, size_t(bw) * 4);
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
  const int32_t filter = getInt(0);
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
    const bool vector = vectorLoops();
    // Columns' source pixels and fractions, computed once.
    std::vector<int32_t> col0(static_cast<size_t>(ow)), col1(static_cast<size_t>(ow));
    std::vector<uint32_t> colF(static_cast<size_t>(ow));
    uint32_t X = 0;
    for (int32_t x = 0; x < ow; ++x, X += stepX) {
      col0[size_t(x)] = int32_t(X >> 16);
      col1[size_t(x)] = col0[size_t(x)] + 1 < iw ? col0[size_t(x)] + 1 : col0[size_t(x)];
      colF[size_t(x)] = X & 0xFFFFu;
    }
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
          out[x] = vector ? bilinear4(r0[i], r0[i1], r1[i], r1[i1], colF[size_t(x)], fy)
                          : bilinear(r0[i], r0[i1], r1[i], r1[i1], colF[size_t(x)], fy);
        }
      }
    });
  }
  // Other filter values leave the output as it was.
  markClean();
}

}  // namespace pelmar
