// Merge.
//
//   [blend]      the 15 blend functions f(A, B) of base and layer channel
//   [composite]  the 7 compositing functions and the alphas they hand to
//                blend function 0
//   [placement]  centring, offset, clamping and clipping of a layer
//   [update]     the first layer from input 0 into the output (input 0
//                copied around it), then each further layer over the result
//
// Every (blend, compositing) pair is its own instantiation of the row loop,
// chosen once per layer through a table, so the per-pixel code is inlined.
// The common pairs have vector loops (SSE2 and AVX2) beside the scalar one.
#include "bitmap/merge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {
namespace {

// Per-pixel state of the blend: the alphas blend function 0 reads, the
// select colours of function 14 and the clamp flag.
struct BlendState {
  int32_t combined = 0;
  int32_t layerAlpha = 0;
  int32_t k = 0;                      // blend 0's layer weight, from the two alphas above (|k| <= 65025)
  const uint16_t* weights = nullptr;  // BlendWeights::k
  uint32_t select1 = 0, select2 = 0;
  bool clamp = false;
};

// ---------------------------------------------------------------------------
// [blend]  A = base channel, B = layer channel, c = channel index (3 = alpha)

// layerAlpha * 255 / combined for alphas in 0..255 (index layer * 256 + combined).
struct BlendWeights {
  uint16_t k[65536];
  BlendWeights() {
    for (int32_t la = 0; la < 256; ++la)
      for (int32_t c = 0; c < 256; ++c) k[la * 256 + c] = uint16_t(c == 0 ? 0 : la * 255 / c);
  }
};
const BlendWeights& blendWeights() {
  static const auto* table = new BlendWeights;
  return *table;
}

// Stores the alphas blend function 0 reads and, for it, k = layer alpha *
// 255 / combined alpha (0 when the combined alpha is 0).
template <int F>
inline void setAlphas(BlendState& s, int32_t combined, int32_t layerAlpha) {
  s.combined = combined;
  s.layerAlpha = layerAlpha;
  if constexpr (F == 0) {
    if (uint32_t(combined) < 256 && uint32_t(layerAlpha) < 256)
      s.k = s.weights[layerAlpha * 256 + combined];
    else
      s.k = combined == 0 ? 0 : int32_t(int64_t(layerAlpha) * 255 / combined);
  }
}

template <int F>
inline int32_t blend(int32_t A, int32_t B, int c, const BlendState& s) {
  if constexpr (F == 0) {
    // k * B * 255 / 65025 is k * B / 255 exactly (65025 = 255 * 255).
    // The layer alpha is a byte, so |k| <= 65025 and the products fit 32 bits.
    return (255 - s.k) * A / 255 + s.k * B / 255;
  } else if constexpr (F == 1) {
    return (A * B) >> 8;
  } else if constexpr (F == 2) {
    return 255 - (((255 - B) * (255 - A)) >> 8);
  } else if constexpr (F == 3) {
    return A < 128 ? (B * A) >> 7 : 255 - (((255 - B) * (255 - A)) >> 7);
  } else if constexpr (F == 4) {
    return B == 255 ? 255 : (A * 256) / (255 - B);
  } else if constexpr (F == 5) {
    return A + B;
  } else if constexpr (F == 6) {
    return A - B;
  } else if constexpr (F == 7) {
    return A & B;
  } else if constexpr (F == 8) {
    return A | B;
  } else if constexpr (F == 9) {
    return A ^ B;
  } else if constexpr (F == 10) {
    return B == 0 ? A : A % B;
  } else if constexpr (F == 11) {
    return std::min(A, B);
  } else if constexpr (F == 12) {
    return std::max(A, B);
  } else if constexpr (F == 13) {
    return std::abs(A - B);
  } else {
    return int32_t(channel(A > B ? s.select1 : s.select2, c));
  }
}

// ---------------------------------------------------------------------------
// [composite]  P = base pixel (alpha al), L = layer pixel (alpha la)

inline int32_t clampIf(const BlendState& s, int32_t v) { return s.clamp ? clampToByte(v) : v; }
inline uint32_t byteAt(int32_t v, int c) { return (uint32_t(v) & 255u) << (8 * c); }

template <int F, int C>
inline uint32_t compositePixel(uint32_t P, uint32_t L, BlendState& s) {
  const int32_t al = int32_t(channel(P, 3)), la = int32_t(channel(L, 3));
  uint32_t out = 0;
  if constexpr (C == 0 || C == 4) {
    setAlphas<F>(s, C == 0 ? 255 - (((255 - la) * (255 - al)) >> 8) : al, la);
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
      const int32_t p = int32_t(channel(P, c));
      const int32_t f = blend<F>(p, int32_t(channel(L, c)), c, s);
      out |= byteAt(clampIf(s, ((la * f) >> 8) + (((255 - la) * p) >> 8)), c);
    }
    out |= byteAt(C == 0 ? 255 - (((255 - la) * (255 - al)) >> 8) : al, 3);
  } else if constexpr (C == 1) {
    // Blend 0 reads the alphas of the screen-over rule here as well, rather
    // than whatever an earlier pixel left behind.
    setAlphas<F>(s, 255 - (((255 - la) * (255 - al)) >> 8), la);
    out = (P & 0x00FFFFFFu) | byteAt(clampIf(s, blend<F>(al, la, 3, s)), 3);
  } else if constexpr (C == 2) {
    setAlphas<F>(s, 255 - (((255 - la) * (255 - al)) >> 8), la);
    const int32_t alpha = clampIf(s, blend<F>(al, la, 3, s));
    setAlphas<F>(s, alpha, la);
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
      out |= byteAt(clampIf(s, blend<F>(int32_t(channel(P, c)), int32_t(channel(L, c)), c, s)), c);
    out |= byteAt(alpha, 3);
  } else if constexpr (C == 3 || C == 5) {
    const int32_t alpha = C == 3 ? (al * la) >> 8 : la;
    setAlphas<F>(s, alpha, la);
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c)
      out |= byteAt(clampIf(s, blend<F>(int32_t(channel(P, c)), int32_t(channel(L, c)), c, s)), c);
    out |= byteAt(alpha, 3);
  } else {
    // The layer's red channel masks the base.
    out = (P & 0x00FFFFFFu) | byteAt(clampIf(s, al * int32_t(channel(L, 0)) / 255), 3);
  }
  return out;
}

struct Overlap {
  uint32_t* dst;         // first destination pixel
  const uint32_t* base;  // first base pixel (dst itself, or input 0's pixels)
  const uint32_t* src;   // first layer pixel
  int32_t width, height;
  size_t dstStride, baseStride, srcStride;
};

template <int F, int C>
void compositeRows(const Overlap& o, const BlendState& initial) {
  // Rows of one layer are independent; each band keeps its own state.
  forEachBand(o.height, size_t(o.width) * 8, [&](int32_t y0, int32_t y1) {
    BlendState s = initial;
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* d = o.dst + size_t(y) * o.dstStride;
      const uint32_t* b = o.base + size_t(y) * o.baseStride;
      const uint32_t* l = o.src + size_t(y) * o.srcStride;
      for (int32_t x = 0; x < o.width; ++x) d[x] = compositePixel<F, C>(b[x], l[x], s);
    }
  });
}

// Blend 0 under compositing 0. There the combined alpha is at least the
// layer alpha, so k <= 255, every product stays below 2^16 and the result
// below 255 (the clamp changes nothing):
//   f = (255 - k) A / 255 + k B / 255,  c = (la f) >> 8 + ((255 - la) A) >> 8.
// The vector paths work in 16-bit lanes, where div255 is exact.

// Two pixels per SSE2 step, the alphas and k per pixel in scalar code.
int32_t blend0Composite0Sse2(uint32_t* d, const uint32_t* b, const uint32_t* l, int32_t n, const BlendState& s) {
  const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  int32_t x = 0;
  for (; x + 2 <= n; x += 2) {
    uint32_t la[2], outA[2], k[2];
    for (int i = 0; i < 2; ++i) {
      const uint32_t al = b[x + i] >> 24;
      la[i] = l[x + i] >> 24;
      outA[i] = 255 - (((255 - la[i]) * (255 - al)) >> 8);
      k[i] = s.weights[la[i] * 256 + outA[i]];
    }
    auto lanes = [](uint32_t v0, uint32_t v1) {
      return _mm_set_epi16(0, int16_t(v1), int16_t(v1), int16_t(v1), 0, int16_t(v0), int16_t(v0), int16_t(v0));
    };
    const __m128i vk = lanes(k[0], k[1]), vla = lanes(la[0], la[1]);
    const __m128i A = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + x)), zero);
    const __m128i B = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(l + x)), zero);
    const __m128i f =
        _mm_add_epi16(div255(_mm_mullo_epi16(_mm_sub_epi16(k255, vk), A)), div255(_mm_mullo_epi16(vk, B)));
    const __m128i c = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(vla, f), 8),
                                    _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, vla), A), 8));
    const __m128i packed = _mm_and_si128(_mm_packus_epi16(c, c), rgb);
    d[x] = uint32_t(_mm_cvtsi128_si32(packed)) | outA[0] << 24;
    d[x + 1] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4))) | outA[1] << 24;
  }
  return x;
}

PELMAR_AVX2 inline __m256i blend0Channels(__m256i A, __m256i B, __m256i k, __m256i la) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i f = _mm256_add_epi16(div255x16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, k), A)),
                                     div255x16(_mm256_mullo_epi16(k, B)));
  return _mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(la, f), 8),
                          _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, la), A), 8));
}

// Eight pixels per AVX2 step, the alphas in vector lanes as well. k is the
// integer quotient la * 255 / outA, taken from the float quotient: both
// operands are exact in float, outA >= 1, and when the quotient is not an
// integer its distance to the next one (at least 1/255) exceeds the float
// rounding error (at most 65025 * 2^-24 < 1/258), so truncation gives the
// integer quotient (also checked for all 65536 alpha pairs).
PELMAR_AVX2 int32_t blend0Composite0Avx2(uint32_t* d, const uint32_t* b, const uint32_t* l, int32_t n) {
  const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi32(255);
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    const __m256i L = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + x));
    const __m256i al = _mm256_srli_epi32(P, 24), la = _mm256_srli_epi32(L, 24);
    // Products of bytes fit the low 16-bit half of each 32-bit lane.
    const __m256i outA = _mm256_sub_epi32(
        k255, _mm256_srli_epi32(_mm256_mullo_epi16(_mm256_sub_epi32(k255, la), _mm256_sub_epi32(k255, al)), 8));
    const __m256i k =
        _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(_mm256_mullo_epi16(la, k255)), _mm256_cvtepi32_ps(outA)));
    __m256i kLo, kHi, laLo, laHi;
    spreadToChannels(k, kLo, kHi);
    spreadToChannels(la, laLo, laHi);
    const __m256i lo = blend0Channels(_mm256_unpacklo_epi8(P, zero), _mm256_unpacklo_epi8(L, zero), kLo, laLo);
    const __m256i hi = blend0Channels(_mm256_unpackhi_epi8(P, zero), _mm256_unpackhi_epi8(L, zero), kHi, laHi);
    const __m256i out =
        _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(lo, hi), rgb), _mm256_slli_epi32(outA, 24));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), out);
  }
  return x;
}

// Rows of one layer: a vector loop takes the leading pixels of each row
// (avx2 or sse2, returning how many it did), the pixel rule the rest.
template <int F, int C, class Avx2, class Sse2>
void vectorRows(const Overlap& o, const BlendState& initial, size_t costPerPixel, Avx2 avx2, Sse2 sse2) {
  forEachBand(o.height, size_t(o.width) * costPerPixel, [&](int32_t y0, int32_t y1) {
    BlendState s = initial;
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* d = o.dst + size_t(y) * o.dstStride;
      const uint32_t* b = o.base + size_t(y) * o.baseStride;
      const uint32_t* l = o.src + size_t(y) * o.srcStride;
      int32_t x = 0;
      if (avx2Loops())
        x = avx2(d, b, l, o.width);
      else if (vectorLoops())
        x = sse2(d, b, l, o.width, s);
      for (; x < o.width; ++x) d[x] = compositePixel<F, C>(b[x], l[x], s);
    }
  });
}

template <>
void compositeRows<0, 0>(const Overlap& o, const BlendState& initial) {
  vectorRows<0, 0>(o, initial, 8, blend0Composite0Avx2, blend0Composite0Sse2);
}

// Blend 1 (multiply) under compositing 2: every channel, alpha included,
// becomes (P.c L.c) >> 8, at most 254, so the clamp changes nothing and the
// alphas handed to the blend are not read.
int32_t multiplyComposite2Sse2(uint32_t* d, const uint32_t* b, const uint32_t* l, int32_t n) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 4 <= n; x += 4) {
    const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i L = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + x));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(P, zero), _mm_unpacklo_epi8(L, zero)), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(P, zero), _mm_unpackhi_epi8(L, zero)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_packus_epi16(lo, hi));
  }
  return x;
}

PELMAR_AVX2 int32_t multiplyComposite2Avx2(uint32_t* d, const uint32_t* b, const uint32_t* l, int32_t n) {
  const __m256i zero = _mm256_setzero_si256();
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x));
    const __m256i L = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(l + x));
    const __m256i lo =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(P, zero), _mm256_unpacklo_epi8(L, zero)), 8);
    const __m256i hi =
        _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(P, zero), _mm256_unpackhi_epi8(L, zero)), 8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_packus_epi16(lo, hi));
  }
  return x;
}

template <>
void compositeRows<1, 2>(const Overlap& o, const BlendState& initial) {
  vectorRows<1, 2>(o, initial, 4, multiplyComposite2Avx2,
                   [](uint32_t* d, const uint32_t* b, const uint32_t* l, int32_t n, BlendState&) {
                     return multiplyComposite2Sse2(d, b, l, n);
                   });
}

using RowsFn = void (*)(const Overlap&, const BlendState&);

template <size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> makeTable(std::index_sequence<I...>) {
  return {&compositeRows<int(I / kMergeCompositeCount), int(I % kMergeCompositeCount)>...};
}
constexpr auto kRows = makeTable(std::make_index_sequence<kMergeBlendCount * kMergeCompositeCount>{});
static_assert(kRows.size() == size_t(kMergeBlendCount * kMergeCompositeCount));

}  // namespace

// ---------------------------------------------------------------------------
// [placement]

MergePlacement placeLayer(int32_t bw, int32_t bh, int32_t lw, int32_t lh, int32_t dx, int32_t dy) {
  auto axis = [](int32_t b, int32_t l, int32_t d, int32_t& basePos, int32_t& layerPos, int32_t& size) {
    const int64_t p = std::clamp<int64_t>(int64_t((b - l) / 2) + d, -int64_t(l), int64_t(b) - 1);
    if (p < 0) {
      basePos = 0;
      layerPos = int32_t(-p);
      size = int32_t(std::min<int64_t>(p + l, b));
    } else {
      basePos = int32_t(p);
      layerPos = 0;
      size = int32_t(b - l < p ? b - p : l);
    }
    size = std::max(size, 0);
  };
  MergePlacement m;
  axis(bw, lw, dx, m.baseX, m.layerX, m.width);
  axis(bh, lh, dy, m.baseY, m.layerY, m.height);
  return m;
}

// ---------------------------------------------------------------------------
// [update]

void Merge::update() {
  if (!bitmapInput(0)) {
    baseUpdate();
    return;
  }
  const int32_t blendParam = getInt(kBlend), compositeParam = getInt(kComposite);
  BlendState state;
  state.weights = blendWeights().k;
  state.clamp = getInt(kClamp) != 0;
  state.select1 = getColor(kSelect1);
  state.select2 = getColor(kSelect2);
  int32_t offset[2];
  getVec2(kOffset, offset);
  PixelBuffer* base = pullInput(0);
  adaptSize();
  if (inputs.size() == 1) {
    buffer_.copyFrom(*base);
    markClean();
    return;
  }
  if (blendParam >= 0 && blendParam < kMergeBlendCount) blend_ = blendParam;
  if (compositeParam >= 0 && compositeParam < kMergeCompositeCount) composite_ = compositeParam;
  const RowsFn rows = kRows[size_t(blend_ * kMergeCompositeCount + composite_)];
  struct Layer {
    const PixelBuffer* pixels;
    MergePlacement place;
  };
  std::vector<Layer> layers;
  for (size_t i = 1; i < inputs.size(); ++i) {
    const PixelBuffer* layer = pullInput(i);
    if (!layer) continue;  // not a bitmap: nothing to lay over
    const MergePlacement m = placeLayer(base->width, base->height, layer->width, layer->height, offset[0], offset[1]);
    if (m.width > 0 && m.height > 0) layers.push_back({layer, m});
  }
  // The first layer reads its base pixels from input 0 and writes the
  // output, so input 0 is copied only where that layer does not cover it;
  // later layers go over the output in place.
  const bool sameSize = buffer_.width == base->width && buffer_.height == base->height;
  if (layers.empty() || !sameSize) {
    buffer_.copyFrom(*base);
  } else {
    const MergePlacement& m = layers.front().place;
    const size_t w = size_t(base->width);
    for (int32_t y = 0; y < base->height; ++y) {
      const uint32_t* from = base->row(y);
      uint32_t* to = buffer_.row(y);
      if (y < m.baseY || y >= m.baseY + m.height) {
        std::memcpy(to, from, w * 4);
      } else {
        std::memcpy(to, from, size_t(m.baseX) * 4);
        const size_t right = size_t(m.baseX) + size_t(m.width);
        std::memcpy(to + right, from + right, (w - right) * 4);
      }
    }
  }
  for (size_t i = 0; i < layers.size(); ++i) {
    const PixelBuffer* layer = layers[i].pixels;
    const MergePlacement& m = layers[i].place;
    const size_t start = size_t(m.baseY) * size_t(buffer_.width) + size_t(m.baseX);
    Overlap o;
    o.dst = buffer_.pixels + start;
    o.base = i == 0 && sameSize ? base->pixels + start : o.dst;
    o.src = layer->pixels + size_t(m.layerY) * size_t(layer->width) + size_t(m.layerX);
    o.width = m.width;
    o.height = m.height;
    o.dstStride = size_t(buffer_.width);
    o.baseStride = size_t(buffer_.width);
    o.srcStride = size_t(layer->width);
    rows(o, state);
  }
  markClean();
}

}  // namespace pelmar
