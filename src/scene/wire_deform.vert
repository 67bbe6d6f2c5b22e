// Wire deformer, vertex stage: the subtree's vertex is laid onto the spline.
// Its coordinate along lengthAxis picks the place on the curve (rows of the
// spline texture: position, tangent, thickness modulation, linearly blended
// between rows); the other two coordinates span the cross-section in a frame
// that follows the curve, twisted and thickened along its length. Lit per
// vertex by GL lights 0 and 1 as point lights.
#version 120

uniform sampler2D splineDataTexture2;
uniform mat4 mapAxisTObject;
uniform vec3 upAxis;
uniform float uStart;
uniform float uLength;
uniform int resolution;
uniform vec2 splineValueRange;
uniform float scale;
uniform float deltaScale;
uniform float rotation;
uniform float deltaRotation;
uniform float deltaOrigin;
uniform mat4 matCameraTObject;
uniform mat4 matObjectTCamera;

varying vec4 Ambient;
varying vec4 Diffuse;
varying vec4 Specular;

vec3 safeNormalize(vec3 v) {
  float len = length(v);
  return len > 0.0 ? v / len : vec3(0.0);
}

// p turned about the unit axis by `angle` radians; a point within 0.001 of
// the axis stays where it is.
vec3 rotateAroundAxis(vec3 p, vec3 axis, float angle) {
  vec3 proj = axis * dot(p, axis);
  vec3 perp = p - proj;
  float r = length(perp);
  if (r < 0.001) return p;
  vec3 c = normalize(cross(axis, perp));
  return proj + perp * cos(angle) + c * (r * sin(angle));
}

// Column u of the spline texture at t, blended between the row at or below t
// and the next one (the texture itself is read without filtering).
vec3 curve(float u, float t, float rows) {
  float k = floor(t * rows);
  float f = t * rows - k;
  vec3 a = texture2DLod(splineDataTexture2, vec2(u, (k + 0.5) / rows), 0.0).rgb;
  vec3 b = texture2DLod(splineDataTexture2, vec2(u, (k + 1.5) / rows), 0.0).rgb;
  return mix(a, b, f);
}

void main() {
  mat4 axisTView = mapAxisTObject * matObjectTCamera * gl_ModelViewMatrix;
  vec4 p = axisTView * gl_Vertex;
  vec4 nm = axisTView * vec4(gl_Normal, 0.0);
  float rows = float(resolution);
  float h = 1.0 / rows;

  float L = p.y * uLength;
  float span = splineValueRange.y - splineValueRange.x;
  float t = span != 0.0 ? (uStart + L - splineValueRange.x) / span : 0.0;
  t = clamp(t, h / 2.0, 1.0 - h / 2.0);
  float s = scale + (L - deltaOrigin) * deltaScale;
  float r = rotation + (L - deltaOrigin) * deltaRotation;

  vec3 position = curve(0.125, t, rows);
  vec3 tangent = curve(0.375, t, rows);
  vec2 m = curve(0.625, t, rows).xy;

  // The moving frame: y along the curve, x and z across it.
  vec3 along = safeNormalize(tangent);
  vec3 across = safeNormalize(cross(along, upAxis));
  vec3 up = cross(across, along);
  across = (s + m.x) * rotateAroundAxis(across, along, r);
  up = (s + m.y) * rotateAroundAxis(up, along, r);
  mat4 frame = mat4(vec4(across, 0.0), vec4(along, 0.0), vec4(up, 0.0), vec4(position, 1.0));

  p.y = 0.0;
  vec4 e = matCameraTObject * (frame * p);
  gl_FogFragCoord = abs(e.z);
  gl_Position = gl_ProjectionMatrix * e;
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;

  frame[3].w = 0.0;
  vec3 n = (matCameraTObject * vec4((frame * nm).xyz, 0.0)).xyz;

  vec3 e3 = e.xyz / e.w;
  vec3 eye = -normalize(e3);
  Ambient = vec4(0.0);
  Diffuse = vec4(0.0);
  Specular = vec4(0.0);
  for (int i = 0; i < 2; ++i) {
    vec3 VP = gl_LightSource[i].position.xyz - e3;
    float d = length(VP);
    VP = normalize(VP);
    float att = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * d +
                       gl_LightSource[i].quadraticAttenuation * d * d);
    vec3 H = normalize(VP + eye);
    float nDotVP = max(0.0, dot(n, VP));
    float nDotHV = max(0.0, dot(n, H));
    float pf = nDotVP == 0.0 ? 0.0 : pow(nDotHV, gl_FrontMaterial.shininess);
    Ambient += gl_LightSource[i].ambient * att;
    Diffuse += gl_LightSource[i].diffuse * nDotVP * att;
    Specular += gl_LightSource[i].specular * pf * att;
  }
}
