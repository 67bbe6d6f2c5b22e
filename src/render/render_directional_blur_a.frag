// One axis of the directional blur: nine Gauss taps each side along the
// rotated axis, times scale, plus offset.
#version 110
#include "effect_common.glsl"
#include "blur_taps.glsl"
uniform sampler2D inputTexture;
uniform vec2 directionA;
uniform float scale;
uniform float offset;

void main() {
  gl_FragColor = offset + scale * gaussBothSides(inputTexture, gl_TexCoord[0].st, directionA);
}
