// The image shifted by a polar offset read from a map: red scales the
// distance, green the angle. params1 = (distance per red, angle per green,
// distance offset, angle offset).
#version 110
uniform sampler2D inputTexture1;
uniform sampler2D inputTexture2;
uniform vec4 params1;

void main() {
  vec2 uv = gl_TexCoord[0].st;
  vec4 m = texture2D(inputTexture2, uv);
  float dist = m.r * params1.x + params1.z;
  float ang = m.g * params1.y + params1.w;
  gl_FragColor = texture2D(inputTexture1, uv + vec2(dist * sin(ang), dist * cos(ang)));
}
