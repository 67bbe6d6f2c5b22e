// gl_entry.h: the process-wide table of OpenGL entry points fetched at run
// time (everything beyond GL 1.x: multitexturing, separate blending, framebuffer
// and renderbuffer objects, the multisample resolve blit, buffer objects, GLSL
// shaders, uniforms and vertex attributes), its loader, and the whole-word
// test for a name in the driver's extension string.
//
//   GLRequirement
//   PELMAR_GL_ENTRY_POINTS (the list, in loading order, with what makes each name available)
//   GLEntryPoints and gl()
//   glEntryPointNames, glEntryPointRequirements
//   loadGLEntryPoints
//   extensionListHas, hasGLExtension
#pragma once
#include <iterator>
#include <string>
#include <vector>

#include "base/gl.h"

// Mesa's gl.h declares GL 1.3 itself, which hides glext.h's typedef for this
// one; the prototype gives the same type.
using PelmarClientActiveTextureProc = decltype(&::glClientActiveTexture);

namespace pelmar {
// What makes an entry point available: a context of at least major.minor
// (major 0: no version does), or `extension` in its extension string (null:
// no extension does).
struct GLRequirement {
  int major;
  int minor;
  const char* extension;
};
}  // namespace pelmar

// X(typedef, name, requirement) for every fetched entry point, in loading order.
// Each name is required on its own: a core name and its suffixed twin are
// separate slots. The requirement says what makes the name available in a
// context: a GL version (core names), an extension (suffixed names), or either.
#define PELMAR_GL_CORE(major, minor) (::pelmar::GLRequirement{major, minor, nullptr})
#define PELMAR_GL_EXT(extension) (::pelmar::GLRequirement{0, 0, #extension})
#define PELMAR_GL_CORE_OR_EXT(major, minor, extension) (::pelmar::GLRequirement{major, minor, #extension})
#define PELMAR_GL_ENTRY_POINTS(X)                                                                                      \
  /* multitexturing, blending, mipmaps */                                                                              \
  X(PFNGLACTIVETEXTUREPROC, glActiveTexture, PELMAR_GL_CORE(1, 3))                                                     \
  X(PelmarClientActiveTextureProc, glClientActiveTexture, PELMAR_GL_CORE(1, 3))                                        \
  X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate, PELMAR_GL_CORE(1, 4))                                             \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate, PELMAR_GL_CORE(2, 0))                                     \
  X(PFNGLBLENDCOLORPROC, glBlendColor, PELMAR_GL_CORE(1, 4))                                                           \
  X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap, PELMAR_GL_CORE_OR_EXT(3, 0, GL_ARB_framebuffer_object))                 \
  /* renderbuffers */                                                                                                  \
  X(PFNGLISRENDERBUFFEREXTPROC, glIsRenderbufferEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                         \
  X(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                     \
  X(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))               \
  X(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                     \
  X(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))               \
  X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, glRenderbufferStorageMultisampleEXT,                                   \
    PELMAR_GL_EXT(GL_EXT_framebuffer_multisample))                                                                     \
  X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, glGetRenderbufferParameterivEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object)) \
  /* framebuffers, resolve blit, draw buffers */                                                                       \
  X(PFNGLISFRAMEBUFFEREXTPROC, glIsFramebufferEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                           \
  X(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                       \
  X(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                 \
  X(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                       \
  X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))         \
  X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, glFramebufferTexture1DEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))             \
  X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, glFramebufferTexture2DEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))             \
  X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, glFramebufferTexture3DEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))             \
  X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))       \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, glGetFramebufferAttachmentParameterivEXT,                         \
    PELMAR_GL_EXT(GL_EXT_framebuffer_object))                                                                          \
  X(PFNGLGENERATEMIPMAPEXTPROC, glGenerateMipmapEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_object))                         \
  X(PFNGLBLITFRAMEBUFFEREXTPROC, glBlitFramebufferEXT, PELMAR_GL_EXT(GL_EXT_framebuffer_blit))                         \
  X(PFNGLDRAWBUFFERSPROC, glDrawBuffers, PELMAR_GL_CORE(2, 0))                                                         \
  /* buffer objects (ARB names) */                                                                                     \
  X(PFNGLGENBUFFERSARBPROC, glGenBuffersARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))                               \
  X(PFNGLBINDBUFFERARBPROC, glBindBufferARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))                               \
  X(PFNGLBUFFERDATAARBPROC, glBufferDataARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))                               \
  X(PFNGLMAPBUFFERARBPROC, glMapBufferARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))                                 \
  X(PFNGLUNMAPBUFFERARBPROC, glUnmapBufferARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))                             \
  X(PFNGLDELETEBUFFERSARBPROC, glDeleteBuffersARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))                         \
  X(PFNGLGETBUFFERPARAMETERIVARBPROC, glGetBufferParameterivARB, PELMAR_GL_EXT(GL_ARB_vertex_buffer_object))           \
  /* buffer objects (core names) */                                                                                    \
  X(PFNGLGENBUFFERSPROC, glGenBuffers, PELMAR_GL_CORE(1, 5))                                                           \
  X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers, PELMAR_GL_CORE(1, 5))                                                     \
  X(PFNGLBINDBUFFERPROC, glBindBuffer, PELMAR_GL_CORE(1, 5))                                                           \
  X(PFNGLBUFFERDATAPROC, glBufferData, PELMAR_GL_CORE(1, 5))                                                           \
  X(PFNGLMAPBUFFERPROC, glMapBuffer, PELMAR_GL_CORE(1, 5))                                                             \
  X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer, PELMAR_GL_CORE(1, 5))                                                         \
  /* shaders and programs */                                                                                           \
  X(PFNGLCREATESHADERPROC, glCreateShader, PELMAR_GL_CORE(2, 0))                                                       \
  X(PFNGLDELETESHADERPROC, glDeleteShader, PELMAR_GL_CORE(2, 0))                                                       \
  X(PFNGLSHADERSOURCEPROC, glShaderSource, PELMAR_GL_CORE(2, 0))                                                       \
  X(PFNGLCOMPILESHADERPROC, glCompileShader, PELMAR_GL_CORE(2, 0))                                                     \
  X(PFNGLATTACHSHADERPROC, glAttachShader, PELMAR_GL_CORE(2, 0))                                                       \
  X(PFNGLDETACHSHADERPROC, glDetachShader, PELMAR_GL_CORE(2, 0))                                                       \
  X(PFNGLCREATEPROGRAMPROC, glCreateProgram, PELMAR_GL_CORE(2, 0))                                                     \
  X(PFNGLDELETEPROGRAMPROC, glDeleteProgram, PELMAR_GL_CORE(2, 0))                                                     \
  X(PFNGLLINKPROGRAMPROC, glLinkProgram, PELMAR_GL_CORE(2, 0))                                                         \
  X(PFNGLUSEPROGRAMPROC, glUseProgram, PELMAR_GL_CORE(2, 0))                                                           \
  X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation, PELMAR_GL_CORE(2, 0))                                             \
  X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation, PELMAR_GL_CORE(2, 0))                                           \
  /* constant vertex attributes */                                                                                     \
  X(PFNGLVERTEXATTRIB1FPROC, glVertexAttrib1f, PELMAR_GL_CORE(2, 0))                                                   \
  X(PFNGLVERTEXATTRIB2FPROC, glVertexAttrib2f, PELMAR_GL_CORE(2, 0))                                                   \
  X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f, PELMAR_GL_CORE(2, 0))                                                   \
  /* uniforms and vertex attribute arrays */                                                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation, PELMAR_GL_CORE(2, 0))                                           \
  X(PFNGLUNIFORM1IPROC, glUniform1i, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM1IVPROC, glUniform1iv, PELMAR_GL_CORE(2, 0))                                                           \
  X(PFNGLUNIFORM2IPROC, glUniform2i, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM4IPROC, glUniform4i, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM1FPROC, glUniform1f, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM1FVPROC, glUniform1fv, PELMAR_GL_CORE(2, 0))                                                           \
  X(PFNGLUNIFORM2FPROC, glUniform2f, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM3FPROC, glUniform3f, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM4FPROC, glUniform4f, PELMAR_GL_CORE(2, 0))                                                             \
  X(PFNGLUNIFORM4FVPROC, glUniform4fv, PELMAR_GL_CORE(2, 0))                                                           \
  X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv, PELMAR_GL_CORE(2, 0))                                               \
  X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer, PELMAR_GL_CORE(2, 0))                                         \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray, PELMAR_GL_CORE(2, 0))                                 \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray, PELMAR_GL_CORE(2, 0))

namespace pelmar {

// One typed pointer per entry point; all null until loadGLEntryPoints runs.
struct GLEntryPoints {
#define PELMAR_GL_SLOT(type, name, requirement) type name = nullptr;
  PELMAR_GL_ENTRY_POINTS(PELMAR_GL_SLOT)
#undef PELMAR_GL_SLOT
};

// The process-wide table the engine calls through, e.g. gl().glUseProgram(0).
GLEntryPoints& gl();

// The names as passed to GetProcAddress, in table order.
#define PELMAR_GL_NAME(type, name, requirement) #name,
inline constexpr const char* glEntryPointNames[] = {PELMAR_GL_ENTRY_POINTS(PELMAR_GL_NAME)};
#undef PELMAR_GL_NAME
static_assert(std::size(glEntryPointNames) == 69, "the entry-point list has 69 names");
static_assert(sizeof(GLEntryPoints) == std::size(glEntryPointNames) * sizeof(void*), "one slot per name");

// The requirement of each name, in table order.
#define PELMAR_GL_REQUIREMENT(type, name, requirement) requirement,
inline constexpr GLRequirement glEntryPointRequirements[] = {PELMAR_GL_ENTRY_POINTS(PELMAR_GL_REQUIREMENT)};
#undef PELMAR_GL_REQUIREMENT
static_assert(std::size(glEntryPointRequirements) == std::size(glEntryPointNames), "one requirement per name");

// What a context offers: its GL_VERSION and GL_EXTENSIONS strings.
struct GLContextStrings {
  const char* version;
  const char* extensions;
};

// True when a context with these strings offers the entry points of `r`. The
// version string starts with "major.minor" (anything else counts as 0.0).
bool glRequirementMet(const GLRequirement& r, const GLContextStrings& context);

// Fills every slot of gl() for the current context and lists, in table order,
// the names it does not offer; `missing` is cleared first. A name is offered
// when the context's version or extension string says so (GLX and EGL hand out
// a non-null address for any name, so the address alone proves nothing) and
// getProc gives an address for it. A name not offered gets a null slot.
// Returns true when nothing is missing. Needs a current context.
bool loadGLEntryPoints(std::vector<std::string>& missing, void* (*getProc)(const char*));
// The same into another table for a context described by `context` (tests use
// a local table, a fake getProc and made-up strings).
bool loadGLEntryPoints(GLEntryPoints& table, std::vector<std::string>& missing, void* (*getProc)(const char*),
                       const GLContextStrings& context);

// True when `name` is one whole space-separated word of `list`. A null or empty
// list, or an empty name, gives false.
bool extensionListHas(const char* list, const char* name);

// extensionListHas over glGetString(GL_EXTENSIONS) of the current context.
bool hasGLExtension(const char* name);

}  // namespace pelmar
