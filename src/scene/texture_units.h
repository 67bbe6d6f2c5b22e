// Textures bound on units for the length of one draw: each unit's previous
// binding of that target comes back when the scope ends, in reverse order. The active
// unit is left to the caller's ActiveUnitScope.
#pragma once
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"

namespace pelmar {

class UnitTextures {
 public:
  UnitTextures() = default;
  UnitTextures(const UnitTextures&) = delete;
  UnitTextures& operator=(const UnitTextures&) = delete;
  ~UnitTextures() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      gl().glActiveTexture(GL_TEXTURE0 + GLenum(it->unit));
      glBindTexture(it->target, GLuint(it->previous));
    }
  }
  // Binds `texture` to `target` (GL_TEXTURE_2D or GL_TEXTURE_1D) of `unit`,
  // leaving that unit active.
  void bind(int unit, GLuint texture, GLenum target = GL_TEXTURE_2D) {
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    Saved s{unit, target, 0};
    glGetIntegerv(target == GL_TEXTURE_1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D, &s.previous);
    glBindTexture(target, texture);
    saved_.push_back(s);
  }

 private:
  struct Saved {
    int unit;
    GLenum target;
    GLint previous;
  };
  std::vector<Saved> saved_;
};

}  // namespace pelmar
