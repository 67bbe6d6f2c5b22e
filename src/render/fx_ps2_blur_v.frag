// One axis of the glow blur: nine Gauss taps each side, times glowFactor, plus offset.
#version 110
#include "effect_common.glsl"
#include "blur_taps.glsl"
uniform sampler2D inputTexture;
uniform float glowFactor;
uniform float stepV;
uniform float offset;

void main() {
  gl_FragColor = offset + glowFactor * gaussBothSides(inputTexture, gl_TexCoord[0].st, vec2(0.0, stepV));
}
