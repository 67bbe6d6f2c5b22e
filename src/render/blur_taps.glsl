// The Gauss sums of the blurs; needs effect_common.glsl included before it.

// Centre plus nine weighted taps on each side along `step`.
vec4 gaussBothSides(sampler2D tex, vec2 uv, vec2 step) {
  vec4 c = texture2D(tex, uv) * WT_NORMALIZE;
  for (int i = 0; i < NUMWT; ++i) {
    float k = float(i + 1);
    float w = gaussWeight(i) * WT_NORMALIZE;
    c += w * (texture2D(tex, uv + k * step) + texture2D(tex, uv - k * step));
  }
  return c;
}
