// Tests of the GL entry-point table and loader (with a fake GetProcAddress and
// on the real headless context) and of the whole-word extension matcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/gl_entry.h"
#include "support/gl_fixture.h"

namespace pelmar {
namespace {

// A driver that lacks the names in `absent` and records what was asked for.
std::set<std::string> absent;
std::vector<std::string> asked;
int anything;
void* fakeProc(const char* name) {
  asked.emplace_back(name);
  return absent.count(name) ? nullptr : &anything;
}

// A context that offers everything the table needs.
constexpr const char* kAllExtensions =
    "GL_ARB_multisample GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit "
    "GL_ARB_vertex_buffer_object GL_ARB_framebuffer_object";
constexpr GLContextStrings kFullContext{"4.5 (Compatibility Profile) Mesa 22.3.6", kAllExtensions};

std::vector<std::string> loadWithout(std::set<std::string> names, GLEntryPoints& table,
                                     const GLContextStrings& context = kFullContext) {
  absent = std::move(names);
  asked.clear();
  std::vector<std::string> missing{"left over from an earlier call"};
  const bool complete = loadGLEntryPoints(table, missing, &fakeProc, context);
  EXPECT_EQ(complete, missing.empty());
  return missing;
}

TEST(GLEntryPoints, NamesAreDistinctAndAskedForInTableOrder) {
  const std::set<std::string> distinct(std::begin(glEntryPointNames), std::end(glEntryPointNames));
  EXPECT_EQ(distinct.size(), 69u);
  GLEntryPoints table;
  EXPECT_TRUE(loadWithout({}, table).empty());
  EXPECT_EQ(asked, std::vector<std::string>(std::begin(glEntryPointNames), std::end(glEntryPointNames)));
  EXPECT_EQ(reinterpret_cast<void*>(table.glDisableVertexAttribArray), &anything);
}

TEST(GLEntryPoints, ADriverLackingOnlyTheBlitReportsExactlyThatName) {
  GLEntryPoints table;
  EXPECT_EQ(loadWithout({"glBlitFramebufferEXT"}, table), std::vector<std::string>{"glBlitFramebufferEXT"});
  EXPECT_EQ(table.glBlitFramebufferEXT, nullptr);
  EXPECT_NE(table.glGenerateMipmapEXT, nullptr);
  EXPECT_NE(table.glDrawBuffers, nullptr);
}

TEST(GLEntryPoints, MissingNamesFollowTableOrderAndSuffixedTwinsAreRequiredOnTheirOwn) {
  GLEntryPoints table;
  // Asked out of order; a core name and its suffixed twin do not stand in for
  // each other.
  EXPECT_EQ(
      loadWithout({"glDisableVertexAttribArray", "glGenBuffersARB", "glActiveTexture", "glGenerateMipmapEXT"}, table),
      (std::vector<std::string>{"glActiveTexture", "glGenerateMipmapEXT", "glGenBuffersARB",
                                "glDisableVertexAttribArray"}));
  EXPECT_NE(table.glGenerateMipmap, nullptr);
  EXPECT_NE(table.glGenBuffers, nullptr);
}

// GLX and EGL give an address for any name, so what a context offers must come
// from its version and extension strings: the fake driver here answers every
// name, and only the strings decide.
TEST(GLEntryPoints, WhatTheContextDoesNotOfferIsMissingEvenWhenTheDriverGivesAnAddress) {
  const char* withoutBlit = "GL_EXT_framebuffer_object GL_EXT_framebuffer_multisample GL_ARB_vertex_buffer_object";
  struct Case {
    const char* what;
    GLContextStrings context;
    std::vector<std::string> missing;
  } cases[] = {
      {"everything", kFullContext, {}},
      {"GL 3.0 without the blit extension", {"3.0 Mesa 9.2", withoutBlit}, {"glBlitFramebufferEXT"}},
      {"GL 2.1: the core mipmap call needs 3.0 or ARB_framebuffer_object",
       {"2.1 Mesa 9.2", withoutBlit},
       {"glGenerateMipmap", "glBlitFramebufferEXT"}},
      {"GL 2.1 with ARB_framebuffer_object", {"2.1", kAllExtensions}, {}},
      {"version 10.0 reads as ten, not one", {"10.0", kAllExtensions}, {}},
  };
  for (const Case& c : cases) {
    GLEntryPoints table;
    EXPECT_EQ(loadWithout({}, table, c.context), c.missing) << c.what;
  }
  // A name the context does not offer gets no address, stub or not.
  GLEntryPoints table;
  loadWithout({}, table, {"3.0", withoutBlit});
  EXPECT_EQ(table.glBlitFramebufferEXT, nullptr);
  EXPECT_NE(table.glBindFramebufferEXT, nullptr);

  // GL 1.5: separate blend equations, draw buffers and GLSL need 2.0; the
  // buffer objects (1.5) and the extension names are there.
  const std::vector<std::string> v15 = loadWithout({}, table, {"1.5.0", kAllExtensions});
  auto has = [](const std::vector<std::string>& list, const char* name) {
    return std::find(list.begin(), list.end(), name) != list.end();
  };
  for (const char* name : {"glBlendEquationSeparate", "glDrawBuffers", "glCreateShader", "glUniformMatrix4fv",
                           "glDisableVertexAttribArray"})
    EXPECT_TRUE(has(v15, name)) << name;
  for (const char* name : {"glActiveTexture", "glBlendFuncSeparate", "glBindBuffer", "glBindFramebufferEXT"})
    EXPECT_FALSE(has(v15, name)) << name;

  // No extensions at all: every suffixed name is missing and no core one.
  const std::vector<std::string> bare = loadWithout({}, table, {"4.5", ""});
  ASSERT_EQ(bare.size(), 26u);
  EXPECT_EQ(bare.front(), "glIsRenderbufferEXT");
  EXPECT_EQ(bare.back(), "glGetBufferParameterivARB");
  for (const std::string& name : bare) EXPECT_TRUE(name.ends_with("EXT") || name.ends_with("ARB")) << name;

  // An unreadable version offers no core name.
  const std::vector<std::string> noVersion = loadWithout({}, table, {"OpenGL ES", kAllExtensions});
  ASSERT_FALSE(noVersion.empty());
  EXPECT_EQ(noVersion.front(), "glActiveTexture");
  EXPECT_FALSE(has(noVersion, "glGenerateMipmap"));  // ARB_framebuffer_object offers it
}

TEST(GLEntryPoints, ExtensionNamesMatchOnlyAsWholeWords) {
  struct Case {
    const char* list;
    const char* name;
    bool has;
  } cases[] = {
      {"GL_ARB_multisample", "GL_ARB_multisample", true},
      {"GL_A GL_B GL_ARB_multisample", "GL_ARB_multisample", true},    // last word
      {"GL_ARB_multisample GL_B", "GL_ARB_multisample", true},         // first word
      {"  GL_A   GL_ARB_multisample  ", "GL_ARB_multisample", true},   // runs of spaces
      {"GL_ARB_multisample_extra GL_B", "GL_ARB_multisample", false},  // longer name
      {"GL_A GL_ARB_multisampleX", "GL_ARB_multisample", false},       // longer, last
      {"GL_XGL_ARB_multisample", "GL_ARB_multisample", false},         // inside a word
      {"GL_ARB_multi", "GL_ARB_multisample", false},                   // list ends early
      {"", "GL_ARB_multisample", false},
      {nullptr, "GL_ARB_multisample", false},
      {"GL_A GL_B ", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(extensionListHas(c.list, c.name), c.has) << '"' << (c.list ? c.list : "(null)") << "\" / " << c.name;
}

class GLEntryPointsGLTest : public GLTestBase {};

TEST_F(GLEntryPointsGLTest, AllEntryPointsLoadOnTheHeadlessContextAndWork) {
  std::vector<std::string> missing;
  EXPECT_TRUE(loadGLEntryPoints(missing, window()->procAddress()));
  EXPECT_TRUE(missing.empty());
  // Call through the table: a framebuffer object and a shader program.
  GLuint fbo = 0;
  gl().glGenFramebuffersEXT(1, &fbo);
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
  EXPECT_EQ(gl().glIsFramebufferEXT(fbo), GL_TRUE);
  gl().glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  gl().glDeleteFramebuffersEXT(1, &fbo);
  GLuint program = gl().glCreateProgram();
  EXPECT_NE(program, 0u);
  gl().glDeleteProgram(program);
  expectNoGLError();
}

TEST_F(GLEntryPointsGLTest, DriverExtensionStringIsSearchedByWholeWord) {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(hasGLExtension("GL_ARB_multisample"));
  EXPECT_TRUE(hasGLExtension("GL_EXT_framebuffer_object"));
  EXPECT_FALSE(hasGLExtension("GL_EXT_framebuffer"));  // a prefix of real names
  std::string s(list);
  s.erase(s.find_last_not_of(' ') + 1);
  const std::string lastWord = s.substr(s.rfind(' ') + 1);
  EXPECT_TRUE(hasGLExtension(lastWord.c_str())) << lastWord;
}

}  // namespace
}  // namespace pelmar
