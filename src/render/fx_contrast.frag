// Per-channel scale and offset.
#version 110
uniform sampler2D inputTexture;
uniform vec4 factor;
uniform vec4 offset;

void main() {
  gl_FragColor = texture2D(inputTexture, gl_TexCoord[0].st) * factor + offset;
}
