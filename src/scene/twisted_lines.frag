// Twisted lines, fragment stage: the line colour plus the material's
// emission through the colour map, fogged while fog is on.
#version 120

uniform sampler2D colorMap;
uniform bool fogEnabled;

void main() {
  vec4 t = texture2D(colorMap, gl_TexCoord[0].st);
  vec4 c = gl_Color + gl_FrontMaterial.emission * t;
  float fog = fogEnabled ? clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0) : 1.0;
  gl_FragColor = vec4(mix(gl_Fog.color.rgb, c.rgb, fog), c.a);
}
