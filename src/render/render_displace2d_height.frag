// The image shifted along the slope of a height map; the height is the length
// of the map's colour. The normal comes from the four lines through the eight
// neighbours at `radius` pixels of the map.
#version 110
#include "effect_common.glsl"
uniform sampler2D inputTexture;
uniform sampler2D displaceTexture;
uniform vec2 strength;
uniform vec2 radius;
uniform vec2 displaceTextureSize;

vec3 heightPoint(vec2 uv, vec2 rp, vec2 d) {
  float h = length(texture2D(displaceTexture, uv + d * rp));
  return vec3(d * radius, h);
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 rp = radius / displaceTextureSize;
  vec3 p1 = heightPoint(uv, rp, vec2(0.0, 1.0));
  vec3 p2 = heightPoint(uv, rp, vec2(1.0, 1.0));
  vec3 p3 = heightPoint(uv, rp, vec2(1.0, 0.0));
  vec3 p4 = heightPoint(uv, rp, vec2(1.0, -1.0));
  vec3 p5 = heightPoint(uv, rp, vec2(0.0, -1.0));
  vec3 p6 = heightPoint(uv, rp, vec2(-1.0, -1.0));
  vec3 p7 = heightPoint(uv, rp, vec2(-1.0, 0.0));
  vec3 p8 = heightPoint(uv, rp, vec2(-1.0, 1.0));
  vec3 e1 = p1 - p5;
  vec3 e2 = p2 - p6;
  vec3 e3 = p3 - p7;
  vec3 e4 = p4 - p8;
  // A radius of 0 makes the edges zero: no slope, no shift.
  vec3 n = safeNormalize((safeNormalize(cross(e3, e1)) + safeNormalize(cross(e4, e2))) * 0.5);
  gl_FragColor = texture2D(inputTexture, uv + n.xy * strength);
}
