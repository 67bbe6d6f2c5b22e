// One step of the flood fill: target insertion, advection along the slopes
// of the property map and of the concentration, diffusion to the eight
// neighbours, colour flow, and the bound by the target image.
#version 110
#include "effect_common.glsl"
uniform sampler2D previousStateTexture;
uniform sampler2D targetTexture;
uniform sampler2D propertyTexture;
uniform float speed;
uniform vec2 strengthFlood;
uniform vec2 strengthConcentration;
uniform vec2 radiusForGradient;
uniform vec2 sampleRadius;
uniform vec2 textureSize;
uniform float persistency;
uniform float expansion;
uniform vec4 targetTextureFactor;
uniform float insertThreshold;
uniform float targetInsertFactor;
uniform float colorFlow;

vec2 direction(int k) {
  if (k == 0) return vec2(0.0, 1.0);
  if (k == 1) return vec2(1.0, 1.0);
  if (k == 2) return vec2(1.0, 0.0);
  if (k == 3) return vec2(1.0, -1.0);
  if (k == 4) return vec2(0.0, -1.0);
  if (k == 5) return vec2(-1.0, -1.0);
  if (k == 6) return vec2(-1.0, 0.0);
  return vec2(-1.0, 1.0);
}

vec3 alphaPoint(sampler2D tex, vec2 pos, vec2 r, vec2 rp, int k) {
  vec2 d = direction(k);
  return vec3(d * r, texture2D(tex, pos + d * rp).a);
}

// The slope of a texture's alpha around pos, from the four lines through the
// eight neighbours r pixels away; flat (or r = 0) gives no slope.
vec2 grad(sampler2D tex, vec2 pos, vec2 r) {
  vec2 rp = r / textureSize;
  vec3 e1 = alphaPoint(tex, pos, r, rp, 0) - alphaPoint(tex, pos, r, rp, 4);
  vec3 e2 = alphaPoint(tex, pos, r, rp, 1) - alphaPoint(tex, pos, r, rp, 5);
  vec3 e3 = alphaPoint(tex, pos, r, rp, 2) - alphaPoint(tex, pos, r, rp, 6);
  vec3 e4 = alphaPoint(tex, pos, r, rp, 3) - alphaPoint(tex, pos, r, rp, 7);
  return safeNormalize((cross(e3, e1) + cross(e4, e2)) * 0.5).xy;
}

void main() {
  vec2 pos = gl_TexCoord[0].st;
  vec4 cur = texture2D(previousStateTexture, pos);
  vec4 tgt = texture2D(targetTexture, pos);
  float surface = texture2D(propertyTexture, pos).a;

  if (tgt.a + surface > insertThreshold) {
    cur.rgb = tgt.rgb + cur.rgb * (1.0 - tgt.a);
    cur.a = tgt.a * targetInsertFactor + cur.a;
  }

  vec2 floodGrad = grad(propertyTexture, pos, radiusForGradient) * strengthFlood;
  vec2 concGrad = grad(previousStateTexture, pos, radiusForGradient) * strengthConcentration;
  vec2 src = pos - (floodGrad + concGrad) * speed;

  vec2 d = sampleRadius / textureSize * speed;
  vec4 nb = texture2D(previousStateTexture, src);
  for (int k = 0; k < 8; ++k) nb += texture2D(previousStateTexture, src + direction(k) * d);
  nb /= 9.0;

  float aD = cur.a * persistency;
  float aS = nb.a * expansion;
  float aR = 1.0 - (1.0 - aD) * (1.0 - aS);
  float m = (aD + aS) * 0.5 * colorFlow;
  float bD = clamp(aD - m, 0.0, 1.0);
  float bS = clamp(aS + m, 0.0, 1.0);
  float bR = 1.0 - (1.0 - bD) * (1.0 - bS);
  float k = bR > 0.001 ? bS / bR : 0.0;
  vec3 mixed = (1.0 - k) * cur.rgb + k * nb.rgb;
  vec4 next = vec4(mixed * bS + (1.0 - bS) * cur.rgb, aR);
  gl_FragColor = mix(next, clamp(next, vec4(0.0), tgt), targetTextureFactor);
}
