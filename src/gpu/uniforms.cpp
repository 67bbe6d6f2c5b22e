// Uniform setters and their recording.
#include "gpu/uniforms.h"

#include <cstring>

#include "base/gl_entry.h"

namespace pelmar::gpu {

namespace {

// The list the setters write into while a UniformRecording exists, or null when they call GL. It
// is one global pointer: a second recording would replace the first, and either one's destructor
// clears it.
std::vector<uint32_t>* gRecording = nullptr;

// Appends the location, a tag for the setter and the values' bits.
void record(GLint location, uint32_t tag, const void* values, size_t words) {
  gRecording->push_back(uint32_t(location));
  gRecording->push_back(tag);
  // Values are copied as raw 4-byte words, so ints and floats keep their exact bits. For example,
  // a Vec3 adds five words: location, tag 4, x, y and z.
  const size_t at = gRecording->size();
  gRecording->resize(at + words);
  std::memcpy(gRecording->data() + at, values, words * 4);
}

}  // namespace

UniformRecording::UniformRecording(std::vector<uint32_t>& out) { gRecording = &out; }
UniformRecording::~UniformRecording() { gRecording = nullptr; }

void setUniform(GLint location, GLint value) {
  // Each setter has its own tag (1 to 9; Vec2i uses 9), so the same bits set through different
  // setters compare as different lists.
  if (gRecording) return record(location, 1, &value, 1);
  gl().glUniform1i(location, value);
}

void setUniform(GLint location, float value) {
  if (gRecording) return record(location, 2, &value, 1);
  gl().glUniform1f(location, value);
}

void setUniform(GLint location, Vec2f value) {
  const float v[2] = {value.x, value.y};
  if (gRecording) return record(location, 3, v, 2);
  gl().glUniform2f(location, v[0], v[1]);
}

void setUniform(GLint location, Vec2i value) {
  const GLint v[2] = {value.x, value.y};
  if (gRecording) return record(location, 9, v, 2);
  gl().glUniform2i(location, v[0], v[1]);
}

void setUniform(GLint location, const Vec3& value) {
  const float v[3] = {value.x, value.y, value.z};
  if (gRecording) return record(location, 4, v, 3);
  gl().glUniform3f(location, v[0], v[1], v[2]);
}

void setUniform(GLint location, const Vec4& value) {
  const float v[4] = {value.x, value.y, value.z, value.w};
  if (gRecording) return record(location, 5, v, 4);
  gl().glUniform4fv(location, 1, v);
}

void setUniform(GLint location, const Matrix4& value) {
  if (gRecording) return record(location, 6, value.m, 16);
  gl().glUniformMatrix4fv(location, 1, GL_FALSE, value.m);
}

void setUniformArray(GLint location, const GLint* values, int count) {
  // A count of zero or less neither records nor calls GL, so an empty array leaves no entry in the
  // list.
  if (count <= 0) return;
  if (gRecording) return record(location, 7, values, size_t(count));
  gl().glUniform1iv(location, count, values);
}

void setUniformArray(GLint location, const Matrix4* values, int count) {
  if (count <= 0) return;
  // Sixteen words per matrix, read on from values[0].m. For example, three matrices record 48
  // value words after the location and tag.
  if (gRecording) return record(location, 8, values, size_t(count) * 16);
  gl().glUniformMatrix4fv(location, count, GL_FALSE, values[0].m);
}

}  // namespace pelmar::gpu
