// Bitmap filters.
//
//   [Blur]           kernel, passes by direction
//   [AdjustLevel2D]  one 256-entry table per channel
//   [DetectEdges]    wrapped neighbour differences of the red channel
//   [HSB2RGB]        per-hue channel weights, per-pixel lightness
//   [NormalMap]      slopes with the size - 1 wrap, normalised
#include "bitmap/filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/blur.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {
namespace {

// ---------------------------------------------------------------------------
// AVX2 loops: each does, lane by lane, the float operations of the scalar
// rule it stands for, in the same order, and returns where it stopped.

// The red channel of eight pixels as 32-bit lanes.
PELMAR_AVX2 inline __m256i red8(const uint32_t* p) {
  return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), _mm256_set1_epi32(255));
}

// Grey bytes of DetectEdges for columns x .. of one row, eight a step, while
// both horizontal neighbours lie inside the row (x + 8 <= w - 1).
PELMAR_AVX2 int32_t detectEdgesAVX2(const uint32_t* up, const uint32_t* mid, const uint32_t* down, uint32_t* out,
                                    int32_t x, int32_t w, int32_t mode, float strength) {
  const __m256 s8 = _mm256_set1_ps(strength);
  const __m256 k255 = _mm256_set1_ps(255.0f);
  for (; x + 8 <= w - 1; x += 8) {
    const __m256 dx = _mm256_cvtepi32_ps(_mm256_sub_epi32(red8(mid + x - 1), red8(mid + x + 1)));
    const __m256 dy = _mm256_cvtepi32_ps(_mm256_sub_epi32(red8(up + x), red8(down + x)));
    __m256 v;
    if (mode == 2) {
      v = _mm256_mul_ps(
          s8, _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_set1_ps(0.001f)));
    } else if (mode == 1) {
      const __m256 abs = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
      v = _mm256_mul_ps(
          s8, _mm256_mul_ps(_mm256_add_ps(_mm256_and_ps(dx, abs), _mm256_and_ps(dy, abs)), _mm256_set1_ps(0.02f)));
    } else {
      __m256 b = _mm256_mul_ps(s8, _mm256_mul_ps(_mm256_add_ps(dx, dy), _mm256_set1_ps(0.02f)));
      b = _mm256_blendv_ps(b, _mm256_set1_ps(-127.0f), _mm256_cmp_ps(b, _mm256_set1_ps(-128.0f), _CMP_LT_OQ));
      b = _mm256_blendv_ps(b, _mm256_set1_ps(127.0f), _mm256_cmp_ps(b, _mm256_set1_ps(127.0f), _CMP_GT_OQ));
      v = _mm256_add_ps(b, _mm256_set1_ps(128.0f));
    }
    v = _mm256_blendv_ps(v, k255, _mm256_cmp_ps(v, k255, _CMP_GT_OQ));
    const __m256i g = _mm256_and_si256(_mm256_cvttps_epi32(v), _mm256_set1_epi32(255));
    const __m256i grey = _mm256_or_si256(_mm256_or_si256(g, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(g, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_or_si256(grey, _mm256_set1_epi32(int32_t(0xFF000000u))));
  }
  return x;
}

// v / 255 for byte values v (as float lanes), rounded as the float division
// rounds: v / 255 = v (2^-8 + 2^-16 + 2^-24) + v / (255 * 2^24). The first
// term is exact (v * 65793 < 2^24); the second, rounded, is about 2^-24 of the
// whole, so its rounding error moves the sum by about 2^-47 (relative). The
// quotient v / 255 = 0.vvv... (the eight bits of v repeated) never lies
// within 2^-33 (relative) of a point halfway between two floats, nor on one,
// so that moves no rounding: the sum is the float nearest v / 255 (the
// vector-loop tests check all 256 values through HSB2RGB).
PELMAR_AVX2 inline __m256 byteOver255(__m256i v) {
  const __m256 f = _mm256_cvtepi32_ps(v);
  return _mm256_add_ps(_mm256_mul_ps(f, _mm256_set1_ps(65793.0f / 16777216.0f)),
                       _mm256_mul_ps(f, _mm256_set1_ps(float(1.0 / (255.0 * 16777216.0)))));
}

// Rows a and b of a table of four floats as one vector.
PELMAR_AVX2 inline __m256 twoRows(const float (*table)[4], uint8_t a, uint8_t b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(table[a])), _mm_load_ps(table[b]), 1);
}

// One output channel of HSB2RGB: trunc(255 v), v = (col * A + B) - C,
// col = 2 weight * S + (1 - S).
PELMAR_AVX2 inline __m256i hsbChannel(__m256 twoWeight, __m256 S, __m256 oneMinusS, __m256 A, __m256 B, __m256 C) {
  const __m256 col = _mm256_add_ps(_mm256_mul_ps(twoWeight, S), oneMinusS);
  const __m256 v = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(col, A), B), C);
  return _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)));
}

// HSB2RGB for pixels i .. end, eight a step. twoWeight[h] holds 2 * weight
// of hue byte h for r, g, b (and a 0): eight rows are loaded and transposed
// into one vector per channel (a gather would be slow on many processors).
// Saturation and lightness are computed (byteOver255).
PELMAR_AVX2 size_t hsbToRgbAVX2(const uint32_t* in, uint32_t* out, size_t i, size_t end, const float (*twoWeight)[4]) {
  const __m256i m255 = _mm256_set1_epi32(255);
  const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
  for (; i + 8 <= end; i += 8) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(in + i);
    const __m256 r04 = twoRows(twoWeight, bytes[0], bytes[16]), r15 = twoRows(twoWeight, bytes[4], bytes[20]);
    const __m256 r26 = twoRows(twoWeight, bytes[8], bytes[24]), r37 = twoRows(twoWeight, bytes[12], bytes[28]);
    const __m256 lo01 = _mm256_unpacklo_ps(r04, r15), lo23 = _mm256_unpacklo_ps(r26, r37);
    const __m256 hi01 = _mm256_unpackhi_ps(r04, r15), hi23 = _mm256_unpackhi_ps(r26, r37);
    const __m256 w[3] = {
        _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(lo01), _mm256_castps_pd(lo23))),
        _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(lo01), _mm256_castps_pd(lo23))),
        _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(hi01), _mm256_castps_pd(hi23))),
    };
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256 S = byteOver255(_mm256_and_si256(_mm256_srli_epi32(p, 8), m255));
    const __m256 L = byteOver255(_mm256_and_si256(_mm256_srli_epi32(p, 16), m255));
    // Light below 0.5: col * L; else col * (1 - L) + 2 L - 1. As
    // (col * A + B) - C the first is (col * L + 0) - 0, the same float, since
    // col * L is never -0.
    const __m256 dark = _mm256_cmp_ps(L, _mm256_set1_ps(0.5f), _CMP_LT_OQ);
    const __m256 A = _mm256_blendv_ps(_mm256_sub_ps(one, L), L, dark);
    const __m256 B = _mm256_andnot_ps(dark, _mm256_mul_ps(two, L)), C = _mm256_andnot_ps(dark, one);
    const __m256 oneMinusS = _mm256_sub_ps(one, S);
    // col is at most 1 + S, so both forms lie in [0, 1] up to rounding and
    // every truncated 255 v is a byte already.
    const __m256i r = hsbChannel(w[0], S, oneMinusS, A, B, C), g = hsbChannel(w[1], S, oneMinusS, A, B, C);
    const __m256i b = hsbChannel(w[2], S, oneMinusS, A, B, C);
    const __m256i alpha = _mm256_and_si256(p, _mm256_set1_epi32(int32_t(0xFF000000u)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out + i),
        _mm256_or_si256(_mm256_or_si256(alpha, r), _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(b, 16))));
  }
  return i;
}

// trunc(n * 127 + 128) & 255 of a normal's component.
PELMAR_AVX2 inline __m256i normalByte(__m256 n) {
  const __m256i v =
      _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(n, _mm256_set1_ps(127.0f)), _mm256_set1_ps(128.0f)));
  return _mm256_and_si256(v, _mm256_set1_epi32(255));
}

// NormalMap for columns x .. x + 7 of one row, whose right neighbours need no
// wrap: normalize() lane by lane, the sign (a product with -1 is the sign
// flip), then the packing.
PELMAR_AVX2 inline void normalMap8(const uint32_t* own, const uint32_t* below, const uint32_t* above, uint32_t* out,
                                   int32_t x, __m256 vz, __m256 zz, __m256 sign) {
  const __m256i alpha = red8(own + x);
  const __m256 X = _mm256_cvtepi32_ps(_mm256_sub_epi32(alpha, red8(own + x + 1)));
  const __m256 Y = _mm256_cvtepi32_ps(_mm256_sub_epi32(red8(below + x), red8(above + x)));
  const __m256 len2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(X, X), _mm256_mul_ps(Y, Y)), zz);
  const __m256 inv = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_sqrt_ps(len2));
  const __m256i r = normalByte(_mm256_xor_ps(_mm256_mul_ps(X, inv), sign));
  const __m256i g = normalByte(_mm256_xor_ps(_mm256_mul_ps(Y, inv), sign));
  const __m256i b = normalByte(_mm256_xor_ps(_mm256_mul_ps(vz, inv), sign));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                      _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(alpha, 24), r),
                                      _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(b, 16))));
}

// Columns x .. w - 3 of one row (those whose right neighbour needs no wrap),
// eight a step, the last step overlapping the one before (the columns it
// repeats get the same bytes again); returns where it stopped.
PELMAR_AVX2 int32_t normalMapAVX2(const uint32_t* own, const uint32_t* below, const uint32_t* above, uint32_t* out,
                                  int32_t x, int32_t w, float z) {
  const __m256 vz = _mm256_set1_ps(z), zz = _mm256_set1_ps(z * z);
  const __m256 sign = _mm256_set1_ps(z < 0.0f ? -0.0f : 0.0f);
  if (w - 2 - x < 8) return x;
  for (; x + 8 <= w - 2; x += 8) normalMap8(own, below, above, out, x, vz, zz, sign);
  if (x < w - 2) normalMap8(own, below, above, out, w - 10, vz, zz, sign);
  return w - 2;
}

// out[i] = the four channel tables' entries for the bytes of in[i], OR-ed.
// Two pixels a step from one 64-bit load; the bounds live in locals, since
// stores through out could otherwise alias them and force reloads.
void applyChannelTables(const uint32_t* in, uint32_t* out, size_t n, const uint32_t (*lut)[256]) {
  const uint32_t* t0 = lut[0];
  const uint32_t* t1 = lut[1];
  const uint32_t* t2 = lut[2];
  const uint32_t* t3 = lut[3];
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    uint64_t p;
    std::memcpy(&p, in + i, 8);
    const uint32_t a = t0[p & 255] | t1[(p >> 8) & 255] | t2[(p >> 16) & 255] | t3[(p >> 24) & 255];
    const uint32_t b = t0[(p >> 32) & 255] | t1[(p >> 40) & 255] | t2[(p >> 48) & 255] | t3[p >> 56];
    out[i] = a;
    out[i + 1] = b;
  }
  for (; i < n; ++i) {
    const uint32_t p = in[i];
    out[i] = t0[p & 255] | t1[(p >> 8) & 255] | t2[(p >> 16) & 255] | t3[p >> 24];
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// [Blur]

void Blur::update() {
  const int32_t type = getInt(kType), direction = getInt(kDirection), wrap = getInt(kWrap);
  const int32_t radius = std::clamp(getInt(kRadius), 0, kMaxBlurRadius);
  const int32_t intensity = getInt(kIntensity);
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  temp_.resize(buffer_.width, buffer_.height);
  const std::vector<float> kernel = blurKernel(type, radius);
  BlurPassSettings s;
  s.kernel = kernel.data();
  s.radius = radius;
  s.wrap = wrap != 0;
  s.intensity = intensity;
  switch (direction) {
    case 0: blurPass(*src, buffer_, s); break;
    case 1:
      s.vertical = true;
      blurPass(*src, buffer_, s);
      break;
    case 2:
      blurPass(*src, temp_, s);
      s.vertical = true;
      blurPass(temp_, buffer_, s);
      break;
    default:
      // No direction to blur in: the input passes unchanged.
      buffer_.copyFrom(*src);
      break;
  }
  markClean();
}

// ---------------------------------------------------------------------------
// [AdjustLevel2D]

void AdjustLevel2D::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  const uint32_t inLow = getColor(kInputLow), inHigh = getColor(kInputHigh), gamma = getColor(kGamma);
  const uint32_t outLow = getColor(kOutputLow), outHigh = getColor(kOutputHigh);
  const uint32_t colors[5] = {inLow, inHigh, gamma, outLow, outHigh};
  if (!lutValid_ || !std::equal(colors, colors + 5, lutColors_)) {
    const uint8_t codes[4] = {uint8_t(gamma), uint8_t(gamma >> 8), uint8_t(gamma >> 16), uint8_t(gamma >> 24)};
    const GammaTable table(codes);
    // Each channel's output depends on its input byte only: one table each.
    for (int c = 0; c < 4; ++c) {
      const int32_t a = int32_t(channel(inLow, c)), b = int32_t(channel(inHigh, c));
      const int32_t lo = int32_t(channel(outLow, c)), hi = int32_t(channel(outHigh, c));
      const int32_t range = a == b ? 1 : b - a;
      for (int32_t v = 0; v < 256; ++v) {
        const int32_t t = clampToByte((v - a) * 256 / range);
        lut_[c][v] = uint32_t(clampToByte(lo + (hi - lo) * table.entry[c][t] / 256)) << (8 * c);
      }
    }
    std::copy(colors, colors + 5, lutColors_);
    lutValid_ = true;
  }
  const uint32_t(*lut)[256] = lut_;
  const uint32_t* in = src->pixels;
  uint32_t* out = buffer_.pixels;
  const int32_t w = buffer_.width;
  forEachBand(buffer_.height, size_t(w), [&](int32_t y0, int32_t y1) {
    applyChannelTables(in + size_t(y0) * size_t(w), out + size_t(y0) * size_t(w), size_t(y1 - y0) * size_t(w), lut);
  });
  markClean();
}

// ---------------------------------------------------------------------------
// [DetectEdges]

void DetectEdges::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  const float strength = float(getInt(kStrength));
  const int32_t mode = getInt(kMode);
  const int32_t w = buffer_.width, h = buffer_.height;
  // v from the two differences, as the scalar rule and four lanes at once.
  auto value = [&](float dx, float dy) {
    float v;
    if (mode == 2) {
      v = strength * ((dx * dx + dy * dy) * 0.001f);
    } else if (mode == 1) {
      v = strength * ((std::fabs(dx) + std::fabs(dy)) * 0.02f);
    } else {
      float b = strength * ((dx + dy) * 0.02f);
      if (b < -128.0f)
        b = -127.0f;
      else if (b > 127.0f)
        b = 127.0f;
      v = b + 128.0f;
    }
    if (v > 255.0f) v = 255.0f;
    const uint32_t g = uint32_t(truncToInt32(v)) & 255u;
    return packRGBA(g, g, g, 255);
  };
  auto value4 = [&](__m128 dx, __m128 dy) {
    const __m128 s4 = _mm_set1_ps(strength);
    __m128 v;
    if (mode == 2) {
      v = _mm_mul_ps(s4, _mm_mul_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_set1_ps(0.001f)));
    } else if (mode == 1) {
      const __m128 abs = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
      v = _mm_mul_ps(s4, _mm_mul_ps(_mm_add_ps(_mm_and_ps(dx, abs), _mm_and_ps(dy, abs)), _mm_set1_ps(0.02f)));
    } else {
      __m128 b = _mm_mul_ps(s4, _mm_mul_ps(_mm_add_ps(dx, dy), _mm_set1_ps(0.02f)));
      const __m128 low = _mm_cmplt_ps(b, _mm_set1_ps(-128.0f)), high = _mm_cmpgt_ps(b, _mm_set1_ps(127.0f));
      b = _mm_or_ps(_mm_and_ps(low, _mm_set1_ps(-127.0f)), _mm_andnot_ps(low, b));
      b = _mm_or_ps(_mm_and_ps(high, _mm_set1_ps(127.0f)), _mm_andnot_ps(high, b));
      v = _mm_add_ps(b, _mm_set1_ps(128.0f));
    }
    const __m128 over = _mm_cmpgt_ps(v, _mm_set1_ps(255.0f));
    v = _mm_or_ps(_mm_and_ps(over, _mm_set1_ps(255.0f)), _mm_andnot_ps(over, v));
    const __m128i g = _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(255));
    return _mm_or_si128(_mm_or_si128(_mm_or_si128(g, _mm_slli_epi32(g, 8)), _mm_slli_epi32(g, 16)),
                        _mm_set1_epi32(int32_t(0xFF000000u)));
  };
  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    const __m128i red = _mm_set1_epi32(255);
    for (int32_t y = y0; y < y1; ++y) {
      const uint32_t* up = src->row(wrapCoord(y - 1, h));
      const uint32_t* mid = src->row(y);
      const uint32_t* down = src->row(wrapCoord(y + 1, h));
      uint32_t* out = buffer_.row(y);
      auto scalarAt = [&](int32_t x) {
        const int32_t xl = wrapCoord(x - 1, w), xr = wrapCoord(x + 1, w);
        out[x] = value(float(int32_t(mid[xl] & 255) - int32_t(mid[xr] & 255)),
                       float(int32_t(up[x] & 255) - int32_t(down[x] & 255)));
      };
      if (w < 6 || !vectorLoops()) {
        for (int32_t x = 0; x < w; ++x) scalarAt(x);
        continue;
      }
      scalarAt(0);
      int32_t x = 1;
      if (avx2Loops()) x = detectEdgesAVX2(up, mid, down, out, x, w, mode, strength);
      for (; x + 4 <= w - 1; x += 4) {
        auto load = [&](const uint32_t* p) {
          return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), red);
        };
        const __m128 dx = _mm_cvtepi32_ps(_mm_sub_epi32(load(mid + x - 1), load(mid + x + 1)));
        const __m128 dy = _mm_cvtepi32_ps(_mm_sub_epi32(load(up + x), load(down + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), value4(dx, dy));
      }
      for (; x < w; ++x) scalarAt(x);
    }
  });
  markClean();
}

// ---------------------------------------------------------------------------
// [HSB2RGB]

void HSB2RGB::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  // Channel weights per hue byte, each limited to 1.
  float weight[256][3];
  for (int r = 0; r < 256; ++r) {
    const float H = float(r * 360) / 255.0f;
    float wr, wg, wb;
    if (H < 120.0f) {
      wr = (120.0f - H) / 60.0f;
      wg = H / 60.0f;
      wb = 0.0f;
    } else if (H < 240.0f) {
      wr = 0.0f;
      wg = (240.0f - H) / 60.0f;
      wb = (H - 120.0f) / 60.0f;
    } else {
      wr = (H - 240.0f) / 60.0f;
      wg = 0.0f;
      wb = (360.0f - H) / 60.0f;
    }
    weight[r][0] = std::min(wr, 1.0f);
    weight[r][1] = std::min(wg, 1.0f);
    weight[r][2] = std::min(wb, 1.0f);
  }
  // Doubled weights (exact), one 16-byte row per hue for the AVX2 loop.
  alignas(16) float twoWeight[256][4];
  for (int r = 0; r < 256; ++r)
    for (int c = 0; c < 4; ++c) twoWeight[r][c] = c < 3 ? weight[r][c] * 2.0f : 0.0f;
  // Saturation and lightness of every byte value, as the per-pixel division
  // gives them.
  float unit[256];
  for (int v = 0; v < 256; ++v) unit[v] = float(v) / 255.0f;
  const size_t n = buffer_.count();
  const uint32_t* in = src->pixels;
  uint32_t* out = buffer_.pixels;
  // c = w * 2 * S + (1 - S); L < 0.5: c * L, else c * (1 - L) + 2 L - 1;
  // byte = trunc(255 v). Four pixels a step, one channel per vector.
  auto scalarPixel = [&](uint32_t p) {
    const float* wt = weight[p & 255];
    const float S = unit[(p >> 8) & 255], L = unit[(p >> 16) & 255];
    uint32_t q = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const float col = wt[c] * 2.0f * S + (1.0f - S);
      const float v = L < 0.5f ? col * L : col * (1.0f - L) + 2.0f * L - 1.0f;
      q |= (uint32_t(truncToInt32(v * 255.0f)) & 255u) << (8 * c);
    }
    return q;
  };
  forEachBand(int32_t(std::min<size_t>(n, INT32_MAX)), 8, [&](int32_t i0, int32_t i1) {
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f);
    const __m128i m255 = _mm_set1_epi32(255);
    size_t i = size_t(i0);
    if (avx2Loops()) i = hsbToRgbAVX2(in, out, i, size_t(i1), twoWeight);
    for (; vectorLoops() && i + 4 <= size_t(i1); i += 4) {
      const uint32_t p0 = in[i], p1 = in[i + 1], p2 = in[i + 2], p3 = in[i + 3];
      const __m128 S =
          _mm_setr_ps(unit[(p0 >> 8) & 255], unit[(p1 >> 8) & 255], unit[(p2 >> 8) & 255], unit[(p3 >> 8) & 255]);
      const __m128 L =
          _mm_setr_ps(unit[(p0 >> 16) & 255], unit[(p1 >> 16) & 255], unit[(p2 >> 16) & 255], unit[(p3 >> 16) & 255]);
      const __m128 dark = _mm_cmplt_ps(L, half);
      const __m128 oneMinusS = _mm_sub_ps(one, S), oneMinusL = _mm_sub_ps(one, L), twoL = _mm_mul_ps(two, L);
      __m128i result = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)),
                                     _mm_set1_epi32(int32_t(0xFF000000u)));
      for (int c = 0; c < 3; ++c) {
        const __m128 wc =
            _mm_setr_ps(weight[p0 & 255][c], weight[p1 & 255][c], weight[p2 & 255][c], weight[p3 & 255][c]);
        const __m128 col = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(wc, two), S), oneMinusS);
        const __m128 lo = _mm_mul_ps(col, L);
        const __m128 hi = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(col, oneMinusL), twoL), one);
        const __m128 v = _mm_or_ps(_mm_and_ps(dark, lo), _mm_andnot_ps(dark, hi));
        const __m128i b = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f))), m255);
        result = _mm_or_si128(result, _mm_slli_epi32(b, 8 * c));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
    }
    for (; i < size_t(i1); ++i) out[i] = scalarPixel(in[i]);
  });
  markClean();
}

// ---------------------------------------------------------------------------
// [NormalMap]

void NormalMap::update() {
  PixelBuffer* src = pullInput(0);
  if (!src) {
    baseUpdate();
    return;
  }
  adaptSize();
  const float strength = getFloat(kStrength);
  const int32_t w = buffer_.width, h = buffer_.height;
  // Strength 0 makes the bumps infinitely flat: every normal points straight
  // out, the limit of z = 256 / strength growing without bound.
  const bool flat = strength == 0.0f;
  const float z = flat ? 1.0f : 256.0f / strength;
  // The wrap is modulo size - 1 (the last column and row repeat the first);
  // a size of 1 has only index 0.
  const int32_t mw = std::max(w - 1, 1), mh = std::max(h - 1, 1);
  auto pack = [](__m128 nx, __m128 ny, __m128 nz) {
    const __m128 k127 = _mm_set1_ps(127.0f), k128 = _mm_set1_ps(128.0f);
    const __m128i r = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(nx, k127), k128));
    const __m128i g = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(ny, k127), k128));
    const __m128i b = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(nz, k127), k128));
    const __m128i m = _mm_set1_epi32(255);
    return _mm_or_si128(_mm_and_si128(r, m),
                        _mm_or_si128(_mm_slli_epi32(_mm_and_si128(g, m), 8), _mm_slli_epi32(_mm_and_si128(b, m), 16)));
  };
  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    const __m128i red = _mm_set1_epi32(255);
    for (int32_t y = y0; y < y1; ++y) {
      const uint32_t* own = src->row(y);
      const uint32_t* below = src->row((y + 1) % mh);
      const uint32_t* above = src->row(y % mh);
      uint32_t* out = buffer_.row(y);
      int32_t x = 0;
      if (!flat && avx2Loops()) x = normalMapAVX2(own, below, above, out, x, w, z);
      if (!flat && vectorLoops()) {
        // Columns whose right neighbour needs no wrap, four at a time: the
        // same float operations as normalize(), lane by lane.
        const __m128 vz = _mm_set1_ps(z), zz = _mm_set1_ps(z * z);
        const __m128 sign = _mm_set1_ps(z < 0.0f ? -1.0f : 1.0f);
        for (; x + 4 <= w - 2; x += 4) {
          auto load = [&](const uint32_t* p) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), red);
          };
          const __m128i alpha = load(own + x);
          const __m128 X = _mm_cvtepi32_ps(_mm_sub_epi32(alpha, load(own + x + 1)));
          const __m128 Y = _mm_cvtepi32_ps(_mm_sub_epi32(load(below + x), load(above + x)));
          const __m128 len2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(X, X), _mm_mul_ps(Y, Y)), zz);
          const __m128 inv = _mm_div_ps(_mm_set1_ps(1.0f), _mm_sqrt_ps(len2));
          const __m128 nx = _mm_mul_ps(_mm_mul_ps(X, inv), sign);
          const __m128 ny = _mm_mul_ps(_mm_mul_ps(Y, inv), sign);
          const __m128 nz = _mm_mul_ps(_mm_mul_ps(vz, inv), sign);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                           _mm_or_si128(pack(nx, ny, nz), _mm_slli_epi32(alpha, 24)));
        }
      }
      for (; x < w; ++x) {
        const float X = float(int32_t(own[x % mw] & 255) - int32_t(own[(x + 1) % mw] & 255));
        const float Y = float(int32_t(below[x] & 255) - int32_t(above[x] & 255));
        Vec3 n{flat ? 0.0f : X, flat ? 0.0f : Y, z};
        normalize(n);
        if (z < 0.0f) n *= -1.0f;
        out[x] = packRGBA(uint32_t(truncToInt32(n.x * 127.0f + 128.0f)), uint32_t(truncToInt32(n.y * 127.0f + 128.0f)),
                          uint32_t(truncToInt32(n.z * 127.0f + 128.0f)), own[x] & 255);
      }
    }
  });
  markClean();
}

}  // namespace pelmar
