// Textures bound on units for the length of one draw: each unit's previous
// binding of that target, and the compare settings of a depth texture bound
// for a shadow sampler, come back when the scope ends, in reverse order. The
// active unit is left to the caller's ActiveUnitScope. The normal mapper, the
// wire deformer and both particle systems bind their textures through it.
#pragma once
#include <vector>

#include "base/gl.h"
#include "base/gl_entry.h"

namespace pelmar::gpu {

class UnitTextures {
 public:
  UnitTextures() = default;
  UnitTextures(const UnitTextures&) = delete;
  UnitTextures& operator=(const UnitTextures&) = delete;
  ~UnitTextures() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      gl().glActiveTexture(GL_TEXTURE0 + GLenum(it->unit));
      if (it->compared) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, it->compareMode);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, it->compareFunc);
      }
      glBindTexture(it->target, GLuint(it->previous));
    }
  }
  // Binds `texture` to `target` (GL_TEXTURE_2D or GL_TEXTURE_1D) of `unit`,
  // leaving that unit active.
  void bind(int unit, GLuint texture, GLenum target = GL_TEXTURE_2D) {
    gl().glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    Saved s{unit, target};
    glGetIntegerv(target == GL_TEXTURE_1D ? GL_TEXTURE_BINDING_1D : GL_TEXTURE_BINDING_2D, &s.previous);
    glBindTexture(target, texture);
    saved_.push_back(s);
  }
  // A 2D depth texture read through a shadow sampler: r compared with LEQUAL
  // while bound; its own compare settings come back at the end.
  void bindDepth(int unit, GLuint texture) {
    bind(unit, texture);
    Saved& s = saved_.back();
    s.compared = true;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &s.compareMode);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &s.compareFunc);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
  }

 private:
  struct Saved {
    int unit;
    GLenum target;
    GLint previous = 0;
    bool compared = false;
    GLint compareMode = GL_NONE, compareFunc = GL_LEQUAL;
  };
  std::vector<Saved> saved_;
};

}  // namespace pelmar::gpu
