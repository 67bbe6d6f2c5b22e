// gl_entry.h: the process-wide table of OpenGL entry points fetched at run
// time (everything beyond GL 1.x: multitexturing, separate blending, framebuffer
// and renderbuffer objects, the multisample resolve blit, buffer objects, GLSL
// shaders, uniforms and vertex attributes), its loader, and the whole-word
// test for a name in the driver's extension string.
//
// Index: PELMAR_GL_ENTRY_POINTS (the list, in loading order) - GLEntryPoints
// and gl() - glEntryPointNames - loadGLEntryPoints - extensionListHas,
// hasGLExtension.
#pragma once
#include <iterator>
#include <string>
#include <vector>

#include "base/gl.h"

// Mesa's gl.h declares GL 1.3 itself, which hides glext.h's typedef for this
// one; the prototype gives the same type.
using PelmarClientActiveTextureProc = decltype(&::glClientActiveTexture);

// X(typedef, name) for every fetched entry point, in loading order. Each name is
// required on its own: a core name and its suffixed twin are separate slots.
#define PELMAR_GL_ENTRY_POINTS(X) \
  /* multitexturing, blending, mipmaps */ \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
  X(PelmarClientActiveTextureProc, glClientActiveTexture) \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate) \
  X(PFNGLBLENDCOLORPROC, glBlendColor) \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap) \
  /* renderbuffers */ \
  X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT) \
  X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT) \
  X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT) \
  X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT) \
  X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT) \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT) \
  X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT) \
  /* framebuffers, resolve blit, draw buffers */ \
  X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT) \
  X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT) \
  X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT) \
  X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT) \
  X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT) \
  X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT) \
  X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT) \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT) \
  X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT) \
  X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT) \
  X(PFNGLDRAWBUFFERSPROC, glDrawBuffers) \
  /* buffer objects (ARB names) */ \
  X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB) \
  X(PFNGLBINDBUFFERARBPROC, glBindBufferARB) \
  X(PFNGLBUFFERDATAARBPROC, glBufferDataARB) \
  X(PFNGLMAPBUFFERARBPROC, glMapBufferARB) \
  X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB) \
  X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB) \
  X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB) \
  /* buffer objects (core names) */ \
  X(PFNGLGENBUFFERSPROC, glGenBuffers) \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
  X(PFNGLBINDBUFFERPROC, glBindBuffer) \
  X(PFNGLBUFFERDATAPROC, glBufferData) \
  X(PFNGLMAPBUFFERPROC, glMapBuffer) \
  X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer) \
  /* shaders and programs */ \
  X(PFNGLCREATESHADERPROC, glCreateShader) \
  X(PFNGLDELETESHADERPROC, glDeleteShader) \
  X(PFNGLSHADERSOURCEPROC, glShaderSource) \
  X(PFNGLCOMPILESHADERPROC, glCompileShader) \
  X(PFNGLATTACHSHADERPROC, glAttachShader) \
  X(PFNGLDETACHSHADERPROC, glDetachShader) \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
  X(PFNGLUSEPROGRAMPROC, glUseProgram) \
  X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation) \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation) \
  /* constant vertex attributes */ \
  X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f) \
  X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f) \
  X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f) \
  /* uniforms and vertex attribute arrays */ \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
  X(PFNGLUNIFORM1IPROC, glUniform1i) \
  X(PFNGLUNIFORM1IVPROC, glUniform1iv) \
  X(PFNGLUNIFORM2IPROC, glUniform2i) \
  X(PFNGLUNIFORM4IPROC, glUniform4i) \
  X(PFNGLUNIFORM1FPROC, glUniform1f) \
  X(PFNGLUNIFORM1FVPROC, glUniform1fv) \
  X(PFNGLUNIFORM2FPROC, glUniform2f) \
  X(PFNGLUNIFORM3FPROC, glUniform3f) \
  X(PFNGLUNIFORM4FPROC, glUniform4f) \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv) \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)

namespace pelmar {

// One typed pointer per entry point; all null until loadGLEntryPoints runs.
struct GLEntryPoints {
#define PELMAR_GL_SLOT(type, name) type name = nullptr;
  PELMAR_GL_ENTRY_POINTS(PELMAR_GL_SLOT)
#undef PELMAR_GL_SLOT
};

// The process-wide table the engine calls through, e.g. gl().glUseProgram(0).
GLEntryPoints& gl();

// The names as passed to GetProcAddress, in table order.
#define PELMAR_GL_NAME(type, name) #name,
inline constexpr const char* glEntryPointNames[] = {PELMAR_GL_ENTRY_POINTS(PELMAR_GL_NAME)};
#undef PELMAR_GL_NAME
static_assert(std::size(glEntryPointNames) == 69, "the entry-point list has 69 names");
static_assert(sizeof(GLEntryPoints) == std::size(glEntryPointNames) * sizeof(void*),
              "one slot per name");

// Fills every slot of gl() through getProc (a null result is stored too) and
// lists, in table order, the names for which it returned null; `missing` is
// cleared first. Returns true when nothing is missing. Needs a current context.
bool loadGLEntryPoints(std::vector<std::string>& missing, void* (*getProc)(const char*));
// The same into another table (tests use a local one with a fake getProc).
bool loadGLEntryPoints(GLEntryPoints& table, std::vector<std::string>& missing,
                       void* (*getProc)(const char*));

// True when `name` is one whole space-separated word of `list`. A null or empty
// list, or an empty name, gives false.
bool extensionListHas(const char* list, const char* name);

// extensionListHas over glGetString(GL_EXTENSIONS) of the current context.
bool hasGLExtension(const char* name);

}  // namespace pelmar
