// Zoom blur away from `center`: nine Gauss taps each side along the line to
// the centre, spaced in proportion to the distance from it.
#version 110
#include "effect_common.glsl"
uniform sampler2D inputTexture;
uniform float glowFactor;
uniform float offset;
uniform float stepV;
uniform vec2 center;
uniform float scale;
uniform float bias;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 dir = (uv - center) * stepV * scale;
  vec2 off = dir * bias;
  vec4 c = texture2D(inputTexture, uv) * WT_NORMALIZE;
  for (int i = 0; i < NUMWT; ++i) {
    float k = float(i + 1);
    float w = gaussWeight(i) * WT_NORMALIZE;
    c += w * (texture2D(inputTexture, uv + k * dir + off) + texture2D(inputTexture, uv - k * dir + off));
  }
  gl_FragColor = vec4(offset + c.rgb * glowFactor, 1.0);
}
