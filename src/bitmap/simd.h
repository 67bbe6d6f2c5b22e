// SSE2 helpers shared by the bitmap operators' inner loops. Every helper
// computes exactly what the scalar rule it replaces computes.
//
//   div255       - x / 255 for 16-bit lanes (exact for x < 65536)
//   overRow      - compositeOver (table form) along a row, four pixels a step
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "bitmap/bitmap_operator.h"

namespace pelmar {

// x / 255, truncated, for every 16-bit lane: (x * 0x8081) >> 23.
inline __m128i div255(__m128i x) { return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(int16_t(0x8081))), 7); }

// dst[i] = compositeOver(colour[i], src[i], w) for i < n. dst may alias src.
inline void overRow(const uint32_t* colour, const uint32_t* src, uint32_t* dst, int32_t n, const OverWeights& w) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i rgbMask = _mm_set1_epi32(0x00FFFFFF);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + i));
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    // E and output alpha of the four pixels, gathered into registers.
    auto packedAt = [&](int k) {
      return _mm_cvtsi32_si128(int32_t(w.packed[(colour[i + k] >> 24) << 8 | src[i + k] >> 24]));
    };
    const __m128i ea = _mm_unpacklo_epi64(_mm_unpacklo_epi32(packedAt(0), packedAt(1)),
                                          _mm_unpacklo_epi32(packedAt(2), packedAt(3)));
    const __m128i e = _mm_and_si128(ea, _mm_set1_epi32(0xFF));
    const __m128i e2 = _mm_or_si128(e, _mm_slli_epi32(e, 16));  // E in both 16-bit halves
    const __m128i e01 = _mm_unpacklo_epi32(e2, e2);
    const __m128i e23 = _mm_unpackhi_epi32(e2, e2);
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
