// Bitmap generators.
//
//   [Canvas]       flat fill at the stored size
//   [Rect]         rectangle with the "+ 1" extent, direct or composited
//   [palettes]     gamma-table colour ramps and their pre-composited forms
//   [Radial]       distance ramps (disc, ring, disc on fill, mirrored repeat)
//   [Gradient]     projection ramps along a segment
//   [PerlinNoise]  noise samples mapped onto low..high
#include "bitmap/generators.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/convert.h"
#include "bitmap/noise.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// [Canvas]

void Canvas::load(Reader& reader) {
  BitmapSize size;
  if (!readSizeRecord(reader, "Canvas", size)) return;
  buffer_.resize(size);
  Operator::load(reader);
}

void Canvas::update() {
  buffer_.fill(getColor(kFill));
  markClean();
}

// ---------------------------------------------------------------------------
// [Rect]

void Rect::update() {
  PixelBuffer* src = pullInput(0);
  adaptSize();
  int32_t pos[2], size[2];
  getVec2(kPosition, pos);
  getVec2(kSize, size);
  const uint32_t colour = getColor(kColor);
  const int32_t w = buffer_.width, h = buffer_.height;
  // The extent is size + 1 in 1/256 of the image; computed in 64 bits.
  auto span = [](int32_t p, int32_t s, int32_t n, int32_t& lo, int32_t& hi) {
    const int64_t a = int64_t(p) * n / 256;
    const int64_t b = (int64_t(p) + s + 1) * n / 256;
    lo = int32_t(std::clamp<int64_t>(a, 0, n));
    hi = int32_t(std::clamp<int64_t>(b, lo, n));
  };
  int32_t x0, x1, y0, y1;
  span(pos[0], size[0], w, x0, x1);
  span(pos[1], size[1], h, y0, y1);

  if (!src) {
    const uint32_t outside = colour & 0x00FFFFFFu;
    for (int32_t y = 0; y < h; ++y) {
      uint32_t* row = buffer_.row(y);
      if (y < y0 || y >= y1) {
        std::fill_n(row, w, outside);
        continue;
      }
      std::fill_n(row, x0, outside);
      std::fill(row + x0, row + x1, colour);
      std::fill(row + x1, row + w, outside);
    }
  } else {
    // Two colour rows, one for the rows that cross the rectangle and one for
    // the others, composited over the input.
    const OverWeights& ow = overWeights(OverRule::Shift);
    std::vector<uint32_t> crossing(size_t(w), colour & 0x00FFFFFFu), clear(size_t(w), colour & 0x00FFFFFFu);
    std::fill(crossing.begin() + x0, crossing.begin() + x1, colour);
    forEachBand(h, size_t(w), [&](int32_t ya, int32_t yb) {
      for (int32_t y = ya; y < yb; ++y)
        overRow(y >= y0 && y < y1 ? crossing.data() : clear.data(), src->row(y), buffer_.row(y), w, ow);
    });
  }
  markClean();
}

// ---------------------------------------------------------------------------
// [palettes]

namespace {

// The 256 colours of a ramp from a to b through a gamma table:
// ((255 - T[K]) * a + T[K] * b) >> 8 per channel, kept to its low 8 bits.
void rampColours(uint32_t a, uint32_t b, uint32_t gammaCodes, uint32_t out[256]) {
  const uint8_t codes[4] = {uint8_t(gammaCodes), uint8_t(gammaCodes >> 8), uint8_t(gammaCodes >> 16),
                            uint8_t(gammaCodes >> 24)};
  const GammaTable table(codes);
  for (int k = 0; k < 256; ++k) {
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) {
      const int32_t t = table.entry[c][k];
      const int32_t v = ((255 - t) * int32_t(channel(a, c)) + t * int32_t(channel(b, c))) >> 8;
      p |= (uint32_t(v) & 255u) << (8 * c);
    }
    out[k] = p;
  }
}

// Mirrored repeat of a ramp index: every other period runs backwards.
inline int32_t mirrored(int32_t k) { return (k & 256) ? 255 - (k & 255) : (k & 255); }

// Writes colour palette[index] composited over the source row (or over
// transparent black, through the pre-composited palette, without a source).
// `colours` is scratch of the row's length.
template <OverRule Rule>
void compositeRow(const uint16_t* index, int32_t w, const uint32_t* palette, const uint32_t* over, const uint32_t* src,
                  uint32_t* dst, uint32_t* colours) {
  if (!src) {
    for (int32_t x = 0; x < w; ++x) dst[x] = over[index[x]];
    return;
  }
  for (int32_t x = 0; x < w; ++x) colours[x] = palette[index[x]];
  overRow(colours, src, dst, w, overWeights(Rule));
}

// Radial ramp indices of pixels 0 .. n - n % 8 of a row, as the four-lane
// loop in Radial::update computes them (modes 0, 2 and 3, exact squared
// distances, R > 0); returns how many it wrote.
PELMAR_AVX2 int32_t radialIndicesAVX2(int32_t n, int32_t cx, float dy2, float R, int32_t mode, uint16_t outside,
                                      uint16_t* index) {
  const __m256 vR = _mm256_set1_ps(R), vdy2 = _mm256_set1_ps(dy2), k255f = _mm256_set1_ps(255.0f);
  const __m256i vOutside = _mm256_set1_epi32(outside), k255 = _mm256_set1_epi32(255);
  __m256i xs = _mm256_sub_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(cx));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8, xs = _mm256_add_epi32(xs, _mm256_set1_epi32(8))) {
    const __m256 dx = _mm256_cvtepi32_ps(xs);
    const __m256 d = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), vdy2));
    const __m256i k = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_mul_ps(d, k255f), vR));
    __m256i e;
    if (mode == 3) {
      // Mirrored repeat: (k & 256) ? 255 - (k & 255) : k & 255.
      const __m256i low = _mm256_and_si256(k, k255);
      const __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(k, _mm256_set1_epi32(256)), _mm256_set1_epi32(256));
      e = _mm256_blendv_epi8(low, _mm256_sub_epi32(k255, low), odd);
    } else {
      const __m256i in = _mm256_castps_si256(_mm256_cmp_ps(d, vR, _CMP_LE_OQ));
      e = _mm256_blendv_epi8(vOutside, _mm256_and_si256(k, k255), in);
    }
    // Indices are below 2^15: pack to 16 bits, then undo the per-half interleave.
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(e, e), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + x), _mm256_castsi256_si128(packed));
  }
  return x;
}

// Gradient ramp indices of pixels 0 .. n - n % 8 of a row, as the four-lane
// loop in Gradient::update computes them; returns how many it wrote.
PELMAR_AVX2 int32_t gradientIndicesAVX2(int32_t n, int32_t dotStart, int32_t ex, float L, int32_t mode,
                                        uint16_t* index) {
  const __m256 vL = _mm256_set1_ps(L), k255f = _mm256_set1_ps(255.0f);
  const __m256i k255 = _mm256_set1_epi32(255), zero = _mm256_setzero_si256();
  const __m256i step = _mm256_set1_epi32(8 * ex);
  __m256i dotp = _mm256_add_epi32(_mm256_set1_epi32(dotStart),
                                  _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(ex)));
  int32_t x = 0;
  for (; x + 8 <= n; x += 8, dotp = _mm256_add_epi32(dotp, step)) {
    const __m256 q = _mm256_div_ps(_mm256_mul_ps(_mm256_div_ps(_mm256_cvtepi32_ps(dotp), vL), k255f), vL);
    __m256i k = _mm256_cvttps_epi32(q);
    if (mode == 3) {
      const __m256i low = _mm256_and_si256(k, k255);
      const __m256i odd = _mm256_cmpeq_epi32(_mm256_and_si256(k, _mm256_set1_epi32(256)), _mm256_set1_epi32(256));
      k = _mm256_blendv_epi8(low, _mm256_sub_epi32(k255, low), odd);
    } else {
      const __m256i clamped = _mm256_or_si256(_mm256_cmpgt_epi32(zero, k), _mm256_cmpgt_epi32(k, k255));
      k = _mm256_min_epi32(_mm256_max_epi32(k, zero), k255);
      if (mode == 1) k = _mm256_sub_epi32(k255, _mm256_slli_epi32(_mm256_min_epi32(k, _mm256_sub_epi32(k255, k)), 1));
      if (mode == 0 || mode == 1) k = _mm256_add_epi32(k, _mm256_and_si256(clamped, _mm256_set1_epi32(256)));
    }
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(k, k), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index + x), _mm256_castsi256_si128(packed));
  }
  return x;
}

// Smallest and largest of n samples, folded into lo and hi with the scalar
// loop's strict comparisons (a lane keeps its value on a tie, as
// _mm256_max_ps(v, hi) returns hi when the two compare equal). The noise
// samples are finite, so only the sign of a zero could differ between lanes,
// and the range mapping gives the same bytes for either zero.
PELMAR_AVX2 void sampleRangeAVX2(const float* v, size_t n, float& lo, float& hi) {
  __m256 vlo = _mm256_set1_ps(lo), vhi = _mm256_set1_ps(hi);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 x = _mm256_loadu_ps(v + i);
    vhi = _mm256_max_ps(x, vhi);
    vlo = _mm256_min_ps(x, vlo);
  }
  alignas(32) float l[8], h[8];
  _mm256_store_ps(l, vlo);
  _mm256_store_ps(h, vhi);
  for (int k = 0; k < 8; ++k) {
    if (h[k] > hi) hi = h[k];
    if (l[k] < lo) lo = l[k];
  }
  for (; i < n; ++i) {
    if (v[i] > hi) hi = v[i];
    if (v[i] < lo) lo = v[i];
  }
}

// Pixels i0 .. of the noise colour mapping, eight at a time with the float
// operations of the scalar rule; returns where it stopped.
PELMAR_AVX2 size_t noiseColoursAVX2(const float* values, size_t i, size_t end, float lo, float range,
                                    const float low[4], const float high[4], uint32_t* out) {
  const __m256 vlo = _mm256_set1_ps(lo), vrange = _mm256_set1_ps(range), one = _mm256_set1_ps(1.0f);
  for (; i + 8 <= end; i += 8) {
    const __m256 t = _mm256_div_ps(_mm256_sub_ps(_mm256_loadu_ps(values + i), vlo), vrange);
    const __m256 u = _mm256_sub_ps(one, t);
    __m256i p = _mm256_setzero_si256();
    for (int c = 0; c < 4; ++c) {
      const __m256 v =
          _mm256_add_ps(_mm256_mul_ps(t, _mm256_set1_ps(high[c])), _mm256_mul_ps(u, _mm256_set1_ps(low[c])));
      p = _mm256_or_si256(p,
                          _mm256_slli_epi32(_mm256_and_si256(_mm256_cvttps_epi32(v), _mm256_set1_epi32(255)), 8 * c));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), p);
  }
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------
// [Radial]

void Radial::update() {
  PixelBuffer* src = pullInput(0);
  adaptSize();
  const int32_t mode = getInt(kMode);
  int32_t centre[2];
  getVec2(kCenter, centre);
  const int32_t radiusParam = getInt(kRadius);
  const uint32_t cA = getColor(kInnerColor), gamma = getColor(kGamma), cB = getColor(kOuterColor);
  const int32_t w = buffer_.width, h = buffer_.height;
  const int32_t cx = toPixels(centre[0], w), cy = toPixels(centre[1], h);
  const float R = float(radiusParam);

  // Palette: 0..255 the ramp, then the three plain colours.
  enum : uint16_t { kOuter = 256, kOuterClear = 257, kInnerClear = 258 };
  uint32_t palette[259], over[259];
  rampColours(cA, cB, gamma, palette);
  palette[kOuter] = cB;
  palette[kOuterClear] = cB & 0x00FFFFFFu;
  palette[kInnerClear] = cA & 0x00FFFFFFu;
  for (int i = 0; i < 259; ++i) over[i] = compositeOver<OverRule::Divide>(palette[i], 0);

  // A radius of 0 or less has no ramp: every ramp index is the rim's, 255.
  auto ramp = [R](float d) { return R > 0.0f ? truncToInt32(d * 255.0f / R) : 255; };

  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    std::vector<uint16_t> index(static_cast<size_t>(w));
    std::vector<uint32_t> colours(static_cast<size_t>(w));
    for (int32_t y = y0; y < y1; ++y) {
      const int64_t dy = int64_t(y) - cy;
      int32_t x = 0;
      // Four pixels at a time while every squared distance of the row is
      // exact in single precision (then the float sums equal the integer ones).
      const int64_t far = std::max<int64_t>(std::abs(int64_t(cx)), std::abs(int64_t(w) - 1 - cx));
      const bool exact = far * far + dy * dy < (int64_t(1) << 24) && R > 0.0f && (mode == 0 || mode == 2 || mode == 3);
      if (avx2Loops() && exact)
        x = radialIndicesAVX2(w, cx, float(dy * dy), R, mode, mode == 0 ? kOuterClear : kOuter, index.data());
      if (vectorLoops() && exact) {
        const __m128 vR = _mm_set1_ps(R), vdy2 = _mm_set1_ps(float(dy * dy));
        const __m128i outside = _mm_set1_epi32(mode == 0 ? kOuterClear : kOuter);
        for (; x + 4 <= w; x += 4) {
          const __m128 dx = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_setr_epi32(x, x + 1, x + 2, x + 3), _mm_set1_epi32(cx)));
          const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), vdy2));
          const __m128i k = _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(d, _mm_set1_ps(255.0f)), vR));
          __m128i e;
          if (mode == 3) {
            e = mirrored4(k);
          } else {
            const __m128i in = _mm_castps_si128(_mm_cmple_ps(d, vR));
            e = select(in, _mm_and_si128(k, _mm_set1_epi32(255)), outside);
          }
          e = _mm_packs_epi32(e, e);  // indices below 2^15
          _mm_storel_epi64(reinterpret_cast<__m128i*>(&index[size_t(x)]), e);
        }
      }
      for (; x < w; ++x) {
        const int64_t dx = int64_t(x) - cx;
        const float d = std::sqrt(float(dx * dx + dy * dy));
        uint16_t k;
        if (d > R) {
          switch (mode) {
            case 0: k = kOuterClear; break;
            case 1: k = uint16_t(ramp(std::min(d - R, R)) & 255); break;
            case 2: k = kOuter; break;
            default: k = uint16_t(mirrored(ramp(d))); break;
          }
        } else {
          switch (mode) {
            case 0:
            case 2:
            case 3: k = uint16_t(ramp(d) & 255); break;
            case 1: k = kInnerClear; break;
            default: k = kOuterClear; break;
          }
        }
        index[size_t(x)] = k;
      }
      compositeRow<OverRule::Divide>(index.data(), w, palette, over, src ? src->row(y) : nullptr, buffer_.row(y),
                                     colours.data());
    }
  });
  markClean();
}

// ---------------------------------------------------------------------------
// [Gradient]

void Gradient::update() {
  PixelBuffer* src = pullInput(0);
  adaptSize();
  const int32_t mode = getInt(kMode);
  int32_t start[2], end[2];
  getVec2(kStart, start);
  getVec2(kEnd, end);
  const uint32_t cA = getColor(kStartColor), gamma = getColor(kGamma), cB = getColor(kEndColor);
  const int32_t w = buffer_.width, h = buffer_.height;
  const int64_t sx = toPixels(start[0], w), sy = toPixels(start[1], h);
  const int64_t ex = int64_t(toPixels(end[0], w)) - sx, ey = int64_t(toPixels(end[1], h)) - sy;
  const float L = std::sqrt(float(ex * ex + ey * ey));

  // Palette: 0..255 the ramp, 256..511 the ramp with alpha 0 (beyond the
  // ends of the segment in modes 0 and 1).
  uint32_t palette[512], over[512];
  rampColours(cA, cB, gamma, palette);
  for (int k = 0; k < 256; ++k) palette[256 + k] = palette[k] & 0x00FFFFFFu;
  for (int i = 0; i < 512; ++i) over[i] = compositeOver<OverRule::Shift>(palette[i], 0);

  forEachBand(h, size_t(w) * 3, [&](int32_t y0, int32_t y1) {
    std::vector<uint16_t> index(static_cast<size_t>(w));
    std::vector<uint32_t> colours(static_cast<size_t>(w));
    for (int32_t y = y0; y < y1; ++y) {
      const int64_t py = int64_t(y) - sy;
      const int64_t dotStart = -sx * ex + py * ey, dotEnd = (int64_t(w) - 1 - sx) * ex + py * ey;
      int32_t x = 0;
      // Four pixels at a time while the projections fit in 32 bits (then the
      // lane conversion to float equals the scalar one).
      const bool fits = L > 0.0f && std::max(std::abs(dotStart), std::abs(dotEnd)) < (int64_t(1) << 31) &&
                        std::abs(ex) < (int64_t(1) << 27);
      if (avx2Loops() && fits) x = gradientIndicesAVX2(w, int32_t(dotStart), int32_t(ex), L, mode, index.data());
      if (vectorLoops() && fits) {
        const __m128 vL = _mm_set1_ps(L);
        const __m128i step = _mm_set1_epi32(int32_t(4 * ex));
        // From pixel x on (the eight-lane loop may have done the first ones).
        __m128i dotp = _mm_add_epi32(_mm_set1_epi32(int32_t(dotStart + x * ex)),
                                     _mm_setr_epi32(0, int32_t(ex), int32_t(2 * ex), int32_t(3 * ex)));
        const __m128i k255 = _mm_set1_epi32(255), zero = _mm_setzero_si128();
        for (; x + 4 <= w; x += 4, dotp = _mm_add_epi32(dotp, step)) {
          const __m128 q = _mm_div_ps(_mm_mul_ps(_mm_div_ps(_mm_cvtepi32_ps(dotp), vL), _mm_set1_ps(255.0f)), vL);
          __m128i k = _mm_cvttps_epi32(q);
          if (mode == 3) {
            k = mirrored4(k);
          } else {
            const __m128i clamped = _mm_or_si128(_mm_cmplt_epi32(k, zero), _mm_cmpgt_epi32(k, k255));
            k = min32(max32(k, zero), k255);
            if (mode == 1) k = _mm_sub_epi32(k255, _mm_slli_epi32(min32(k, _mm_sub_epi32(k255, k)), 1));
            if (mode == 0 || mode == 1) k = _mm_add_epi32(k, _mm_and_si128(clamped, _mm_set1_epi32(256)));
          }
          k = _mm_packs_epi32(k, k);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(&index[size_t(x)]), k);
        }
      }
      for (; x < w; ++x) {
        // Start and end in one point: every pixel lies beyond the end.
        int32_t k = 256;
        if (L > 0.0f) {
          const int64_t dotp = (int64_t(x) - sx) * ex + py * ey;
          k = truncToInt32(float(dotp) / L * 255.0f / L);
        }
        uint16_t entry;
        if (mode == 3) {
          entry = uint16_t(mirrored(k));
        } else {
          const bool clamped = k < 0 || k > 255;
          k = std::clamp(k, 0, 255);
          if (mode == 1) k = 255 - 2 * std::min(k, 255 - k);
          entry = uint16_t(k + (clamped && (mode == 0 || mode == 1) ? 256 : 0));
        }
        index[size_t(x)] = entry;
      }
      compositeRow<OverRule::Shift>(index.data(), w, palette, over, src ? src->row(y) : nullptr, buffer_.row(y),
                                    colours.data());
    }
  });
  markClean();
}

// ---------------------------------------------------------------------------
// [PerlinNoise]

void PerlinNoise::update() {
  NoiseSettings s;
  s.persistence = float(getInt(kPersistence)) / 255.0f;
  s.octaves = std::clamp(getInt(kOctaves), 0, kMaxNoiseOctaves);
  s.seed = getInt(kSeed);
  s.seamless = getInt(kTiling) == 1;
  const uint32_t c1 = getColor(kLow), c2 = getColor(kHigh);
  pullInput(0);  // an input only sets the size
  adaptSize();
  const int32_t w = buffer_.width, h = buffer_.height;
  if (s.octaves == 0) {
    // No octaves: a flat image, whatever rounding the seamless blend of the
    // constant samples would leave for the range mapping to amplify.
    buffer_.fill(c1);
    markClean();
    return;
  }
  values_.resize(buffer_.count());
  noiseSamples(s, w, h, values_.data());

  float hi = 0.0f, lo = 1.0f;
  if (avx2Loops()) {
    sampleRangeAVX2(values_.data(), values_.size(), lo, hi);
  } else {
    for (float v : values_) {
      if (v > hi) hi = v;
      if (v < lo) lo = v;
    }
  }
  // All samples equal (no octaves, for one): the image is the low colour.
  const float range = hi - lo;
  float low[4], high[4];
  for (int c = 0; c < 4; ++c) {
    low[c] = float(channel(c1, c));
    high[c] = float(channel(c2, c));
  }
  auto colourOf = [&](float t) {
    uint32_t p = 0;
    for (int c = 0; c < 4; ++c) p |= (uint32_t(truncToInt32(t * high[c] + (1.0f - t) * low[c])) & 255u) << (8 * c);
    return p;
  };
  forEachBand(h, size_t(w) * 2, [&](int32_t y0, int32_t y1) {
    size_t i = size_t(y0) * size_t(w);
    const size_t end = size_t(y1) * size_t(w);
    if (range == 0.0f) {
      std::fill(buffer_.pixels + i, buffer_.pixels + end, colourOf(0.0f));
      return;
    }
    // Eight or four samples at a time, the same float operations lane by lane.
    if (avx2Loops()) i = noiseColoursAVX2(values_.data(), i, end, lo, range, low, high, buffer_.pixels);
    const __m128 vlo = _mm_set1_ps(lo), vrange = _mm_set1_ps(range), one = _mm_set1_ps(1.0f);
    for (; vectorLoops() && i + 4 <= end; i += 4) {
      const __m128 t = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(&values_[i]), vlo), vrange);
      const __m128 u = _mm_sub_ps(one, t);
      __m128i p = _mm_setzero_si128();
      for (int c = 0; c < 4; ++c) {
        const __m128 v = _mm_add_ps(_mm_mul_ps(t, _mm_set1_ps(high[c])), _mm_mul_ps(u, _mm_set1_ps(low[c])));
        p = _mm_or_si128(p, _mm_slli_epi32(_mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(255)), 8 * c));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer_.pixels + i), p);
    }
    for (; i < end; ++i) buffer_.pixels[i] = colourOf((values_[i] - lo) / range);
  });
  markClean();
}

}  // namespace pelmar
