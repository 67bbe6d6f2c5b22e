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

namespace pelmar {

// ---------------------------------------------------------------------------
// [Blur]

void Blur::update() {
  const int32_t type = getInt(0), direction = getInt(1), wrap = getInt(2);
  const int32_t radius = std::clamp(getInt(3), 0, kMaxBlurRadius);
  const int32_t intensity = getInt(4);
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
    case 0:
      blurPass(*src, buffer_, s);
      break;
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
  const uint32_t inLow = getColor(0), inHigh = getColor(1), gamma = getColor(2);
  const uint32_t outLow = getColor(3), outHigh = getColor(4);
  const uint8_t codes[4] = {uint8_t(gamma), uint8_t(gamma >> 8), uint8_t(gamma >> 16), uint8_t(gamma >> 24)};
  const GammaTable table(codes);
  // Each channel's output depends on its input byte only: one table each.
  uint32_t lut[4][256];
  for (int c = 0; c < 4; ++c) {
    const int32_t a = int32_t(channel(inLow, c)), b = int32_t(channel(inHigh, c));
    const int32_t lo = int32_t(channel(outLow, c)), hi = int32_t(channel(outHigh, c));
    const int32_t range = a == b ? 1 : b - a;
    for (int32_t v = 0; v < 256; ++v) {
      const int32_t t = clampToByte((v - a) * 256 / range);
      lut[c][v] = uint32_t(clampToByte(lo + (hi - lo) * table.entry[c][t] / 256)) << (8 * c);
    }
  }
  const size_t n = buffer_.count();
  const uint32_t* in = src->pixels;
  uint32_t* out = buffer_.pixels;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = in[i];
    out[i] = lut[0][p & 255] | lut[1][(p >> 8) & 255] | lut[2][(p >> 16) & 255] | lut[3][p >> 24];
  }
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
  const float strength = float(getInt(0));
  const int32_t mode = getInt(1);
  const int32_t w = buffer_.width, h = buffer_.height;
  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const uint32_t* up = src->row(wrapCoord(y - 1, h));
      const uint32_t* mid = src->row(y);
      const uint32_t* down = src->row(wrapCoord(y + 1, h));
      uint32_t* out = buffer_.row(y);
      for (int32_t x = 0; x < w; ++x) {
        const int32_t xl = x == 0 ? wrapCoord(-1, w) : x - 1;
        const int32_t xr = x + 1 == w ? wrapCoord(w, w) : x + 1;
        const float dx = float(int32_t(mid[xl] & 255) - int32_t(mid[xr] & 255));
        const float dy = float(int32_t(up[x] & 255) - int32_t(down[x] & 255));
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
        out[x] = packRGBA(g, g, g, 255);
      }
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
  const size_t n = buffer_.count();
  const uint32_t* in = src->pixels;
  uint32_t* out = buffer_.pixels;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t p = in[i];
    const float* wt = weight[p & 255];
    const float S = float((p >> 8) & 255) / 255.0f;
    const float L = float((p >> 16) & 255) / 255.0f;
    uint32_t q = p & 0xFF000000u;
    for (int c = 0; c < 3; ++c) {
      const float col = wt[c] * 2.0f * S + (1.0f - S);
      const float v = L < 0.5f ? col * L : col * (1.0f - L) + 2.0f * L - 1.0f;
      q |= (uint32_t(truncToInt32(v * 255.0f)) & 255u) << (8 * c);
    }
    out[i] = q;
  }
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
  const float strength = getFloat(0);
  const int32_t w = buffer_.width, h = buffer_.height;
  // Strength 0 makes the bumps infinitely flat: every normal points straight
  // out, the limit of z = 256 / strength growing without bound.
  const bool flat = strength == 0.0f;
  const float z = flat ? 1.0f : 256.0f / strength;
  // The wrap is modulo size - 1 (the last column and row repeat the first);
  // a size of 1 has only index 0.
  const int32_t mw = std::max(w - 1, 1), mh = std::max(h - 1, 1);
  forEachBand(h, size_t(w) * 4, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      const uint32_t* row = src->row(y % mh);
      const uint32_t* below = src->row((y + 1) % mh);
      const uint32_t* own = src->row(y);
      uint32_t* out = buffer_.row(y);
      for (int32_t x = 0; x < w; ++x) {
        const float X = float(int32_t(row[x % mw] & 255) - int32_t(row[(x + 1) % mw] & 255));
        const float Y = float(int32_t(below[x] & 255) - int32_t(own[x] & 255));
        Vec3 n{flat ? 0.0f : X, flat ? 0.0f : Y, z};
        normalize(n);
        if (z < 0.0f) n *= -1.0f;
        out[x] = packRGBA(uint32_t(truncToInt32(n.x * 127.0f + 128.0f)),
                          uint32_t(truncToInt32(n.y * 127.0f + 128.0f)),
                          uint32_t(truncToInt32(n.z * 127.0f + 128.0f)), own[x] & 255);
      }
    }
  });
  markClean();
}

}  // namespace pelmar
