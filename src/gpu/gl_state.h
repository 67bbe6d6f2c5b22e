// Scoped changes of fixed-function GL state. Every operator that changes GL
// state for a while does it through one of these; each restores what it
// changed when the scope ends, in reverse order of construction.
//
//   AttribScope      - an attribute bracket (glPushAttrib / glPopAttrib)
//   MatrixScope      - one matrix stack pushed, the matrix mode kept
//   ActiveUnitScope  - the active (server) texture unit
//   ClientUnitScope  - the client active texture unit
//   ProgramScope     - the program in use
//
// GL's own stacks are shallow: 16 attribute levels and 2 projection and
// texture matrices are all that GL promises, while a show file
// may nest state operators hundreds deep. A scope that finds GL's stack full
// keeps the saved state in C++ instead (a StateSnapshot of the attribute
// groups the engine changes, or the matrix itself), so deep nesting restores
// the same state as shallow nesting does.
#pragma once
#include <memory>

#include "base/gl.h"

namespace pelmar::gpu {

class StateSnapshot;

class AttribScope {
 public:
  explicit AttribScope(GLbitfield mask);
  ~AttribScope();
  AttribScope(const AttribScope&) = delete;
  AttribScope& operator=(const AttribScope&) = delete;

  // Whether this scope saved its state in C++ because GL's stack was full.
  bool savedInCpp() const { return saved_ != nullptr; }

 private:
  GLbitfield mask_;
  std::unique_ptr<StateSnapshot> saved_;
  float material_[5][4];  // front material at the push, with GL_LIGHTING_BIT
};

class MatrixScope {
 public:
  // Selects `mode`, pushes its stack and, when `identity`, loads the identity.
  // At the end the matrix is popped and the matrix mode found at the start is
  // selected again. A texture matrix belongs to the active unit, or to
  // `textureUnit` when it is 0 or more (selected for the push and the pop,
  // the active unit found is selected again after each).
  explicit MatrixScope(GLenum mode, bool identity = false, int textureUnit = -1);
  ~MatrixScope();
  // Multiplies the scope's matrix (on its unit) by `m`, column-major.
  void multiply(const float* m);
  MatrixScope(const MatrixScope&) = delete;
  MatrixScope& operator=(const MatrixScope&) = delete;

  bool savedInCpp() const { return savedInCpp_; }

 private:
  GLenum mode_;
  int unit_;
  GLint previousMode_ = GL_MODELVIEW;
  bool savedInCpp_ = false;
  float saved_[16];
};

class ActiveUnitScope {
 public:
  // Selects texture unit `unit` (0, 1, ...).
  explicit ActiveUnitScope(int unit);
  ~ActiveUnitScope();
  ActiveUnitScope(const ActiveUnitScope&) = delete;
  ActiveUnitScope& operator=(const ActiveUnitScope&) = delete;

 private:
  GLint previous_ = GL_TEXTURE0;
};

class ClientUnitScope {
 public:
  // Remembers the client active unit; select() changes it as often as needed.
  ClientUnitScope();
  ~ClientUnitScope();
  void select(int unit);
  ClientUnitScope(const ClientUnitScope&) = delete;
  ClientUnitScope& operator=(const ClientUnitScope&) = delete;

 private:
  GLint previous_ = GL_TEXTURE0;
};

class ProgramScope {
 public:
  explicit ProgramScope(GLuint program);
  ~ProgramScope();
  ProgramScope(const ProgramScope&) = delete;
  ProgramScope& operator=(const ProgramScope&) = delete;

 private:
  GLint previous_ = 0;
};

// The texture parameters a pass may change on a texture it reads, saved and
// put back at the end of the scope. The texture is bound on the active unit
// while it is read and written; that unit's binding is kept.
class TextureParamScope {
 public:
  TextureParamScope() = default;
  ~TextureParamScope();
  // Saves the parameters of `texture` (0 does nothing), then sets the wrap
  // modes of S and T and the min and mag filter; 0 keeps a setting.
  void change(GLuint texture, GLint wrapS, GLint wrapT, GLint filter);
  TextureParamScope(const TextureParamScope&) = delete;
  TextureParamScope& operator=(const TextureParamScope&) = delete;

 private:
  GLuint texture_ = 0;
  GLint wrapS_ = 0, wrapT_ = 0, minFilter_ = 0, magFilter_ = 0;
};

// Texture units the engine uses and saves (the context's units beyond these
// are left alone).
inline constexpr int kSavedTextureUnits = 4;

}  // namespace pelmar::gpu
