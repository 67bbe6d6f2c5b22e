// The sharp image where the scene is at the focus distance, the blurred one
// from focusRange away. params = (focus distance, focus range, near, w).
#version 110
#include "effect_common.glsl"
uniform sampler2D inputTexture;
uniform sampler2D depthTexture;
uniform sampler2D blurTexture;
uniform vec4 params;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  float sceneZ = safeLinearDepth(decodeDepth(texture2D(depthTexture, uv)), params.z, params.w);
  float away = abs(sceneZ - params.x);
  // A range of 0 is sharp only exactly at the focus (no division by zero).
  float range = abs(params.y);
  float blurFactor = range > 1e-6 ? clamp(away / range, 0.0, 1.0) : (away > 0.0 ? 1.0 : 0.0);
  vec3 sharp = texture2D(inputTexture, uv).rgb;
  vec3 blurred = texture2D(blurTexture, uv).rgb;
  gl_FragColor = vec4(mix(sharp, blurred, blurFactor), 1.0);
}
