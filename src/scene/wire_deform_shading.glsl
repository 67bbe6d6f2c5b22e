// Wire deformer, fragment stage (included by wire_deform.frag and, with
// GLOSS_MAP defined, by wire_deform_gloss.frag): the per-vertex light terms
// times the material, the diffuse and emission through the colour map, the
// specular through the gloss map's red channel; fogged while fog is on.
uniform sampler2D colorMap;
uniform sampler2D glossMap;
uniform bool fogEnabled;

varying vec4 Ambient;
varying vec4 Diffuse;
varying vec4 Specular;

void main() {
  vec4 t = texture2D(colorMap, gl_TexCoord[0].st);
#ifdef GLOSS_MAP
  float g = texture2D(glossMap, gl_TexCoord[0].st).r;
#else
  float g = 1.0;
#endif
  vec4 colour = gl_FrontMaterial.ambient * gl_LightModel.ambient + Ambient * gl_FrontMaterial.ambient +
                Diffuse * gl_FrontMaterial.diffuse * t + Specular * gl_FrontMaterial.specular * g;
  colour += gl_FrontMaterial.emission * t;
  float fog = fogEnabled ? clamp((gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale, 0.0, 1.0) : 1.0;
  gl_FragColor = vec4(mix(gl_Fog.color.rgb, colour.rgb, fog), colour.a);
}
