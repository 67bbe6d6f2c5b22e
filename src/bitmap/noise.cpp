// Fast value-noise sampling with the same bytes as the literal formulas.
//
// The interpolated value at column i of an octave is
//   (1 - fy) * line(iy)[i] + fy * line(iy + 1)[i],
//   line(L)[i] = fx_i * n(ix_i + 1, L) + (1 - fx_i) * n(ix_i, L),
// and ix_i, fx_i depend only on the column. So the column terms are computed
// once per update, each lattice line once per octave and lattice row (rows
// that share a lattice row share it), and the per-pixel work is the final
// blend and the octave sum, done four columns at a time (with AVX2: eight
// columns, each variant's octave sum kept in a register). Every float
// operation is the one of the formulas, in the same order, so the results are
// identical to noiseSamplesReference.
#include <cstring>
#include <vector>

#include "base/convert.h"
#include "base/math.h"
#include "bitmap/noise.h"
#include "bitmap/parallel.h"
#include "bitmap/simd.h"

namespace pelmar {
namespace {

typedef float f32x4 __attribute__((vector_size(16)));

inline f32x4 load4(const float* p) {
  f32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, f32x4 v) { std::memcpy(p, &v, sizeof v); }

// Integer lattice cell and fraction of a coordinate, as the formulas take them.
inline void cellOf(float t, int32_t& cell, float& frac) {
  cell = truncToInt32(t) - (t < 0.0f ? 1 : 0);
  frac = t - float(cell);
}

// Column terms of one octave and one x variant (x or x - 1).
struct ColumnTerms {
  std::vector<int32_t> cell;  // ix per column
  std::vector<float> frac;    // fx per column
  int32_t lo = 0, hi = 0;     // smallest ix, largest ix + 1
};

// One lattice line per (octave, x variant, y variant), kept while the rows
// that follow use the same lattice row.
struct LineCache {
  int32_t row[2] = {INT32_MIN, INT32_MIN};  // lattice rows held in slots 0 and 1
  std::vector<float> values[2];
};

class Evaluator {
 public:
  Evaluator(const NoiseSettings& s, int32_t width, int32_t height)
      : s_(s), w_(width), h_(height), variantsX_(s.seamless ? 2 : 1) {
    // Frequencies and amplitudes, accumulated as the octave loop does.
    float f = 1.0f, a = noiseFirstAmplitude(s);
    for (int32_t k = 0; k < s.octaves; ++k) {
      freq_.push_back(f);
      amp_.push_back(a);
      f *= 2.0f;
      a *= s.persistence;
    }
    columns_.resize(size_t(s.octaves) * variantsX_);
    xs_.resize(size_t(w_));
    for (int32_t i = 0; i < w_; ++i) xs_[size_t(i)] = float(i) / float(w_);
    for (int32_t k = 0; k < s.octaves; ++k)
      for (int v = 0; v < variantsX_; ++v) {
        ColumnTerms& c = columns_[size_t(k) * variantsX_ + v];
        c.cell.resize(size_t(w_));
        c.frac.resize(size_t(w_));
        c.lo = INT32_MAX;
        c.hi = INT32_MIN;
        for (int32_t i = 0; i < w_; ++i) {
          const float x = v ? xs_[size_t(i)] - 1.0f : xs_[size_t(i)];
          cellOf(freq_[size_t(k)] * x, c.cell[size_t(i)], c.frac[size_t(i)]);
          c.lo = std::min(c.lo, c.cell[size_t(i)]);
          c.hi = std::max(c.hi, c.cell[size_t(i)] + 1);
        }
      }
  }

  // Rows y0..y1-1 into out (the whole image's sample array).
  void rows(int32_t y0, int32_t y1, float* out) const {
    const int variantsY = variantsX_;
    const size_t combos = size_t(variantsX_) * size_t(variantsY);
    std::vector<LineCache> caches(size_t(s_.octaves) * combos);
    std::vector<float> hashes;
    std::vector<float> sums(combos * size_t(w_) + 4);
    std::vector<OctaveLines> lines(avx2Loops() ? combos * size_t(s_.octaves) : 0);
    for (int32_t j = y0; j < y1; ++j) {
      const float y = float(j) / float(h_);
      if (avx2Loops()) {
        rowAVX2(y, caches, hashes, lines.data(), out + size_t(j) * size_t(w_));
        continue;
      }
      for (int vy = 0; vy < variantsY; ++vy)
        for (int vx = 0; vx < variantsX_; ++vx) {
          float* sum = &sums[size_t(vy * variantsX_ + vx) * size_t(w_)];
          std::fill_n(sum, size_t(w_), 0.0f);
          for (int32_t k = 0; k < s_.octaves; ++k) {
            const OctaveLines l = octaveLines(y, vx, vy, k, caches, hashes);
            accumulate(sum, l.top, l.bottom, l.fy, l.amplitude);
          }
        }
      float* dst = out + size_t(j) * size_t(w_);
      if (!s_.seamless) {
        for (int32_t i = 0; i < w_; ++i) dst[i] = sums[size_t(i)] + 0.5f;
        continue;
      }
      const float* s00 = &sums[0];
      const float* s10 = &sums[size_t(w_)];
      const float* s01 = &sums[2 * size_t(w_)];
      const float* s11 = &sums[3 * size_t(w_)];
      for (int32_t i = 0; i < w_; ++i) {
        const float x = xs_[size_t(i)];
        dst[i] = (1.0f - x) * (1.0f - y) * (s00[i] + 0.5f) + x * (1.0f - y) * (s10[i] + 0.5f) +
                 (1.0f - x) * y * (s01[i] + 0.5f) + x * y * (s11[i] + 0.5f);
      }
    }
  }

 private:
  // The two lattice lines of one octave and variant for the current row,
  // with the row's blend weights.
  struct OctaveLines {
    const float* top;
    const float* bottom;
    float gy, fy, amplitude;
  };

  // The lattice lines of octave k for variant (vx, vy) at row y (the y
  // variant 1 is one period up), filled into their cache when missing.
  OctaveLines octaveLines(float y, int vx, int vy, int32_t k, std::vector<LineCache>& caches,
                          std::vector<float>& hashes) const {
    int32_t iy;
    float fy;
    cellOf(freq_[size_t(k)] * (vy ? y - 1.0f : y), iy, fy);
    const ColumnTerms& col = columns_[size_t(k) * variantsX_ + vx];
    LineCache& cache = caches[(size_t(k) * variantsX_ + vy) * variantsX_ + vx];
    OctaveLines l;
    l.top = line(cache, col, iy, iy + 1, hashes);
    l.bottom = line(cache, col, iy + 1, iy, hashes);
    l.gy = 1.0f - fy;
    l.fy = fy;
    l.amplitude = amp_[size_t(k)];
    return l;
  }

  // Row j (at y) into dst: the lines of every variant and octave first, then
  // the octave sums and the seamless blend column by column, eight columns a
  // step with every sum in a register (AVX2), the rest one at a time. The
  // float operations and their order are those of the row-wide loops above.
  void rowAVX2(float y, std::vector<LineCache>& caches, std::vector<float>& hashes, OctaveLines* lines,
               float* dst) const {
    const int combos = variantsX_ * variantsX_;
    for (int vy = 0; vy < variantsX_; ++vy)
      for (int vx = 0; vx < variantsX_; ++vx)
        for (int32_t k = 0; k < s_.octaves; ++k)
          lines[size_t(vy * variantsX_ + vx) * size_t(s_.octaves) + size_t(k)] =
              octaveLines(y, vx, vy, k, caches, hashes);
    int32_t i = combos == 1 ? octaveColumnsAVX2<1>(lines, s_.octaves, xs_.data(), y, w_, dst)
                            : octaveColumnsAVX2<4>(lines, s_.octaves, xs_.data(), y, w_, dst);
    for (; i < w_; ++i) {
      float sum[4];
      for (int c = 0; c < combos; ++c) {
        const OctaveLines* l = lines + size_t(c) * size_t(s_.octaves);
        sum[c] = 0.0f;
        for (int32_t k = 0; k < s_.octaves; ++k)
          sum[c] += (l[k].gy * l[k].top[i] + l[k].fy * l[k].bottom[i]) * l[k].amplitude;
      }
      if (combos == 1) {
        dst[i] = sum[0] + 0.5f;
      } else {
        const float x = xs_[size_t(i)];
        dst[i] = (1.0f - x) * (1.0f - y) * (sum[0] + 0.5f) + x * (1.0f - y) * (sum[1] + 0.5f) +
                 (1.0f - x) * y * (sum[2] + 0.5f) + x * y * (sum[3] + 0.5f);
      }
    }
  }

  // Columns 0 .. w - w % 8 of rowAVX2 for 1 or 4 variants; returns how many
  // it wrote. The variants' sums are independent chains, advanced side by
  // side octave by octave.
  template <int Combos>
  PELMAR_AVX2 static int32_t octaveColumnsAVX2(const OctaveLines* lines, int32_t octaves, const float* xs, float y,
                                               int32_t w, float* dst) {
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f), vy = _mm256_set1_ps(y);
    int32_t i = 0;
    for (; i + 8 <= w; i += 8) {
      __m256 sum[Combos];
#pragma GCC unroll 4
      for (int c = 0; c < Combos; ++c) sum[c] = _mm256_setzero_ps();
      for (int32_t k = 0; k < octaves; ++k) {
#pragma GCC unroll 4
        for (int c = 0; c < Combos; ++c) {
          const OctaveLines& l = lines[size_t(c) * size_t(octaves) + size_t(k)];
          const __m256 blend = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(l.gy), _mm256_loadu_ps(l.top + i)),
                                             _mm256_mul_ps(_mm256_set1_ps(l.fy), _mm256_loadu_ps(l.bottom + i)));
          sum[c] = _mm256_add_ps(sum[c], _mm256_mul_ps(blend, _mm256_set1_ps(l.amplitude)));
        }
      }
      if (Combos == 1) {
        _mm256_storeu_ps(dst + i, _mm256_add_ps(sum[0], half));
        continue;
      }
      const __m256 x = _mm256_loadu_ps(xs + i);
      const __m256 gx = _mm256_sub_ps(one, x), gy = _mm256_sub_ps(one, vy);
      const __m256 s00 = _mm256_add_ps(sum[0], half), s10 = _mm256_add_ps(sum[Combos > 1 ? 1 : 0], half);
      const __m256 s01 = _mm256_add_ps(sum[Combos > 2 ? 2 : 0], half),
                   s11 = _mm256_add_ps(sum[Combos > 3 ? 3 : 0], half);
      __m256 v = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(gx, gy), s00), _mm256_mul_ps(_mm256_mul_ps(x, gy), s10));
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(gx, vy), s01));
      v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_mul_ps(x, vy), s11));
      _mm256_storeu_ps(dst + i, v);
    }
    return i;
  }

  // The lattice line at lattice row L, from the cache or computed into the
  // slot that does not hold row `keep` (the other line of the pair in use).
  const float* line(LineCache& cache, const ColumnTerms& col, int32_t L, int32_t keep,
                    std::vector<float>& hashes) const {
    for (int s = 0; s < 2; ++s)
      if (cache.row[s] == L) return cache.values[s].data();
    const int slot = cache.row[0] == keep ? 1 : 0;
    cache.row[slot] = L;
    std::vector<float>& v = cache.values[slot];
    v.resize(size_t(w_));
    const int64_t span = int64_t(col.hi) - col.lo + 1;
    if (span > 2 * int64_t(w_)) {
      // High octaves: the columns hit few of the lattice points in range.
      for (int32_t i = 0; i < w_; ++i) {
        const float fx = col.frac[size_t(i)];
        const int32_t ix = col.cell[size_t(i)];
        v[size_t(i)] = fx * hashNoise2(s_.seed, ix + 1, L) + (1.0f - fx) * hashNoise2(s_.seed, ix, L);
      }
      return v.data();
    }
    hashes.resize(size_t(span));
    for (int32_t ix = col.lo; ix <= col.hi; ++ix) hashes[size_t(ix - col.lo)] = hashNoise2(s_.seed, ix, L);
    for (int32_t i = 0; i < w_; ++i) {
      const float fx = col.frac[size_t(i)];
      const float* hv = &hashes[size_t(col.cell[size_t(i)] - col.lo)];
      v[size_t(i)] = fx * hv[1] + (1.0f - fx) * hv[0];
    }
    return v.data();
  }

  // sum[i] += ((1 - fy) * top[i] + fy * bottom[i]) * amplitude
  void accumulate(float* sum, const float* top, const float* bottom, float fy, float amplitude) const {
    const float gy = 1.0f - fy;
    int32_t i = 0;
    const f32x4 vgy = {gy, gy, gy, gy}, vfy = {fy, fy, fy, fy};
    const f32x4 va = {amplitude, amplitude, amplitude, amplitude};
    for (; i + 4 <= w_; i += 4) store4(sum + i, load4(sum + i) + (vgy * load4(top + i) + vfy * load4(bottom + i)) * va);
    for (; i < w_; ++i) sum[i] += (gy * top[i] + fy * bottom[i]) * amplitude;
  }

  const NoiseSettings& s_;
  int32_t w_, h_;
  int variantsX_;
  std::vector<float> freq_, amp_, xs_;
  std::vector<ColumnTerms> columns_;
};

}  // namespace

void noiseSamples(const NoiseSettings& s, int32_t width, int32_t height, float* out) {
  if (width <= 0 || height <= 0) return;
  const Evaluator eval(s, width, height);
  const size_t perRow = size_t(width) * size_t(s.octaves + 1) * (s.seamless ? 4 : 1);
  forEachBand(height, perRow, [&](int32_t y0, int32_t y1) { eval.rows(y0, y1, out); });
}

}  // namespace pelmar
