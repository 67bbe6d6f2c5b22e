// The input image shifted by a texture-space offset.
#version 110
uniform sampler2D colorTexture;
uniform vec2 translation;

void main() {
  gl_FragColor = texture2D(colorTexture, gl_TexCoord[0].xy + translation);
}
