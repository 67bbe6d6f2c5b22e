// Dust, vertex stage: the particle is moved by the drift and a sine wave,
// wrapped into a cube of gridSize around the camera, pushed outward by the
// shock front, turned to face the viewer (the quad corner is added in eye
// space) and given its atlas cell: the row it was born with, the column by
// its distance from the focus plane. The fragment stage is fixed-function.
#version 120

attribute vec2 vertexAdd;
attribute float row;

uniform float gridSize;
uniform vec3 offset;
uniform float focusDistance;
uniform float focusRange;
uniform ivec2 textureCells;  // atlas rows (x) and columns (y)
uniform vec3 waveOffset;
uniform vec3 waveFrequency;
uniform vec3 waveAmplitude;
uniform vec3 waveCenter;
uniform float waveCenterDist;
uniform float waveThickness;
uniform float waveIntensity;

const float kPi = 3.1415;

void main() {
  vec4 p = gl_Vertex + vec4(offset, 0.0);
  p += sin(p + vec4(waveOffset, 0.0) * vec4(waveFrequency, 1.0)) * vec4(waveAmplitude, 1.0);

  // The cube of dust moves with the camera (a cube of no size wraps nothing).
  vec4 camera = gl_ModelViewMatrixInverse[3];
  p -= camera;
  if (gridSize > 0.0) p = mod(p, gridSize) - gridSize / 2.0;

  // Shock front: a raised cosine of width waveThickness behind the radius
  // waveCenterDist; no front without a thickness.
  vec4 world = vec4((p + camera).xyz, 0.0);
  vec4 fromCenter = world - vec4(waveCenter, 0.0);
  float dist = length(fromCenter);
  if (waveThickness > 0.0 && dist > 0.0) {
    float a = clamp(waveCenterDist - dist, 0.0, waveThickness) * 2.0 * kPi / waveThickness;
    float displace = (0.5 - 0.5 * cos(a)) * waveIntensity;
    p += normalize(fromCenter) * displace;
  }

  // Rotation only: the camera's translation is already taken out.
  p.w = 1.0;
  mat4 rotation = gl_ModelViewMatrix;
  rotation[3] = vec4(0.0, 0.0, 0.0, 1.0);
  p = rotation * p;
  p.xy += vertexAdd;
  gl_Position = gl_ProjectionMatrix * p;
  gl_FogFragCoord = abs(p.z);

  // Atlas column by distance from the focus plane, row from the particle.
  float columns = float(max(textureCells.y, 1));
  float rows = float(max(textureCells.x, 1));
  float d = abs(focusDistance - gl_Position.z) / max(focusRange, 1e-6);
  float cw = 1.0 / columns;
  d = floor(clamp(d, 0.0, 1.0 - cw) * columns);
  float u = d * cw + cw / 2.0 + (cw / 2.0) * sign(vertexAdd.x);
  float rh = 1.0 / rows;
  float v = row * rh + rh / 2.0 + (rh / 2.0) * sign(vertexAdd.y);
  gl_TexCoord[0] = vec4(u, v, 0.0, 1.0);
  gl_FrontColor = vec4(1.0);
}
