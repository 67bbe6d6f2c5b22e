// Ambient occlusion: the share of kernel samples, turned by a random vector
// per pass, that lie behind the pixel's own depth, added to initSum.
#version 110
#include "effect_common.glsl"
uniform sampler2D depthTexture;
uniform vec2 textureSize;
uniform sampler2D offsetTexture;
uniform vec4 params;
uniform int passes;
uniform float kernelScale;
uniform float initSum;

const int kMaxPasses = 32;

// Kernel vector i: a corner direction of the cube, lengthened step by step.
vec3 kernel(int i) {
  vec3 a;
  if (i == 0) a = vec3(1.0, 1.0, 1.0);
  else if (i == 1) a = vec3(-1.0, -1.0, -1.0);
  else if (i == 2) a = vec3(-1.0, -1.0, 1.0);
  else if (i == 3) a = vec3(-1.0, 1.0, -1.0);
  else if (i == 4) a = vec3(-1.0, 1.0, 1.0);
  else if (i == 5) a = vec3(1.0, -1.0, -1.0);
  else if (i == 6) a = vec3(1.0, -1.0, 1.0);
  else a = vec3(1.0, 1.0, -1.0);
  return normalize(a) * (float(i + 1) * 0.125);
}

float sceneZAt(vec2 p) {
  return safeLinearDepth(decodeDepth(texture2D(depthTexture, p)), params.z, params.w);
}

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec2 texelSize = vec2(1.0 / textureSize.x, 1.0 / textureSize.y);
  float factor = initSum;
  // No passes, no increment (instead of 1 / 0).
  float increment = passes > 0 ? 1.0 / (float(passes) * 8.0) : 0.0;
  float refZ = sceneZAt(uv);
  for (int j = 0; j < kMaxPasses; ++j) {
    if (j >= passes) break;
    vec3 r = safeNormalize(2.0 * texture2D(offsetTexture, uv * (7.0 + float(j))).xyz - 1.0);
    for (int i = 0; i < 8; ++i) {
      vec3 v = reflect(kernel(i), r);
      vec2 p = v.xy * kernelScale * texelSize + uv;
      if (sceneZAt(p) > refZ) factor += increment;
    }
  }
  factor = clamp(factor, 0.0, 1.0);
  gl_FragColor = vec4(factor, factor, factor, 1.0);
}
