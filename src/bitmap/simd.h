// SSE2 helpers shared by the bitmap operators' inner loops. Every helper
// computes exactly what the scalar rule it replaces computes.
//
//   div255       - x / 255 for 16-bit lanes (exact for x < 65536)
//   select, min32, max32, mirrored4 - 32-bit lane helpers
//   overRow      - compositeOver (table form) along a row, four pixels a step
//   bilinear4    - the 16.16 bilinear blend of four pixels in float lanes
#pragma once
#include <emmintrin.h>
#include <immintrin.h>

#include <atomic>
#include <cstdint>

#include "bitmap/bitmap_operator.h"

namespace pelmar {

// Which vector loops run. The widest the processor supports is the default;
// tests lower it to compare every level with the scalar code it stands for.
// AVX2 loops live in functions marked PELMAR_AVX2 (compiled for AVX2 whatever
// the rest of the build targets) and run only when avx2Loops() says so.
enum class VectorLevel : int { Scalar = 0, SSE2 = 1, AVX2 = 2 };
#define PELMAR_AVX2 __attribute__((target("avx2")))

// The widest level this processor runs.
VectorLevel supportedVectorLevel();
// Sets the level, limited to what the processor supports.
void setVectorLevel(VectorLevel level);
// On: the widest supported level; off: scalar code only.
void setVectorLoops(bool enabled);

namespace detail {
extern std::atomic<int> gVectorLevel;
}
inline VectorLevel vectorLevel() { return VectorLevel(detail::gVectorLevel.load(std::memory_order_relaxed)); }
inline bool vectorLoops() { return vectorLevel() >= VectorLevel::SSE2; }
inline bool avx2Loops() { return vectorLevel() >= VectorLevel::AVX2; }

// Lanes of a where mask is set, of b elsewhere.
inline __m128i select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128i min32(__m128i a, __m128i b) { return select(_mm_cmplt_epi32(a, b), a, b); }
inline __m128i max32(__m128i a, __m128i b) { return select(_mm_cmpgt_epi32(a, b), a, b); }

// Mirrored repeat of ramp indices: (k & 256) ? 255 - (k & 255) : k & 255.
inline __m128i mirrored4(__m128i k) {
  const __m128i low = _mm_and_si128(k, _mm_set1_epi32(255));
  const __m128i odd = _mm_cmpeq_epi32(_mm_and_si128(k, _mm_set1_epi32(256)), _mm_set1_epi32(256));
  return select(odd, _mm_sub_epi32(_mm_set1_epi32(255), low), low);
}

// x / 255, truncated, for every 16-bit lane: (x * 0x8081) >> 23.
inline __m128i div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7); }

// The four bytes of a pixel as float lanes.
inline __m128 widenPixel(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_cvtsi32_si128(int32_t(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero));
}

// The bilinear blend of transforms.h (bilinear()) with the channels in float
// lanes. Every product and sum stays below 2^24, so float holds them exactly,
// and the scaling by 2^-16 followed by truncation is the integer >> 16.
inline uint32_t bilinear4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx, uint32_t fy) {
  const __m128 gx = _mm_set1_ps(float(65536 - fx)), fxv = _mm_set1_ps(float(fx));
  const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
  const __m128 top = _mm_cvtepi32_ps(_mm_cvttps_epi32(
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(widenPixel(p00), gx), _mm_mul_ps(widenPixel(p10), fxv)), scale)));
  const __m128 bottom = _mm_cvtepi32_ps(_mm_cvttps_epi32(
      _mm_mul_ps(_mm_add_ps(_mm_mul_ps(widenPixel(p01), gx), _mm_mul_ps(widenPixel(p11), fxv)), scale)));
  const __m128 gy = _mm_set1_ps(float(65536 - fy)), fyv = _mm_set1_ps(float(fy));
  __m128i v = _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(top, gy), _mm_mul_ps(bottom, fyv)), scale));
  v = _mm_packs_epi32(v, v);
  v = _mm_packus_epi16(v, v);
  return uint32_t(_mm_cvtsi128_si32(v));
}

// div255 for 16 lanes.
PELMAR_AVX2 inline __m256i div255x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(int16_t(0x8081))), 7);
}

// A value below 2^16 in every 32-bit lane (one per pixel) copied into the
// four 16-bit channel lanes of its pixel, as unpacklo / unpackhi of bytes
// lay pixels out: lo for pixels 0, 1 (and 4, 5), hi for 2, 3 (and 6, 7).
inline void spreadToChannels(__m128i v, __m128i& lo, __m128i& hi) {
  const __m128i twice = _mm_or_si128(v, _mm_slli_epi32(v, 16));
  lo = _mm_unpacklo_epi32(twice, twice);
  hi = _mm_unpackhi_epi32(twice, twice);
}
PELMAR_AVX2 inline void spreadToChannels(__m256i v, __m256i& lo, __m256i& hi) {
  const __m256i twice = _mm256_or_si256(v, _mm256_slli_epi32(v, 16));
  lo = _mm256_unpacklo_epi32(twice, twice);
  hi = _mm256_unpackhi_epi32(twice, twice);
}

// E | output alpha << 24 of the over rule for eight (colour, source) pairs,
// computed rather than looked up (a gather is slow on many processors):
//   d = (255 - alpha)(255 - a) >> 8, or / 255 (exact through div255),
//   E = d == 255 ? 0 : a * 255 / (255 - d).
// The one variable division runs in floats and is exact after truncation:
// n = a * 255 and m = 255 - d are exact, and when n / m is not whole it lies
// at least 1 / m below the next whole number, more than the rounding error
// n / m * 2^-24 (as n < 2^24), so rounding never reaches that number.
template <OverRule Rule>
PELMAR_AVX2 inline __m256i overWeightsAVX2(__m256i colour, __m256i source) {
  const __m256i k255 = _mm256_set1_epi32(255);
  const __m256i a = _mm256_srli_epi32(colour, 24), alpha = _mm256_srli_epi32(source, 24);
  // Every product is below 2^16: 16-bit multiplies in 32-bit lanes whose upper halves are 0.
  const __m256i prod = _mm256_mullo_epi16(_mm256_sub_epi32(k255, alpha), _mm256_sub_epi32(k255, a));
  const __m256i d = Rule == OverRule::Shift ? _mm256_srli_epi32(prod, 8) : div255x16(prod);
  const __m256i m = _mm256_sub_epi32(k255, d);
  const __m256i n = _mm256_mullo_epi16(a, k255);
  __m256i e = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_cvtepi32_ps(m)));
  e = _mm256_andnot_si256(_mm256_cmpeq_epi32(m, _mm256_setzero_si256()), e);
  return _mm256_or_si256(e, _mm256_slli_epi32(m, 24));
}

// overRow below for the first n - n % 8 pixels, eight a step; returns how
// many pixels it wrote. The same arithmetic as the four-pixel loop: the
// unpacks and packs work within each 128-bit half, so pixel order holds.
template <OverRule Rule>
PELMAR_AVX2 inline int32_t overRowAVX2(const uint32_t* colour, const uint32_t* src, uint32_t* dst, int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i rgbMask = _mm256_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i ea = overWeightsAVX2<Rule>(c, s);
    __m256i e01, e23;
    spreadToChannels(_mm256_and_si256(ea, _mm256_set1_epi32(0xFF)), e01, e23);
    const __m256i lo =
        _mm256_add_epi16(div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), e01)),
                         div255x16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), _mm256_sub_epi16(k255, e01))));
    const __m256i hi =
        _mm256_add_epi16(div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), e23)),
                         div255x16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), _mm256_sub_epi16(k255, e23))));
    const __m256i rgb = _mm256_and_si256(_mm256_packus_epi16(lo, hi), rgbMask);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_or_si256(rgb, _mm256_andnot_si256(rgbMask, ea)));
  }
  return i;
}

// dst[i] = compositeOver(colour[i], src[i], w) for i < n. dst may alias src.
inline void overRow(const uint32_t* colour, const uint32_t* src, uint32_t* dst, int32_t n, const OverWeights& w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  if (avx2Loops())
    i = w.rule == OverRule::Shift ? overRowAVX2<OverRule::Shift>(colour, src, dst, n)
                                  : overRowAVX2<OverRule::Divide>(colour, src, dst, n);
  for (; vectorLoops() && i + 4 <= n; i += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // E and output alpha of the four pixels, gathered into registers.
    auto packedAt = [&](int k) {
      return _mm_cvtsi32_si128(int32_t(w.packed[(colour[i + k] >> 24) << 8 | src[i + k] >> 24]));
    };
    const __m128i ea =
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(packedAt(0), packedAt(1)), _mm_unpacklo_epi32(packedAt(2), packedAt(3)));
    __m128i e01, e23;
    spreadToChannels(_mm_and_si128(ea, _mm_set1_epi32(0xFF)), e01, e23);
    const __m128i lo = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), e01)),
                                     div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_sub_epi16(k255, e01))));
    const __m128i hi = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), e23)),
                                     div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_sub_epi16(k255, e23))));
    const __m128i rgb = _mm_and_si128(_mm_packus_epi16(lo, hi), rgbMask);
    const __m128i alpha = _mm_andnot_si128(rgbMask, ea);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(rgb, alpha));
  }
  for (; i < n; ++i) dst[i] = compositeOver(colour[i], src[i], w);
}

}  // namespace pelmar
