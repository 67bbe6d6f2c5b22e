// Shader programs, built once per class and context.
//
//   ProgramSource   - a class's vertex and fragment files (embedded at build
//                     time) and the uniform and attribute names it sets
//   GpuProgram      - the linked program and its locations, looked up once
//   sharedProgram   - the program of a source, built on first use
//   releaseContextObjects - deletes every program and pooled render texture
//                     before the context goes away
//
// A shader file may hold the line `#include "name.glsl"`; it is replaced by
// the embedded file of that name from src/gpu/shaders/ (the pieces several
// shaders repeat). Compile and link status are checked; a failure prints the
// log once on stderr with the class name, and the program is then 0, so the
// class draws as it would with a program that does nothing.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "base/gl.h"

namespace pelmar::gpu {

inline constexpr int kMaxProgramNames = 24;

struct ProgramSource {
  const char* className;
  const char* vertex;    // null: the fixed-function vertex stage
  const char* fragment;  // null: the fixed-function fragment stage
  // Uniforms and attributes in the order the class refers to them.
  const char* uniforms[kMaxProgramNames] = {};
  const char* attributes[kMaxProgramNames] = {};
};

class GpuProgram {
 public:
  GLuint id() const { return program_; }
  bool ok() const { return program_ != 0; }
  // Location of the i-th uniform (attribute) of the source; -1 when the
  // program lacks it or failed.
  GLint uniform(int i) const { return i >= 0 && i < kMaxProgramNames ? uniforms_[i] : -1; }
  GLint attribute(int i) const { return i >= 0 && i < kMaxProgramNames ? attributes_[i] : -1; }

  // Builds from `source`; an empty `error` on success.
  void build(const ProgramSource& source, std::string& error);
  void release();

 private:
  GLuint program_ = 0;
  GLint uniforms_[kMaxProgramNames];
  GLint attributes_[kMaxProgramNames];
};

// The program of `source` (keyed by its address) in the current context,
// built on the first call. A failure is reported once and gives a program
// whose id is 0.
const GpuProgram& sharedProgram(const ProgramSource& source);

// Stage text with its include lines replaced; `error` names a missing include.
std::string expandIncludes(const char* text, std::string& error);

// Compiles and links without caching or printing: for the shader test.
bool checkProgram(const char* vertex, const char* fragment, std::string& log);

// Every shader pair of the project as (name, vertex, fragment), from the
// files beside the operators; either stage may be null.
struct ShaderFile {
  const char* name;
  const char* vertex;
  const char* fragment;
};
const std::vector<ShaderFile>& allShaderFiles();

// Whether `name` is a program object of the current context.
bool isProgram(GLuint name);

// Deletes the shared programs and the pool's render textures. Called when the
// context is about to go away, after the graph that used them is gone.
void releaseContextObjects();

}  // namespace pelmar::gpu
