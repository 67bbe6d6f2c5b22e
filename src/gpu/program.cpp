// Program building, the per-context cache and include expansion.
#include "gpu/program.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "base/gl_entry.h"
#include "gpu/output.h"
#include "gpu/render_texture.h"
#include "shaders/all_shaders.h"

// The status and log queries are not in the entry-point table (its list is
// fixed); libGL exports them and dispatches to the current context, as it
// does for the GL 1.x functions.
extern "C" {
GLAPI void APIENTRY glGetShaderiv(GLuint shader, GLenum pname, GLint* params);
GLAPI void APIENTRY glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* log);
GLAPI void APIENTRY glGetProgramiv(GLuint program, GLenum pname, GLint* params);
GLAPI GLboolean APIENTRY glIsProgram(GLuint program);
GLAPI void APIENTRY glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* log);
}

namespace pelmar::gpu {

namespace {

// The GL_INFO_LOG_LENGTH count includes the terminating null, so the returned string keeps that
// null as its last character. A length of 0 gives an empty string, and no log read is made.
std::string shaderLog(GLuint shader) {
  GLint length = 0;
  ::glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) ::glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log;
}

std::string programLog(GLuint program) {
  GLint length = 0;
  ::glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) ::glGetProgramInfoLog(program, length, nullptr, log.data());
  return log;
}

// Compiles one stage and attaches it; false with the log on failure.
bool attachStage(GLuint program, GLenum stage, const char* text, std::string& log) {
  std::string error;
  // Includes are expanded before any GL object exists, so a missing include fails the stage
  // without creating a shader.
  const std::string source = expandIncludes(text, error);
  if (!error.empty()) {
    log = error;
    return false;
  }
  const GLEntryPoints& g = gl();
  const GLuint shader = g.glCreateShader(stage);
  const char* s = source.c_str();
  g.glShaderSource(shader, 1, &s, nullptr);
  g.glCompileShader(shader);
  GLint compiled = GL_FALSE;
  ::glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    // Only vertex and fragment stages are passed in, so any stage that is not the vertex stage is
    // labelled "fragment".
    log = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage: " + shaderLog(shader);
    g.glDeleteShader(shader);
    return false;
  }
  g.glAttachShader(program, shader);
  // Flagged for deletion; it goes with the program.
  g.glDeleteShader(shader);
  return true;
}

GLuint link(const char* vertex, const char* fragment, std::string& log) {
  const GLEntryPoints& g = gl();
  const GLuint program = g.glCreateProgram();
  // A null stage is skipped and left to fixed function. The first failing stage ends the build, so
  // if the vertex stage fails the fragment stage is never compiled and `log` holds a single
  // message.
  if ((vertex && !attachStage(program, GL_VERTEX_SHADER, vertex, log)) ||
      (fragment && !attachStage(program, GL_FRAGMENT_SHADER, fragment, log))) {
    g.glDeleteProgram(program);
    return 0;
  }
  g.glLinkProgram(program);
  GLint linked = GL_FALSE;
  ::glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    log = "link: " + programLog(program);
    g.glDeleteProgram(program);
    return 0;
  }
  return program;
}

// A function-local static is created on first call, so RegisteredProgram objects constructed at
// namespace scope in any translation unit can register before this file's globals are initialised.
std::vector<const ProgramSource*>& registry() {
  static std::vector<const ProgramSource*> programs;
  return programs;
}

// Keyed by the source's address, so two equal ProgramSource objects are cached separately. A
// failed build stays cached with id 0, which is why its error prints only once.
std::map<const ProgramSource*, GpuProgram>& cache() {
  static std::map<const ProgramSource*, GpuProgram> programs;
  return programs;
}

}  // namespace

// Works line by line, and a directive counts only at the very start of a line. Every output line
// ends in '\n'. For example, "#include \"a.glsl\"\nx" becomes the text of a.glsl, then "\n", then
// "x\n". Included text is pasted as is, so include lines inside it are not expanded again.
std::string expandIncludes(const char* text, std::string& error) {
  static const char kDirective[] = "#include \"";
  std::string out;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    const std::string line(p, length);
    if (line.rfind(kDirective, 0) == 0) {
      // Without a closing quote, find gives npos and the name runs to the end of the line.
      const size_t close = line.find('"', sizeof kDirective - 1);
      const std::string name = line.substr(sizeof kDirective - 1, close - (sizeof kDirective - 1));
      const char* included = nullptr;
      // There is no break, so if several entries share a name, the last one wins.
      for (const EmbeddedShader& e : kEmbeddedShaders)
        if (name == e.file) included = e.text;
      if (!included) {
        error = "no shader include named " + name;
        return {};
      }
      out += included;
      out += '\n';
    } else {
      out += line;
      out += '\n';
    }
    // The step skips the line and its newline. On the last line without a newline, it lands on the
    // terminating null and the loop ends.
    p += length + (end ? 1 : 0);
  }
  return out;
}

void GpuProgram::build(const ProgramSource& source, std::string& error) {
  // Resetting first means a failed build still leaves every uniform() and attribute() at -1.
  for (int i = 0; i < kMaxProgramNames; ++i) uniforms_[i] = attributes_[i] = -1;
  if (source.uniforms.size() > size_t(kMaxProgramNames) || source.attributes.size() > size_t(kMaxProgramNames)) {
    error = "more than " + std::to_string(kMaxProgramNames) + " uniforms or attributes";
    return;
  }
  program_ = link(source.vertex, source.fragment, error);
  if (!program_) return;
  vertexStage_ = source.vertex != nullptr;
  if (source.fragment) {
    std::string ignored;
    // This is a plain substring search, so "discard" inside a comment or a longer identifier also
    // sets the flag. The error can be ignored because link() already expanded this text without
    // one.
    mayDiscard_ = expandIncludes(source.fragment, ignored).find("discard") != std::string::npos;
  }
  const GLEntryPoints& g = gl();
  for (size_t i = 0; i < source.uniforms.size(); ++i)
    uniforms_[i] = g.glGetUniformLocation(program_, source.uniforms[i].name);
  for (size_t i = 0; i < source.attributes.size(); ++i)
    attributes_[i] = g.glGetAttribLocation(program_, source.attributes[i]);
  // The samplers read fixed units: set once, here, not at every use.
  GLint previous = 0;
  // The caller's current program is saved and restored, so building mid-frame does not change
  // which program draws.
  glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
  g.glUseProgram(program_);
  for (size_t i = 0; i < source.uniforms.size(); ++i)
    if (source.uniforms[i].samplerUnit >= 0 && uniforms_[i] >= 0)
      g.glUniform1i(uniforms_[i], source.uniforms[i].samplerUnit);
  g.glUseProgram(GLuint(previous));
}

RegisteredProgram::RegisteredProgram(const char* className, const char* vertex, const char* fragment,
                                     std::span<const UniformSpec> uniforms, std::span<const char* const> attributes)
    : ProgramSource{className, vertex, fragment, uniforms, attributes} {
  registry().push_back(this);
}

const std::vector<const ProgramSource*>& registeredPrograms() { return registry(); }

void GpuProgram::release() {
  // Zeroing program_ makes a second release() do nothing and turns ok() false.
  if (program_) gl().glDeleteProgram(program_);
  program_ = 0;
}

const GpuProgram& sharedProgram(const ProgramSource& source) {
  // try_emplace default-constructs a GpuProgram with id 0 only the first time. After that, the
  // cached entry is returned until releaseContextObjects() empties the cache.
  auto [it, inserted] = cache().try_emplace(&source);
  if (inserted) {
    std::string error;
    it->second.build(source, error);
    if (!error.empty())
      std::fprintf(stderr, "pelmar: the shader program of %s does not build: %s\n", source.className, error.c_str());
  }
  return it->second;
}

bool isProgram(GLuint name) { return ::glIsProgram(name) == GL_TRUE; }

void releaseContextObjects() {
  // Every program is deleted before the cache is cleared. The next sharedProgram() call in a new
  // context then builds afresh instead of reusing names from the old one.
  for (auto& [source, program] : cache()) program.release();
  cache().clear();
  forgetDiscardOutput();
  RenderTexturePool::instance().releaseAll();
}

}  // namespace pelmar::gpu
