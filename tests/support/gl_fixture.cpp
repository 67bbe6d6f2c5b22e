// gl_fixture.cpp: the shared headless context behind GLTestBase.
#include "support/gl_fixture.h"

#include <memory>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "platform/png_write.h"

namespace pelmar {
namespace {

struct SharedContext {
  std::unique_ptr<HeadlessWindow> window;
  std::string failure;  // why there is no window
};

SharedContext& shared() {
  // A static local initialised from a lambda builds the context once, on the first call. The
  // window, or the reason it is missing, then lasts for the whole process and is shared by every
  // test.
  static SharedContext context = [] {
    SharedContext c;
    std::string error;
    c.window = createHeadlessGL(GLTestBase::kDefaultSize, GLTestBase::kDefaultSize, error);
    // The error is kept so that each later test skips with the same reason instead of creating a
    // context again.
    if (!c.window) c.failure = "no headless EGL context: " + error;
    return c;
  }();
  return context;
}

}  // namespace

HeadlessWindow* GLTestBase::window() { return shared().window.get(); }

void GLTestBase::SetUp() {
  if (window() == nullptr) GTEST_SKIP() << shared().failure;
  // Another test may have made its own context current (the window tests do).
  ASSERT_TRUE(window()->makeCurrent()) << "cannot make the headless context current again";
  // An earlier test may have resized the shared pbuffer through useSize, so each test starts again
  // from kDefaultSize square.
  if (width() != kDefaultSize || height() != kDefaultSize) useSize(kDefaultSize, kDefaultSize);
  glViewport(0, 0, kDefaultSize, kDefaultSize);
  // Pending errors are drained so that expectNoGLError reports only the errors of the test itself.
  while (glGetError() != GL_NO_ERROR) {}
}

void GLTestBase::useSize(int w, int h) {
  ASSERT_TRUE(window()->resize(w, h)) << "cannot resize the pbuffer to " << w << "x" << h;
}

int GLTestBase::width() const { return window()->width(); }
int GLTestBase::height() const { return window()->height(); }

std::vector<uint8_t> GLTestBase::readPixelsRGBA() const { return readPixels(width(), height()); }

void GLTestBase::expectNoGLError() {
  // glGetError returns one flag per call, so it is read until it gives GL_NO_ERROR.
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    ADD_FAILURE() << "GL error 0x" << std::hex << e << " (" << gluErrorString(e) << ")";
}

}  // namespace pelmar
