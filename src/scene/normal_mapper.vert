// Normal-mapped surface, vertex stage: light, spot direction and camera in
// tangent space for up to three lights, plus what the fragment stage needs
// for shadows, fog and vertex colour.
#version 120

attribute vec3 tangent;
attribute vec3 binormal;

uniform vec3 scale;     // accumulated scale of the enclosing transforms
uniform int numLights;

varying vec3 tbnTLightPosition0;
varying vec3 tbnTLightPosition1;
varying vec3 tbnTLightPosition2;
varying vec3 tbnTLightDir0;
varying vec3 tbnTLightDir1;
varying vec3 tbnTLightDir2;
varying vec3 tbnTCameraPosition;
varying vec4 objectTFragPosition;
varying vec4 vertexColor;

void main() {
  gl_Position = ftransform();
  vec4 eye = gl_ModelViewMatrix * gl_Vertex;
  gl_FogFragCoord = abs(eye.z / gl_Vertex.w);
  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;

  // v * tbn = (tangent . v, binormal . v, normal . v): object to tangent space.
  mat3 tbn = mat3(tangent, binormal, gl_Normal);
  mat3 objTview = mat3(gl_ModelViewMatrixInverse);

  // Light vectors are scaled like the geometry, so distances (and so the
  // attenuation) are those of the scaled object.
  tbnTLightPosition0 = (scale * (gl_ModelViewMatrixInverse * gl_LightSource[0].position - gl_Vertex).xyz) * tbn;
  tbnTLightDir0 = (objTview * gl_LightSource[0].spotDirection) * tbn;
  tbnTLightPosition1 = vec3(0.0);
  tbnTLightDir1 = vec3(0.0);
  tbnTLightPosition2 = vec3(0.0);
  tbnTLightDir2 = vec3(0.0);
  if (numLights > 1) {
    tbnTLightPosition1 = (scale * (gl_ModelViewMatrixInverse * gl_LightSource[1].position - gl_Vertex).xyz) * tbn;
    tbnTLightDir1 = (objTview * gl_LightSource[1].spotDirection) * tbn;
  }
  if (numLights > 2) {
    tbnTLightPosition2 = (scale * (gl_ModelViewMatrixInverse * gl_LightSource[2].position - gl_Vertex).xyz) * tbn;
    tbnTLightDir2 = (objTview * gl_LightSource[2].spotDirection) * tbn;
  }

  tbnTCameraPosition = (gl_ModelViewMatrixInverse[3].xyz - gl_Vertex.xyz) * tbn;
  vertexColor = gl_Color;
  objectTFragPosition = gl_Vertex;
}
