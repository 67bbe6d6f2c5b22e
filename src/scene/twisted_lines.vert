// Twisted lines, vertex stage: the incoming vertex's x (shifted along the
// path by its variation, its y) is a position on two sine/cosine waves; the
// second wave is spread by the variation, a third one scatters the bundle.
// Colour fades near the camera and in the distance; point sizes grow with the
// variation and shrink with distance.
#version 120

uniform vec4 offsetA;
uniform vec4 scaleA;
uniform vec4 frequencyA;
uniform vec4 phaseA;
uniform vec4 offsetB;
uniform vec4 scaleB;
uniform vec4 frequencyB;
uniform vec4 phaseB;
uniform vec4 lineColor;  // bytes as floats, 0..255
uniform vec4 scatterFrequency;
uniform float scatterStrength;
uniform float pointSizeScale;
uniform float pointSizeRangeMin;
uniform float pointSizeRangeMax;
uniform float pathShift;
uniform float pathDelta;
uniform float variationOffset;
uniform float variationScale;
uniform mat4 matCameraTObject;

void main() {
  vec4 v = gl_Vertex;
  float variation = v.y;
  float x = v.x + variation * pathDelta + pathShift * 0.001;

  vec4 waveA = vec4(offsetA.x + scaleA.x * x,
                    offsetA.y + scaleA.y * sin((x + phaseA.x) * frequencyA.y + phaseA.y),
                    offsetA.z + scaleA.z * cos((x + phaseA.x) * frequencyA.z + phaseA.z), 1.0);
  vec4 waveB = vec4(offsetB.x + scaleB.x * x,
                    offsetB.y + scaleB.y * sin(x * frequencyB.y + phaseB.y),
                    offsetB.z + scaleB.z * cos(x * frequencyB.z + phaseB.z), 0.0);
  vec4 scatter = vec4(sin(x + x * scatterFrequency.x),
                      1.4 * cos((x + v.y + variation) * scatterFrequency.y),
                      1.9 * sin((x + v.z + variation) * scatterFrequency.z), 0.0);

  vec4 eye = matCameraTObject * (waveA + waveB * (variation * variationScale + variationOffset) +
                                 scatter * scatterStrength);
  gl_FogFragCoord = abs(eye.z);
  vec4 clip = gl_ProjectionMatrix * eye;
  gl_Position = clip;

  float fadeDistant = clamp(clip.z / pointSizeRangeMax, 0.0, 1.0);
  float fadeNear = clamp((0.5 - clip.z) / 0.5, 0.0, 1.0);
  gl_FrontColor = vec4(lineColor.rgb / 255.0 * (1.0 - fadeNear) * (1.0 - fadeDistant), lineColor.a);
  gl_PointSize = ((2.0 * variation + 40.0) * pow(1.0 - fadeDistant, pointSizeRangeMin) + 1.0) *
                 pointSizeScale;

  gl_TexCoord[0] = gl_TextureMatrix[0] * gl_MultiTexCoord0;
  gl_TexCoord[1] = gl_TextureMatrix[1] * gl_MultiTexCoord1;
}
