// What several effect shaders repeat: the nine Gauss weights of the blurs
// with their normaliser, and the decoding and linearisation of a depth
// texel. Include it with the line: #include "effect_common.glsl"
const int NUMWT = 9;
// 1 / (1 + 2 * (0.93 + 0.8 + 0.7 + 0.6 + 0.5 + 0.4 + 0.3 + 0.2 + 0.1))
const float WT_NORMALIZE = 1.0 / 10.06;

// Weight i (0..8) of the kernel; GLSL 1.10 has no constant arrays.
float gaussWeight(int i) {
  if (i == 0) return 0.93;
  if (i == 1) return 0.8;
  if (i == 2) return 0.7;
  if (i == 3) return 0.6;
  if (i == 4) return 0.5;
  if (i == 5) return 0.4;
  if (i == 6) return 0.3;
  if (i == 7) return 0.2;
  return 0.1;
}

// The depth stored in a texel's x, y and z channels. A depth texture read in
// luminance mode gives x = y = z = d, hence d * 16777215 / 16777216.
float decodeDepth(vec4 texel) {
  return texel.x * (255.0 / 256.0) + texel.y * (255.0 / 65536.0) +
         texel.z * (255.0 / 16777216.0);
}

// Eye distance of a decoded depth, with near n and w = far / (far - n).
float linearDepth(float depth, float n, float w) {
  return (-n * w) / (depth - w);
}

// linearDepth that stays finite: a depth equal to w (near 0, or near = far)
// would divide by zero, so the denominator keeps a small magnitude.
float safeLinearDepth(float depth, float n, float w) {
  float d = depth - w;
  if (abs(d) < 1e-6) d = -1e-6;
  return (-n * w) / d;
}

// normalize() of a vector that may be zero: zero stays zero instead of NaN.
vec3 safeNormalize(vec3 v) {
  float l = length(v);
  return l > 1e-12 ? v / l : vec3(0.0);
}
