// The one way the engine sets a uniform of the program in use: by location
// and by value, overloaded on the value's type. A location of -1 (a name the
// program lacks) is ignored, as GL ignores it.
//
//   setUniform        - int, float, Vec2f, Vec2i, Vec3, Vec4, Matrix4, and
//                       arrays of ints and matrices
//   UniformRecording  - while one exists, the setters write what they would
//                       set into a list instead of GL: a pass compares that
//                       list with the one of its last draw to tell whether
//                       drawing again would change a pixel
#pragma once
#include <cstdint>
#include <vector>

#include "base/gl.h"
#include "base/math.h"

namespace pelmar::gpu {

struct Vec2f {
  float x, y;
};
struct Vec2i {
  GLint x, y;
};

void setUniform(GLint location, GLint value);
void setUniform(GLint location, float value);
void setUniform(GLint location, Vec2f value);
void setUniform(GLint location, Vec2i value);
void setUniform(GLint location, const Vec3& value);
void setUniform(GLint location, const Vec4& value);
void setUniform(GLint location, const Matrix4& value);
void setUniformArray(GLint location, const GLint* values, int count);
void setUniformArray(GLint location, const Matrix4* values, int count);

class UniformRecording {
 public:
  // The setters append (location, kind, value bits) to `out` until the end of
  // the scope instead of calling GL. Recordings do not nest.
  explicit UniformRecording(std::vector<uint32_t>& out);
  ~UniformRecording();
  UniformRecording(const UniformRecording&) = delete;
  UniformRecording& operator=(const UniformRecording&) = delete;
};

}  // namespace pelmar::gpu
