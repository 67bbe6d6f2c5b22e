// Eye distance as grey: black at `begin`, white at `end`, clamped outside.
#version 110
#include "effect_common.glsl"
uniform sampler2D depthTexture;
uniform float nearClip;
uniform float farClip;
uniform float begin;
uniform float end;

void main() {
  float range = farClip - nearClip;
  float w = abs(range) > 1e-6 ? farClip / range : 1e6;
  float sceneZ = safeLinearDepth(decodeDepth(texture2D(depthTexture, gl_TexCoord[0].st)), nearClip, w);
  float span = end - begin;
  float c;
  // begin = end: a hard step at that distance instead of a division by zero.
  if (abs(span) < 1e-6)
    c = sceneZ >= end ? 1.0 : 0.0;
  else
    c = (clamp(sceneZ, min(begin, end), max(begin, end)) - begin) / span;
  gl_FragColor = vec4(c, c, c, 1.0);
}
