// Shader programs, built once per class and context.
//
//   UniformSpec     - a uniform's name and, for a sampler, its texture unit
//   PELMAR_UNIFORMS, PELMAR_ATTRIBUTES - a program's names declared once:
//                     the list gives the index enum and the names in order
//   ProgramSource   - a class's vertex and fragment files (embedded at build
//                     time) and the uniform and attribute names it sets
//   RegisteredProgram - a ProgramSource of the engine, listed in
//                     registeredPrograms() (the shader test builds them all)
//   GpuProgram      - the linked program and its locations, looked up once;
//                     its samplers set to their units once, after linking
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
#include <span>
#include <string>
#include <vector>

#include "base/gl.h"

namespace pelmar::gpu {

inline constexpr int kMaxProgramNames = 24;

struct UniformSpec {
  const char* name;
  // A sampler's texture unit, set once after linking; -1: a value the class
  // sets itself.
  int samplerUnit;
};

// A program's uniforms, written once as LIST(S, U): S(name, unit) for a
// sampler, U(name) for a value, e.g.
//   #define CONTRAST_UNIFORMS(S, U) S(inputTexture, 0) U(factor) U(offset)
//   PELMAR_UNIFORMS(CONTRAST_UNIFORMS)
// declares `enum Uniform { inputTexture, factor, offset, kUniformCount }` and
// `kUniforms[]` with the names (and units) in the same order, in the scope
// where it stands (a namespace per program).
#define PELMAR_UNIFORM_ENUM_S(name, unit) name,
#define PELMAR_UNIFORM_ENUM_U(name) name,
#define PELMAR_UNIFORM_SPEC_S(name, unit) {#name, unit},
#define PELMAR_UNIFORM_SPEC_U(name) {#name, -1},
#define PELMAR_UNIFORMS(LIST)                                                                                     \
  enum Uniform : int { LIST(PELMAR_UNIFORM_ENUM_S, PELMAR_UNIFORM_ENUM_U) kUniformCount };                        \
  inline constexpr ::pelmar::gpu::UniformSpec kUniforms[] = {LIST(PELMAR_UNIFORM_SPEC_S, PELMAR_UNIFORM_SPEC_U)}; \
  static_assert(kUniformCount <= ::pelmar::gpu::kMaxProgramNames);
// The same for vertex attributes, LIST(A) with A(name): `enum Attribute`
// and `kAttributes[]`.
#define PELMAR_ATTRIBUTE_ENUM(name) name,
#define PELMAR_ATTRIBUTE_NAME(name) #name,
#define PELMAR_ATTRIBUTES(LIST)                                               \
  enum Attribute : int { LIST(PELMAR_ATTRIBUTE_ENUM) kAttributeCount };       \
  inline constexpr const char* kAttributes[] = {LIST(PELMAR_ATTRIBUTE_NAME)}; \
  static_assert(kAttributeCount <= ::pelmar::gpu::kMaxProgramNames);

struct ProgramSource {
  const char* className;
  const char* vertex;    // null: the fixed-function vertex stage
  const char* fragment;  // null: the fixed-function fragment stage
  // Uniforms and attributes in the order the class refers to them (at most
  // kMaxProgramNames of each).
  std::span<const UniformSpec> uniforms = {};
  std::span<const char* const> attributes = {};
};

// A program of the engine: constructed at namespace scope, it adds itself to
// registeredPrograms().
struct RegisteredProgram : ProgramSource {
  RegisteredProgram(const char* className, const char* vertex, const char* fragment,
                    std::span<const UniformSpec> uniforms, std::span<const char* const> attributes = {});
};
// Every RegisteredProgram of the program's translation units, in the order
// they were constructed.
const std::vector<const ProgramSource*>& registeredPrograms();

class GpuProgram {
 public:
  GLuint id() const { return program_; }
  bool ok() const { return program_ != 0; }
  // Location of the i-th uniform (attribute) of the source; -1 when the
  // program lacks it or failed.
  GLint uniform(int i) const { return i >= 0 && i < kMaxProgramNames ? uniforms_[i] : -1; }
  GLint attribute(int i) const { return i >= 0 && i < kMaxProgramNames ? attributes_[i] : -1; }
  // Whether the program has its own vertex stage, and whether its fragment
  // stage may discard (the word appears in it): a full-screen pass with
  // either may not write every pixel of its target.
  bool hasVertexStage() const { return vertexStage_; }
  bool mayDiscard() const { return mayDiscard_; }

  // Builds from `source`; an empty `error` on success.
  void build(const ProgramSource& source, std::string& error);
  void release();

 private:
  GLuint program_ = 0;
  bool vertexStage_ = false;
  bool mayDiscard_ = false;
  GLint uniforms_[kMaxProgramNames];
  GLint attributes_[kMaxProgramNames];
};

// The program of `source` (keyed by its address) in the current context,
// built on the first call. A failure is reported once and gives a program
// whose id is 0.
const GpuProgram& sharedProgram(const ProgramSource& source);

// Stage text with its include lines replaced; `error` names a missing include.
std::string expandIncludes(const char* text, std::string& error);

// Whether `name` is a program object of the current context.
bool isProgram(GLuint name);

// Deletes the shared programs and the pool's render textures. Called when the
// context is about to go away, after the graph that used them is gone.
void releaseContextObjects();

}  // namespace pelmar::gpu
