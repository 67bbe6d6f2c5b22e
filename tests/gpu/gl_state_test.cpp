// The GL state scopes: restoring what they changed, at any nesting depth
// (deeper than GL's own stacks), for the attribute bracket, the three matrix
// stacks, the texture units, the program and texture parameters.
#include <gtest/gtest.h>

#include "base/gl_entry.h"
#include "gpu/gl_state.h"
#include "support/gl_fixture.h"
#include "support/gl_state_capture.h"

namespace pelmar::testing {
namespace {

class GLStateScopeTest : public GLTestBase {
 protected:
  void SetUp() override {
    GLTestBase::SetUp();
    if (IsSkipped()) return;
    for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
      glMatrixMode(mode);
      glLoadIdentity();
    }
  }
};

constexpr int kDeep = 40;  // beyond the 16 attribute and 2..32 matrix levels

// Level `level` sets state of its own inside an attribute bracket and nests
// the next level; when the next level returns, this level's state must be
// back. Returns whether the deepest level had to save its state in C++.
bool nestAttributes(int level, GLuint texture) {
  gpu::AttribScope scope(GL_ALL_ATTRIB_BITS);
  const float width = float(1 + level % 7);
  glLineWidth(width);
  (level % 2 ? glEnable : glDisable)(GL_BLEND);
  glDepthFunc(level % 2 ? GL_LEQUAL : GL_GREATER);
  const float emission[4] = {level / 64.0f, 0, 0, 1};
  glMaterialfv(GL_FRONT, GL_EMISSION, emission);
  glViewport(0, 0, 8 + level, 8);
  gl().glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, level % 2 ? texture : 0);
  gl().glActiveTexture(GL_TEXTURE0);
  const GLStateRecord mine = captureGLState();

  bool deepest = scope.savedInCpp();
  if (level + 1 < kDeep) deepest = nestAttributes(level + 1, texture);
  const std::vector<std::string> changed = captureGLState().differences(mine);
  EXPECT_TRUE(changed.empty()) << "level " << level << ": " << changed.front();
  return deepest;
}

bool nestMatrices(GLenum mode, int level) {
  gpu::MatrixScope scope(mode);
  glTranslatef(float(level), 1, 0);
  const GLStateRecord mine = captureGLState();
  bool deepest = scope.savedInCpp();
  if (level + 1 < kDeep) deepest = nestMatrices(mode, level + 1);
  const std::vector<std::string> changed = captureGLState().differences(mine);
  EXPECT_TRUE(changed.empty()) << "level " << level << ": " << changed.front();
  return deepest;
}

TEST_F(GLStateScopeTest, NestingDeeperThanGLsStacksRestoresEveryLevel) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);

  const GLStateRecord before = captureGLState();
  EXPECT_TRUE(nestAttributes(0, texture)) << "the deepest level never left GL's stack";
  EXPECT_TRUE(captureGLState().differences(before).empty());

  for (GLenum mode : {GL_PROJECTION, GL_TEXTURE, GL_MODELVIEW}) {
    SCOPED_TRACE(mode);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_TRUE(nestMatrices(mode, 0)) << "the deepest level never left GL's stack";
    const std::vector<std::string> changed = captureGLState().differences(before);
    EXPECT_TRUE(changed.empty()) << changed.front();
  }
  glDeleteTextures(1, &texture);
  expectNoGLError();
}

// The unit, client unit, program and texture-parameter scopes put back what
// they found; a texture matrix scope on a given unit leaves the active unit.
TEST_F(GLStateScopeTest, UnitProgramAndTextureParameterScopesRestore) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl().glActiveTexture(GL_TEXTURE1);
  gl().glClientActiveTexture(GL_TEXTURE1);
  const GLuint program = gl().glCreateProgram();
  gl().glLinkProgram(program);  // empty: the fixed-function stages
  const GLStateRecord before = captureGLState();
  const GLStateRecord paramsBefore = captureTextureParams(texture, "texture");
  {
    gpu::ActiveUnitScope unit(3);
    gpu::ClientUnitScope client;
    client.select(2);
    gpu::ProgramScope use(program);
    gpu::TextureParamScope params;
    params.change(texture, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_LINEAR);
    gpu::MatrixScope uv(GL_TEXTURE, true, 2);
    const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    uv.multiply(shift);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    // Wrap S, wrap T and the min filter changed; the mag filter was linear.
    EXPECT_EQ(captureTextureParams(texture, "texture").differences(paramsBefore).size(), 3u);
  }
  const std::vector<std::string> changed = captureGLState().differences(before);
  EXPECT_TRUE(changed.empty()) << changed.front();
  EXPECT_TRUE(captureTextureParams(texture, "texture").differences(paramsBefore).empty());
  gl().glActiveTexture(GL_TEXTURE0);
  gl().glClientActiveTexture(GL_TEXTURE0);
  gl().glDeleteProgram(program);
  glDeleteTextures(1, &texture);
  expectNoGLError();
}

}  // namespace
}  // namespace pelmar::testing
