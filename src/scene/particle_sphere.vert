// Particle sphere, vertex stage: the particle is pushed along its own frame
// by the distortion texture (strongest halfway out), turned to face the
// viewer, sized by the radius table and coloured by the lifetime table, both
// read at the particle's remaining life (1 at birth, 0 at death). The tables
// are 1D textures. The fragment stage is fixed-function.
#version 120

attribute vec2 vertexAdd;
attribute float lifetime;

uniform sampler2D distortionTexture;
uniform sampler1D lifetimeColorTexture;
uniform sampler1D radiusTexture;
uniform vec2 distortOffset;
uniform vec2 distortScale;
uniform vec4 distortSaturation;

const float kPi = 3.1415;

void main() {
  vec4 p = gl_Vertex;
  float strength = sin(length(p.xzy) * kPi / 0.9);

  vec4 d = texture2DLod(distortionTexture, (p.xy - vec2(0.5)) * distortScale + distortOffset, 0.0);
  d.y -= 0.5;
  d.z -= 0.5;
  d = d * strength * distortSaturation;

  // The particle at the centre has no direction of its own: no distortion.
  float len = length(p.xyz);
  vec3 dir = len > 0.0 ? -p.xyz / len : vec3(0.0);
  vec3 up = cross(dir, vec3(1.0, 0.0, 0.0));
  vec3 right = cross(dir, up);
  p.xyz += dir * d.x + up * d.y + right * d.z;

  vec4 camera = gl_ModelViewMatrixInverse[3];
  p = vec4((p - camera).xyz, 1.0);
  mat4 rotation = gl_ModelViewMatrix;
  rotation[3] = vec4(0.0, 0.0, 0.0, 1.0);
  p = rotation * p;

  float r = texture1DLod(radiusTexture, lifetime, 0.0).r;
  p.xy += vertexAdd * r;
  gl_FogFragCoord = abs(p.z);
  gl_Position = gl_ProjectionMatrix * p;

  gl_TexCoord[0] = vec4(1.5 + 0.5 * sign(vertexAdd.x), 0.5 + 0.5 * sign(vertexAdd.y), 0.0, 1.0);
  gl_FrontColor = vec4(texture1DLod(lifetimeColorTexture, lifetime, 0.0).rgb, 1.0);
}
