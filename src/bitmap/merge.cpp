// Merge.
//
//   [blend]      the 15 blend functions f(A, B) of base and layer channel
//   [composite]  the 7 compositing functions and the alphas they hand to
//                blend function 0
//   [placement]  centring, offset, clamping and clipping of a layer
//   [update]     copy of the base, then each layer over the result
//
// Every (blend, compositing) pair is its own instantiation of the row loop,
// chosen once per layer through a table, so the per-pixel code is inlined.
#include "bitmap/merge.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {
namespace {

// Per-pixel state of the blend: the alphas blend function 0 reads, the
// select colours of function 14 and the clamp flag.
struct BlendState {
  int32_t combined = 0;
  int32_t layerAlpha = 0;
  int32_t k = 0;  // blend 0's layer weight, from the two alphas above (|k| <= 65025)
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
  uint32_t* dst;        // first destination pixel (also the base)
  const uint32_t* src;  // first layer pixel
  int32_t width, height;
  size_t dstStride, srcStride;
};

template <int F, int C>
void compositeRows(const Overlap& o, const BlendState& initial) {
  // Rows of one layer are independent; each band keeps its own state.
  forEachBand(o.height, size_t(o.width) * 8, [&](int32_t y0, int32_t y1) {
    BlendState s = initial;
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* d = o.dst + size_t(y) * o.dstStride;
      const uint32_t* l = o.src + size_t(y) * o.srcStride;
      for (int32_t x = 0; x < o.width; ++x) d[x] = compositePixel<F, C>(d[x], l[x], s);
    }
  });
}

// Blend 0 under compositing 0, two pixels per vector in 16-bit lanes. There
// the combined alpha is at least the layer alpha, so k <= 255, every product
// stays below 2^16 and the result below 255 (the clamp changes nothing):
//   f = (255 - k) A / 255 + k B / 255,  c = (la f) >> 8 + ((255 - la) A) >> 8.
template <>
void compositeRows<0, 0>(const Overlap& o, const BlendState& initial) {
  forEachBand(o.height, size_t(o.width) * 8, [&](int32_t y0, int32_t y1) {
    BlendState s = initial;
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* d = o.dst + size_t(y) * o.dstStride;
      const uint32_t* l = o.src + size_t(y) * o.srcStride;
      int32_t x = 0;
      for (; vectorLoops() && x + 2 <= o.width; x += 2) {
        uint32_t la[2], outA[2], k[2];
        for (int i = 0; i < 2; ++i) {
          const uint32_t al = d[x + i] >> 24;
          la[i] = l[x + i] >> 24;
          outA[i] = 255 - (((255 - la[i]) * (255 - al)) >> 8);
          k[i] = s.weights[la[i] * 256 + outA[i]];
        }
        auto lanes = [](uint32_t v0, uint32_t v1) {
          return _mm_set_epi16(0, int16_t(v1), int16_t(v1), int16_t(v1), 0, int16_t(v0), int16_t(v0), int16_t(v0));
        };
        const __m128i vk = lanes(k[0], k[1]), vla = lanes(la[0], la[1]);
        const __m128i A = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + x)), zero);
        const __m128i B = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(l + x)), zero);
        const __m128i f = _mm_add_epi16(div255(_mm_mullo_epi16(_mm_sub_epi16(k255, vk), A)),
                                        div255(_mm_mullo_epi16(vk, B)));
        const __m128i c = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(vla, f), 8),
                                        _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, vla), A), 8));
        const __m128i packed = _mm_and_si128(_mm_packus_epi16(c, c), rgb);
        d[x] = uint32_t(_mm_cvtsi128_si32(packed)) | outA[0] << 24;
        d[x + 1] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(packed, 4))) | outA[1] << 24;
      }
      for (; x < o.width; ++x) d[x] = compositePixel<0, 0>(d[x], l[x], s);
    }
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
  const int32_t blendParam = getInt(0), compositeParam = getInt(1);
  BlendState state;
  state.weights = blendWeights().k;
  state.clamp = getInt(2) != 0;
  state.select1 = getColor(3);
  state.select2 = getColor(4);
  int32_t offset[2];
  getVec2(5, offset);
  PixelBuffer* base = pullInput(0);
  adaptSize();
  buffer_.copyFrom(*base);
  if (inputs.size() == 1) {
    markClean();
    return;
  }
  if (blendParam >= 0 && blendParam < kMergeBlendCount) blend_ = blendParam;
  if (compositeParam >= 0 && compositeParam < kMergeCompositeCount) composite_ = compositeParam;
  const RowsFn rows = kRows[size_t(blend_ * kMergeCompositeCount + composite_)];
  for (size_t i = 1; i < inputs.size(); ++i) {
    const PixelBuffer* layer = pullInput(i);
    if (!layer) continue;  // not a bitmap: nothing to lay over
    const MergePlacement m =
        placeLayer(buffer_.width, buffer_.height, layer->width, layer->height, offset[0], offset[1]);
    if (m.width <= 0 || m.height <= 0) continue;
    Overlap o;
    o.dst = buffer_.pixels + size_t(m.baseY) * size_t(buffer_.width) + size_t(m.baseX);
    o.src = layer->pixels + size_t(m.layerY) * size_t(layer->width) + size_t(m.layerX);
    o.width = m.width;
    o.height = m.height;
    o.dstStride = size_t(buffer_.width);
    o.srcStride = size_t(layer->width);
    rows(o, state);
  }
  markClean();
}

}  // namespace pelmar
