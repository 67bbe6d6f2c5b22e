// Program building, the per-context cache and include expansion.
#include "gpu/program.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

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
GLAPI void APIENTRY glGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length,
                                        GLchar* log);
}

namespace pelmar::gpu {

namespace {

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

std::map<const ProgramSource*, GpuProgram>& cache() {
  static std::map<const ProgramSource*, GpuProgram> programs;
  return programs;
}

}  // namespace

std::string expandIncludes(const char* text, std::string& error) {
  static const char kDirective[] = "#include \"";
  std::string out;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    const std::string line(p, length);
    if (line.rfind(kDirective, 0) == 0) {
      const size_t close = line.find('"', sizeof kDirective - 1);
      const std::string name = line.substr(sizeof kDirective - 1, close - (sizeof kDirective - 1));
      const char* included = nullptr;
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
    p += length + (end ? 1 : 0);
  }
  return out;
}

void GpuProgram::build(const ProgramSource& source, std::string& error) {
  for (int i = 0; i < kMaxProgramNames; ++i) uniforms_[i] = attributes_[i] = -1;
  program_ = link(source.vertex, source.fragment, error);
  if (!program_) return;
  const GLEntryPoints& g = gl();
  for (int i = 0; i < kMaxProgramNames; ++i) {
    if (source.uniforms[i]) uniforms_[i] = g.glGetUniformLocation(program_, source.uniforms[i]);
    if (source.attributes[i]) attributes_[i] = g.glGetAttribLocation(program_, source.attributes[i]);
  }
}

void GpuProgram::release() {
  if (program_) gl().glDeleteProgram(program_);
  program_ = 0;
}

const GpuProgram& sharedProgram(const ProgramSource& source) {
  auto [it, inserted] = cache().try_emplace(&source);
  if (inserted) {
    std::string error;
    it->second.build(source, error);
    if (!error.empty())
      std::fprintf(stderr, "pelmar: the shader program of %s does not build: %s\n", source.className,
                   error.c_str());
  }
  return it->second;
}

bool checkProgram(const char* vertex, const char* fragment, std::string& log) {
  const GLuint program = link(vertex, fragment, log);
  if (program) gl().glDeleteProgram(program);
  return program != 0;
}

const std::vector<ShaderFile>& allShaderFiles() {
  static const std::vector<ShaderFile> files = [] {
    std::vector<ShaderFile> out;
    for (const EmbeddedShader& e : kEmbeddedShaders) {
      const std::string file = e.path;
      const size_t dot = file.rfind('.');
      const std::string ext = file.substr(dot + 1);
      if (ext != "vert" && ext != "frag") continue;
      ShaderFile* entry = nullptr;
      for (ShaderFile& f : out)
        if (file.compare(0, dot, f.name) == 0 && std::strlen(f.name) == dot) entry = &f;
      if (!entry) {
        // The name is the file's path without its extension, kept alive in a
        // static list of strings.
        static std::vector<std::unique_ptr<std::string>> names;
        names.push_back(std::make_unique<std::string>(file.substr(0, dot)));
        out.push_back({names.back()->c_str(), nullptr, nullptr});
        entry = &out.back();
      }
      (ext == "vert" ? entry->vertex : entry->fragment) = e.text;
    }
    return out;
  }();
  return files;
}

bool isProgram(GLuint name) { return ::glIsProgram(name) == GL_TRUE; }

void releaseContextObjects() {
  for (auto& [source, program] : cache()) program.release();
  cache().clear();
  forgetDiscardOutput();
  RenderTexturePool::instance().releaseAll();
}

}  // namespace pelmar::gpu
