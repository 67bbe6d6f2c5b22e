// Blur along each pixel's screen velocity: its position now, taken back to
// the world and through the previous frame's view-projection.
#version 110
#include "effect_common.glsl"
uniform sampler2D colorTexture;
uniform sampler2D depthTexture;
uniform float strength;
uniform float maximalColor;
uniform vec2 textureSize;
uniform mat4 matWorldTProjection;
uniform mat4 matPreviousProjectionTWorld;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  float depth = decodeDepth(texture2D(depthTexture, uv));
  vec4 p = vec4(gl_FragCoord.x * 2.0 / textureSize.x - 1.0,
                gl_FragCoord.y * 2.0 / textureSize.y - 1.0, depth, 1.0);
  vec4 world = matWorldTProjection * p;
  vec4 q = matPreviousProjectionTWorld * (world / (world.w != 0.0 ? world.w : 1.0));
  // A point that projects to infinity has no velocity (instead of NaN).
  vec2 velocity = q.w != 0.0 ? (p.xy - q.xy / q.w) / 2.0 * strength : vec2(0.0);
  if (abs(velocity.x) < 0.0001) velocity.x = 0.0;
  if (abs(velocity.y) < 0.0001) velocity.y = 0.0;

  vec4 color = texture2D(colorTexture, uv) * WT_NORMALIZE;
  vec2 dir = velocity;
  for (int i = 0; i < NUMWT; ++i) {
    float w = gaussWeight(i) * WT_NORMALIZE;
    color += clamp(texture2D(colorTexture, uv + dir) * w, 0.0, maximalColor);
    color += clamp(texture2D(colorTexture, uv - dir) * w, 0.0, maximalColor);
    dir += velocity;
  }
  gl_FragColor = color;
}
