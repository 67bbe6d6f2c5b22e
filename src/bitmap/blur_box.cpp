// Box-kernel blur passes with AVX2: every weight is 1, so running integer
// sums give the reference's float sums exactly.
//
//   [box]    32-bit running sums, scaled in float like narrow()
//   [fixed]  16-bit running sums with a checked fixed-point scale
//   [plan]   which form a pass takes, and the rows of that form
#include <immintrin.h>

#include <algorithm>
#include <vector>

#include "bitmap/detail/blur_box.h"
#include "bitmap/simd.h"

namespace pelmar::detail {
namespace {

// ---------------------------------------------------------------------------
// [box] Box kernels (every weight 1) with AVX2: running integer sums.
//
// With weights of 1 every product in the reference is a channel byte and every
// partial sum an integer of at most 255 * 2049 < 2^24, so each float addition
// is exact and the float sum equals the integer sum, whatever the order. A
// running sum per channel (add the tap that enters, subtract the one that
// leaves) gives that integer for every position in O(1); it is converted to
// float exactly and scaled and stored as narrow() does.

bool isBoxKernel(const BlurPassSettings& s) {
  for (int32_t k = 0; k <= 2 * s.radius; ++k)
    if (s.kernel[k] != 1.0f) return false;
  return true;
}

PELMAR_AVX2 inline __m128i widen4(uint32_t p) { return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(int32_t(p))); }
PELMAR_AVX2 inline __m256i widen8(const uint32_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// narrow() of a sum of integer channels.
PELMAR_AVX2 inline uint32_t narrowSum(__m128i sum, __m128 scale) {
  const __m128 v = _mm_min_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), scale), _mm_set1_ps(255.0f));
  __m128i i = _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(255));
  i = _mm_packs_epi32(i, i);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(i, i)));
}

// narrow() of two pixels' sums (lanes 0-3 and 4-7), still as 32-bit lanes.
PELMAR_AVX2 inline __m256i narrowSums2(__m256i sum, __m256 scale) {
  const __m256 v = _mm256_min_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(sum), scale), _mm256_set1_ps(255.0f));
  return _mm256_and_si256(_mm256_cvttps_epi32(v), _mm256_set1_epi32(255));
}

// The narrowed pixels of two rows' running sums, then sum += enter - leave
// (two interleaved pixels each).
PELMAR_AVX2 inline __m256i slide(__m256i& sum, const uint32_t* enter, const uint32_t* leave, float scale) {
  const __m256i v = narrowSums2(sum, _mm256_set1_ps(scale));
  sum = _mm256_add_epi32(sum, _mm256_sub_epi32(widen8(enter), widen8(leave)));
  return v;
}

// dst[2i] = a[i], dst[2i + 1] = b[i] for i < n.
PELMAR_AVX2 void interleaveRows(const uint32_t* a, const uint32_t* b, uint32_t* dst, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i lo = _mm256_unpacklo_epi32(va, vb), hi = _mm256_unpackhi_epi32(va, vb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i), _mm256_permute2x128_si256(lo, hi, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 2 * i + 8), _mm256_permute2x128_si256(lo, hi, 0x31));
  }
  for (; i < n; ++i) {
    dst[2 * i] = a[i];
    dst[2 * i + 1] = b[i];
  }
}

// Two rows at a time: their padded copies are interleaved pixel by pixel, so
// one vector holds the running sums of both rows at the same column (row a in
// lanes 0-3, row b in lanes 4-7) and they share the column's scale.
PELMAR_AVX2 void horizontalBoxRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                                   const std::vector<float>& scales, int32_t y0, int32_t y1) {
  const int32_t w = src.width, r = s.radius, n = w + 2 * r;
  // ext[2i + j] = pixel i - r of row j: wrapped, or 0 where the tap is dropped
  // (a 0 adds nothing to the sum); two spare zeros for the last step.
  std::vector<uint32_t> ext(2 * size_t(n) + 2, 0u);
  uint32_t* e = ext.data();
  for (int32_t y = y0; y < y1; y += 2) {
    const bool pair = y + 1 < y1;
    const uint32_t* in[2] = {src.row(y), src.row(pair ? y + 1 : y)};
    for (int j = 0; j < 2; ++j)
      for (int32_t i = 0; i < r; ++i) {
        e[2 * i + j] = s.wrap ? in[j][wrapCoord(i - r, w)] : 0u;
        e[2 * (n - 1 - i) + j] = s.wrap ? in[j][wrapCoord(w - 1 + r - i, w)] : 0u;
      }
    interleaveRows(in[0], in[1], e + 2 * r, w);
    __m256i sum = _mm256_setzero_si256();
    for (int32_t k = 0; k <= 2 * r; ++k) sum = _mm256_add_epi32(sum, widen8(e + 2 * k));
    uint32_t* out[2] = {dst.row(y), dst.row(pair ? y + 1 : y)};
    const uint32_t* enter = e + 2 * (2 * r + 1);
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      const __m256i p0 = slide(sum, enter + 2 * x, e + 2 * x, scales[size_t(x)]);
      const __m256i p1 = slide(sum, enter + 2 * x + 2, e + 2 * x + 2, scales[size_t(x + 1)]);
      const __m256i p2 = slide(sum, enter + 2 * x + 4, e + 2 * x + 4, scales[size_t(x + 2)]);
      const __m256i p3 = slide(sum, enter + 2 * x + 6, e + 2 * x + 6, scales[size_t(x + 3)]);
      // The packs work within 128-bit halves: row a's four pixels in the low
      // half, row b's in the high one.
      const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(p0, p1), _mm256_packus_epi32(p2, p3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + x), _mm256_castsi256_si128(bytes));
      if (pair) _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + x), _mm256_extracti128_si256(bytes, 1));
    }
    for (; x < w; ++x) {
      const __m256i v = slide(sum, enter + 2 * x, e + 2 * x, scales[size_t(x)]);
      const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v, v), _mm256_setzero_si256());
      out[0][x] = uint32_t(_mm256_extract_epi32(bytes, 0));
      if (pair) out[1][x] = uint32_t(_mm256_extract_epi32(bytes, 4));
    }
  }
}

// Output row from the column sums, then sums += row `add` - row `sub`.
PELMAR_AVX2 void emitAndSlide(int32_t* sums, uint32_t* out, __m256 scale, const uint32_t* add, const uint32_t* sub,
                              int32_t w) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(sums + 4 * x);
    __m256i v[4];
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      const __m256i old = _mm256_loadu_si256(p + k);
      v[k] = narrowSums2(old, scale);
      const __m256i diff = _mm256_sub_epi32(widen8(add + x + 2 * k), widen8(sub + x + 2 * k));
      _mm256_storeu_si256(p + k, _mm256_add_epi32(old, diff));
    }
    // The packs work within 128-bit halves: pixels 0 2 4 6 1 3 5 7, reordered.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permutevar8x32_epi32(bytes, order));
  }
  for (; x < w; ++x) {
    __m128i* p = reinterpret_cast<__m128i*>(sums + 4 * x);
    const __m128i old = _mm_loadu_si128(p);
    out[x] = narrowSum(old, _mm256_castps256_ps128(scale));
    _mm_storeu_si128(p, _mm_add_epi32(old, _mm_sub_epi32(widen4(add[x]), widen4(sub[x]))));
  }
}

// Source row t of a vertical window: wrapped, or a row of zeros where
// the tap is dropped.
class WindowRows {
 public:
  WindowRows(const PixelBuffer& src, bool wrap) : src_(src), wrap_(wrap), zeros_(size_t(src.width), 0u) {}
  const uint32_t* operator()(int64_t t) const {
    if (wrap_) return src_.row(wrapCoord(int32_t(t % src_.height), src_.height));
    return t >= 0 && t < src_.height ? src_.row(int32_t(t)) : zeros_.data();
  }

 private:
  const PixelBuffer& src_;
  bool wrap_;
  std::vector<uint32_t> zeros_;
};

PELMAR_AVX2 void verticalBoxRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                                 const std::vector<float>& scales, int32_t y0, int32_t y1) {
  const int32_t w = src.width, r = s.radius;
  const WindowRows rowAt(src, s.wrap);
  std::vector<int32_t> sums(4 * size_t(w), 0);
  for (int64_t t = int64_t(y0) - r; t <= int64_t(y0) + r; ++t) {
    const uint32_t* row = rowAt(t);
    for (int32_t x = 0; x < w; ++x) {
      __m128i* p = reinterpret_cast<__m128i*>(sums.data() + 4 * x);
      _mm_storeu_si128(p, _mm_add_epi32(_mm_loadu_si128(p), widen4(row[x])));
    }
  }
  for (int32_t y = y0; y < y1; ++y)
    emitAndSlide(sums.data(), dst.row(y), _mm256_set1_ps(scales[size_t(y)]), rowAt(int64_t(y) + r + 1),
                 rowAt(int64_t(y) - r), w);
}

// ---------------------------------------------------------------------------
// [fixed] Box kernels with small sums: 16-bit running sums and a fixed-point
// scale.
//
// With 2r + 1 taps a sum S is at most 255 (2r + 1); below 2^16 it fits a
// 16-bit lane. narrow() of S is min(255, trunc(float(S) * scale)) for a
// positive scale below 1, and for one scale and the sums that can occur that
// is min(255, (S * mul) >> (16 + shift)) for a suitable 16-bit mul: the
// candidates next to scale * 2^(16 + shift) are checked against the float
// steps for every S from 0 to the largest sum, and the pass uses the
// fixed-point form only when a candidate matches for all of them (else the
// float path above). The product is a 16 x 16-bit multiply-high, sixteen
// channels per instruction.

// Whether min(255, (S * mul) >> (16 + shift)) is narrow()'s byte for every
// S in 0 .. maxSum.
bool fixedScaleMatches(float scale, int32_t maxSum, uint32_t mul, int shift) {
  for (int32_t S = 0; S <= maxSum; ++S) {
    const float v = std::min(float(S) * scale, 255.0f);
    const uint32_t want = uint32_t(int32_t(v)) & 255u;
    const uint32_t got = std::min((uint32_t(S) * mul) >> (16 + shift), 255u);
    if (want != got) return false;
  }
  return true;
}

// The matching multiplier for one scale and shift, or 0 if neither candidate
// matches. Results are remembered per thread: a pass repeats its few scales
// and a demo repeats its passes every frame.
uint32_t fixedScaleFor(float scale, int32_t maxSum, int shift) {
  struct Entry {
    float scale;
    int32_t maxSum, shift;
    uint32_t mul;
  };
  thread_local Entry cache[32];
  thread_local int used = 0, next = 0;
  for (int i = 0; i < used; ++i)
    if (cache[i].scale == scale && cache[i].maxSum == maxSum && cache[i].shift == shift) return cache[i].mul;
  const uint32_t low = uint32_t(double(scale) * double(1u << (16 + shift)));
  uint32_t mul = 0;
  for (uint32_t candidate : {low + 1, low})
    if (candidate > 0 && candidate < 65536 && fixedScaleMatches(scale, maxSum, candidate, shift)) {
      mul = candidate;
      break;
    }
  cache[next] = {scale, maxSum, shift, mul};
  next = (next + 1) % 32;
  used = std::max(used, next == 0 ? 32 : next);
  return mul;
}

// Multipliers for every position of a line and their common shift (the
// largest that keeps every multiplier below 2^16); false if there are none.
bool fixedScales(const std::vector<float>& scales, int32_t maxSum, std::vector<uint16_t>& mul, int& shift) {
  if (maxSum >= 65536 || scales.empty()) return false;
  float top = 0.0f;
  for (float sc : scales) {
    if (!(sc > 0.0f && sc < 1.0f)) return false;
    top = std::max(top, sc);
  }
  int q = 0;
  while (q < 15 && double(top) * double(1u << (17 + q)) < 65535.0) ++q;
  mul.resize(scales.size());
  for (int tries = 0; tries < 3 && q >= 0; ++tries, --q) {
    bool ok = true;
    float last = 0.0f;
    uint32_t lastMul = 0;
    for (size_t i = 0; ok && i < scales.size(); ++i) {
      if (scales[i] != last) {
        last = scales[i];
        lastMul = fixedScaleFor(last, maxSum, q);
        ok = lastMul != 0;
      }
      mul[i] = uint16_t(lastMul);
    }
    if (ok) {
      shift = q;
      return true;
    }
  }
  return false;
}

// The fixed-point narrowing of sixteen 16-bit sums (still 16-bit lanes).
PELMAR_AVX2 inline __m256i narrowFixed(__m256i sum, __m256i mul, __m128i shift) {
  return _mm256_min_epu16(_mm256_srl_epi16(_mm256_mulhi_epu16(sum, mul), shift), _mm256_set1_epi16(255));
}

// Four pixels (one from each of four rows) as sixteen 16-bit lanes.
PELMAR_AVX2 inline __m256i widen16(const uint32_t* p) {
  return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The narrowed column, then sum += enter - leave.
PELMAR_AVX2 inline __m256i slideFixed(__m256i& sum, const uint32_t* enter, const uint32_t* leave, __m256i mul,
                                      __m128i shift) {
  const __m256i v = narrowFixed(sum, mul, shift);
  sum = _mm256_add_epi16(sum, _mm256_sub_epi16(widen16(enter), widen16(leave)));
  return v;
}

// dst[4i + j] = rows[j][i] for i < n, j < 4.
PELMAR_AVX2 void interleave4Rows(const uint32_t* const rows[4], uint32_t* dst, int32_t n) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[0] + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[1] + i));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[2] + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[3] + i));
    const __m256i abLo = _mm256_unpacklo_epi32(a, b), abHi = _mm256_unpackhi_epi32(a, b);
    const __m256i cdLo = _mm256_unpacklo_epi32(c, d), cdHi = _mm256_unpackhi_epi32(c, d);
    // Columns 0 1 2 3 in the low halves, 4 5 6 7 in the high ones.
    const __m256i t0 = _mm256_unpacklo_epi64(abLo, cdLo), t1 = _mm256_unpackhi_epi64(abLo, cdLo);
    const __m256i t2 = _mm256_unpacklo_epi64(abHi, cdHi), t3 = _mm256_unpackhi_epi64(abHi, cdHi);
    __m256i* out = reinterpret_cast<__m256i*>(dst + 4 * i);
    _mm256_storeu_si256(out, _mm256_permute2x128_si256(t0, t1, 0x20));
    _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(t2, t3, 0x20));
    _mm256_storeu_si256(out + 2, _mm256_permute2x128_si256(t0, t1, 0x31));
    _mm256_storeu_si256(out + 3, _mm256_permute2x128_si256(t2, t3, 0x31));
  }
  for (; i < n; ++i)
    for (int j = 0; j < 4; ++j) dst[4 * i + j] = rows[j][i];
}

// Column x of four rows from its narrowed 16-bit lanes.
PELMAR_AVX2 inline void storeColumn(__m256i v, uint32_t* const out[4], int32_t x) {
  const __m256i bytes = _mm256_packus_epi16(v, v);
  out[0][x] = uint32_t(_mm256_extract_epi32(bytes, 0));
  out[1][x] = uint32_t(_mm256_extract_epi32(bytes, 1));
  out[2][x] = uint32_t(_mm256_extract_epi32(bytes, 4));
  out[3][x] = uint32_t(_mm256_extract_epi32(bytes, 5));
}

// Four rows at a time: their padded copies are interleaved pixel by pixel, so
// one vector holds the 16-bit running sums of all four at the same column
// (rows 0 and 1 in the low half, 2 and 3 in the high one). Away from the
// edges (everywhere with wrap) the columns share one multiplier: there the
// scale is that of all 2r + 1 taps.
PELMAR_AVX2 void horizontalFixedRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                                     const std::vector<uint16_t>& mul, int shift, int32_t y0, int32_t y1) {
  const int32_t w = src.width, r = s.radius, n = w + 2 * r;
  // ext[4i + j] = pixel i - r of row j, wrapped or 0; then a column of zeros
  // for the last step.
  std::vector<uint32_t> ext(4 * size_t(n + 1), 0u);
  std::vector<uint32_t> spare(static_cast<size_t>(w));  // output of the rows past y1
  uint32_t* e = ext.data();
  const __m128i sh = _mm_cvtsi32_si128(shift);
  const int32_t xa = s.wrap ? 0 : r, xb = s.wrap ? w : w - r;
  const __m256i midMul = _mm256_set1_epi16(int16_t(mul[size_t(std::min(xa, w - 1))]));
  for (int32_t y = y0; y < y1; y += 4) {
    const uint32_t* in[4];
    uint32_t* out[4];
    for (int j = 0; j < 4; ++j) {
      in[j] = src.row(std::min(y + j, y1 - 1));
      out[j] = y + j < y1 ? dst.row(y + j) : spare.data();
    }
    for (int j = 0; j < 4; ++j)
      for (int32_t i = 0; i < r; ++i) {
        e[4 * i + j] = s.wrap ? in[j][wrapCoord(i - r, w)] : 0u;
        e[4 * (n - 1 - i) + j] = s.wrap ? in[j][wrapCoord(w - 1 + r - i, w)] : 0u;
      }
    interleave4Rows(in, e + 4 * r, w);
    __m256i sum = _mm256_setzero_si256();
    for (int32_t k = 0; k <= 2 * r; ++k) sum = _mm256_add_epi16(sum, widen16(e + 4 * k));
    const uint32_t* enter = e + 4 * (2 * r + 1);
    int32_t x = 0;
    // The edge columns with their own multipliers one at a time, the others
    // four at a time.
    for (; x < std::min(xa, w); ++x)
      storeColumn(slideFixed(sum, enter + 4 * x, e + 4 * x, _mm256_set1_epi16(int16_t(mul[size_t(x)])), sh), out, x);
    for (; x + 4 <= xb; x += 4) {
      const __m256i c0 = slideFixed(sum, enter + 4 * x, e + 4 * x, midMul, sh);
      const __m256i c1 = slideFixed(sum, enter + 4 * x + 4, e + 4 * x + 4, midMul, sh);
      const __m256i c2 = slideFixed(sum, enter + 4 * x + 8, e + 4 * x + 8, midMul, sh);
      const __m256i c3 = slideFixed(sum, enter + 4 * x + 12, e + 4 * x + 12, midMul, sh);
      // Per half: (row a, row b) of columns 0 1, then of columns 2 3; as
      // 32-bit pixels a0 b0 a1 b1 and a2 b2 a3 b3, reordered into rows.
      const __m256i p01 = _mm256_shuffle_epi32(_mm256_packus_epi16(c0, c1), _MM_SHUFFLE(3, 1, 2, 0));
      const __m256i p23 = _mm256_shuffle_epi32(_mm256_packus_epi16(c2, c3), _MM_SHUFFLE(3, 1, 2, 0));
      const __m256i rows02 = _mm256_unpacklo_epi64(p01, p23), rows13 = _mm256_unpackhi_epi64(p01, p23);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[0] + x), _mm256_castsi256_si128(rows02));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[1] + x), _mm256_castsi256_si128(rows13));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[2] + x), _mm256_extracti128_si256(rows02, 1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out[3] + x), _mm256_extracti128_si256(rows13, 1));
    }
    for (; x < w; ++x)
      storeColumn(slideFixed(sum, enter + 4 * x, e + 4 * x, _mm256_set1_epi16(int16_t(mul[size_t(x)])), sh), out, x);
  }
}

// Column sums of whole rows, eight pixels a step, as 16-bit lanes in the
// order the byte unpacks give them (pixels 0 1 4 5, then 2 3 6 7, which a
// 16-to-8-bit pack puts back in order); the last w % 8 pixels' channels in
// plain order after them.
PELMAR_AVX2 void addRowFixed(uint16_t* sums, const uint32_t* add, const uint32_t* sub, int32_t w) {
  const __m256i zero = _mm256_setzero_si256();
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(sums + 4 * x);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add + x));
    const __m256i b = sub ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub + x)) : zero;
    _mm256_storeu_si256(p, _mm256_add_epi16(_mm256_loadu_si256(p), _mm256_sub_epi16(_mm256_unpacklo_epi8(a, zero),
                                                                                    _mm256_unpacklo_epi8(b, zero))));
    _mm256_storeu_si256(
        p + 1, _mm256_add_epi16(_mm256_loadu_si256(p + 1),
                                _mm256_sub_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero))));
  }
  for (; x < w; ++x)
    for (int c = 0; c < 4; ++c)
      sums[4 * x + c] =
          uint16_t(sums[4 * x + c] + ((add[x] >> (8 * c)) & 255u) - (sub ? (sub[x] >> (8 * c)) & 255u : 0u));
}

// Output row from the column sums, then sums += row `add` - row `sub`.
PELMAR_AVX2 void emitAndSlideFixed(uint16_t* sums, uint32_t* out, uint32_t mul, int shift, const uint32_t* add,
                                   const uint32_t* sub, int32_t w) {
  const __m256i zero = _mm256_setzero_si256(), m = _mm256_set1_epi16(int16_t(mul));
  const __m128i sh = _mm_cvtsi32_si128(shift);
  int32_t x = 0;
  for (; x + 8 <= w; x += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(sums + 4 * x);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(add + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sub + x));
    const __m256i s0 = _mm256_loadu_si256(p), s1 = _mm256_loadu_si256(p + 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_packus_epi16(narrowFixed(s0, m, sh), narrowFixed(s1, m, sh)));
    _mm256_storeu_si256(
        p, _mm256_add_epi16(s0, _mm256_sub_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero))));
    _mm256_storeu_si256(
        p + 1, _mm256_add_epi16(s1, _mm256_sub_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero))));
  }
  for (; x < w; ++x) {
    uint32_t q = 0;
    for (int c = 0; c < 4; ++c) {
      uint16_t& S = sums[4 * x + c];
      q |= std::min((uint32_t(S) * mul) >> (16 + shift), 255u) << (8 * c);
      S = uint16_t(S + ((add[x] >> (8 * c)) & 255u) - ((sub[x] >> (8 * c)) & 255u));
    }
    out[x] = q;
  }
}

PELMAR_AVX2 void verticalFixedRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s,
                                   const std::vector<uint16_t>& mul, int shift, int32_t y0, int32_t y1) {
  const int32_t w = src.width, r = s.radius;
  const WindowRows rowAt(src, s.wrap);
  std::vector<uint16_t> sums(4 * size_t(w), 0);
  for (int64_t t = int64_t(y0) - r; t <= int64_t(y0) + r; ++t) addRowFixed(sums.data(), rowAt(t), nullptr, w);
  for (int32_t y = y0; y < y1; ++y)
    emitAndSlideFixed(sums.data(), dst.row(y), mul[size_t(y)], shift, rowAt(int64_t(y) + r + 1), rowAt(int64_t(y) - r),
                      w);
}

}  // namespace

// ---------------------------------------------------------------------------
// [plan]

BoxPassPlan planBoxPass(const BlurPassSettings& s, const std::vector<float>& scales) {
  BoxPassPlan plan;
  plan.box = avx2Loops() && isBoxKernel(s);
  plan.fixed = plan.box && fixedScales(scales, 255 * (2 * s.radius + 1), plan.mul, plan.shift);
  return plan;
}

void boxPassRows(const PixelBuffer& src, PixelBuffer& dst, const BlurPassSettings& s, const std::vector<float>& scales,
                 const BoxPassPlan& plan, int32_t y0, int32_t y1) {
  if (plan.fixed && s.vertical)
    verticalFixedRows(src, dst, s, plan.mul, plan.shift, y0, y1);
  else if (plan.fixed)
    horizontalFixedRows(src, dst, s, plan.mul, plan.shift, y0, y1);
  else if (s.vertical)
    verticalBoxRows(src, dst, s, scales, y0, y1);
  else
    horizontalBoxRows(src, dst, s, scales, y0, y1);
}

}  // namespace pelmar::detail
