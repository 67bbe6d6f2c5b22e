// Normal-mapped surface, fragment stage: parallax from the normal map's
// alpha, per-pixel fixed-function lighting for up to three lights with spot
// cones and attenuation, filtered shadow-map lookups, emission, ambient and
// linear fog.
#version 120

uniform sampler2D base;
uniform sampler2D normalMap;
uniform vec2 parallaxScale;
uniform float vertexColorIntensity;
uniform int numLights;
uniform mat4 lightProjTCamera[8];  // eye space to shadow-map texture space
uniform int shadowEnabled[8];
uniform sampler2DShadow ShadowMap0;
uniform sampler2DShadow ShadowMap1;
uniform sampler2DShadow ShadowMap2;
uniform bool fogEnabled;  // fixed-function fog is on

varying vec3 tbnTLightPosition0;
varying vec3 tbnTLightPosition1;
varying vec3 tbnTLightPosition2;
varying vec3 tbnTLightDir0;
varying vec3 tbnTLightDir1;
varying vec3 tbnTLightDir2;
varying vec3 tbnTCameraPosition;
varying vec4 objectTFragPosition;
varying vec4 vertexColor;

// One projective depth comparison, offset by `k` shadow-map texels of 0.0015.
float tap(sampler2DShadow map, vec4 q, vec2 k) {
  return shadow2DProj(map, q + vec4(k * 0.0015, 0.0, 0.0)).r;
}

// Four taps around q, dithered over 2 x 2 pixels. The first tap decides the
// weight of the middle: a fully lit pixel gives 1.75, a fully shadowed 0.25.
float lookup(sampler2DShadow map, vec4 q) {
  vec2 o = mod(floor(gl_FragCoord.xy), 2.0);
  float d = tap(map, q, vec2(-1.5, 1.5) + o);
  float w = d == 1.0 ? 1.0 : 0.25;
  return 0.25 * (tap(map, q, vec2(0.5, 1.5) + o) + tap(map, q, vec2(-1.5, -0.5) + o) +
                 tap(map, q, vec2(0.5, -0.5) + o) + 4.0 * w);
}

float shadowFactor(int i) {
  vec4 q = lightProjTCamera[i] * (gl_ModelViewMatrix * objectTFragPosition);
  q = q / q.w;
  if (i == 0) return lookup(ShadowMap0, q);
  if (i == 1) return lookup(ShadowMap1, q);
  if (i == 2) return lookup(ShadowMap2, q);
  return 0.0;
}

vec4 light(int i, vec3 P, vec3 dir, vec3 n, vec3 cam, vec4 baseColor) {
  float dist = length(P);
  vec3 L = normalize(P);
  float nDotL = max(0.0, dot(n, L));
  vec4 diffuse = gl_LightSource[i].diffuse * nDotL;
  float specularTerm = 0.0;
  if (nDotL > 0.0) {
    vec3 H = normalize(L + cam);
    specularTerm = pow(max(0.0, dot(n, H)), gl_FrontMaterial.shininess);
  }
  float att = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * dist +
                     gl_LightSource[i].quadraticAttenuation * dist * dist);
  bool spot = gl_LightSource[i].spotCutoff != 180.0;
  if (spot) {
    float s = dot(-L, normalize(dir));
    att *= s > gl_LightSource[i].spotCosCutoff ? pow(s, gl_LightSource[i].spotExponent) : 0.0;
  }
  vec4 c = gl_FrontMaterial.ambient * gl_LightSource[i].ambient * att +
           gl_FrontMaterial.diffuse * (diffuse * baseColor * att) +
           gl_FrontMaterial.specular * gl_LightSource[i].specular * specularTerm * att;
  if (spot && shadowEnabled[i] == 1) c.rgb *= shadowFactor(i);
  return c;
}

void main() {
  vec3 cam = normalize(tbnTCameraPosition);
  float hgt = texture2D(normalMap, gl_TexCoord[0].st).a;
  vec2 offset = vec2(hgt) * parallaxScale - parallaxScale * 0.5;
  vec2 uv = gl_TexCoord[0].st + cam.xy * offset;

  vec3 n = texture2D(normalMap, uv).rgb * 2.0 - 1.0;
  vec4 baseColor = texture2D(base, uv);

  vec4 colour = light(0, tbnTLightPosition0, tbnTLightDir0, n, cam, baseColor);
  if (numLights > 1) colour += light(1, tbnTLightPosition1, tbnTLightDir1, n, cam, baseColor);
  if (numLights > 2) colour += light(2, tbnTLightPosition2, tbnTLightDir2, n, cam, baseColor);
  colour += gl_FrontMaterial.emission * baseColor + gl_FrontMaterial.ambient * gl_LightModel.ambient;
  if (vertexColorIntensity > 0.0) colour.rgb *= vertexColorIntensity * vertexColor.rgb;

  float fog = fogEnabled ? clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0) : 1.0;
  gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour.rgb, fog), gl_FrontMaterial.diffuse.a * baseColor.a);
}
