// Each output channel is a weighted sum of the input's four channels plus an offset.
#version 110
uniform sampler2D inputTexture;
uniform vec4 mulR;
uniform vec4 mulG;
uniform vec4 mulB;
uniform vec4 mulA;
uniform vec4 add;

void main() {
  vec4 c = texture2D(inputTexture, gl_TexCoord[0].st);
  gl_FragColor = vec4(dot(c, mulR), dot(c, mulG), dot(c, mulB), dot(c, mulA)) + add;
}
