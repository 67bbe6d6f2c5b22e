// One-sided zoom blur: the taps lie only on the far side from `center`.
// referenceDir is accepted and does not change the image.
#version 110
#include "effect_common.glsl"
uniform sampler2D inputTexture;
uniform float glowFactor;
uniform float offset;
uniform float stepV;
uniform vec2 center;
uniform vec2 referenceDir;
uniform float scale;
uniform float bias;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 dir = (uv - center) * stepV * scale;
  vec2 off = dir * bias;
  vec4 c = texture2D(inputTexture, uv) * WT_NORMALIZE;
  for (int i = 0; i < NUMWT; ++i) {
    float k = float(i + 1);
    c += gaussWeight(i) * WT_NORMALIZE * texture2D(inputTexture, uv + k * dir + off);
  }
  gl_FragColor = vec4(offset + c.rgb * glowFactor, 1.0);
}
