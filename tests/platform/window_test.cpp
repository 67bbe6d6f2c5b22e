// Tests of the SDL window (on SDL's offscreen video driver, so no display is
// needed), of its failure without a video system, of the headless size check
// and of error output.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "base/gl.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace pelmar {
namespace {

class WindowGLTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
  void TearDown() override {
    window.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    unsetenv("SDL_VIDEODRIVER");
  }
  void open(int w, int h) {
    DisplaySettings settings;
    settings.width = w;
    settings.height = h;
    settings.fullScreen = 0;
    std::string error;
    window = createWindow(settings, error);
    if (!window) GTEST_SKIP() << "no offscreen SDL window: " << error;
  }
  static std::vector<GLint> viewport() {
    GLint v[4] = {};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
  }
  std::unique_ptr<GLWindow> window;
};

TEST_F(WindowGLTest, WindowHasTheClientSizeTitleAndBuffersAndItsViewportFollowsResizes) {
  open(96, 72);
  EXPECT_EQ(window->width(), 96);
  EXPECT_EQ(window->height(), 72);
  EXPECT_FALSE(window->headless());
  SDL_Window* sdl = SDL_GL_GetCurrentWindow();
  ASSERT_NE(sdl, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "Pelmar/Tessik");
  EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 96, 72}));

  // (Double buffering is not checked: the offscreen driver draws to a pbuffer.)
  GLint depth = 0, stencil = 0, alpha = 0, samples = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  glGetIntegerv(GL_STENCIL_BITS, &stencil);
  glGetIntegerv(GL_ALPHA_BITS, &alpha);
  glGetIntegerv(GL_SAMPLES, &samples);
  EXPECT_EQ(depth, 24);
  EXPECT_EQ(stencil, 8);
  EXPECT_EQ(alpha, 8);
  EXPECT_EQ(samples, window->samples());
  EXPECT_EQ(samples, 4);  // Mesa grants the first request
  auto proc = reinterpret_cast<const GLubyte* (*)(GLenum)>(window->procAddress()("glGetString"));
  ASSERT_NE(proc, nullptr);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(proc(GL_VERSION))).find("Compatibility"), std::string::npos);

  SDL_SetWindowSize(sdl, 120, 50);
  window->pumpMessages();
  EXPECT_EQ(viewport(), (std::vector<GLint>{0, 0, 120, 50}));
  EXPECT_EQ(window->width(), 120);

  window->swapBuffers();
  window->close();
  EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
  window->close();  // a second close does nothing
}

TEST_F(WindowGLTest, EscapeAndClosingTheWindowEndTheProcessWithCodeZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  open(32, 32);
  const Uint32 id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  SDL_Event escape{}, close{}, quit{};
  escape.type = SDL_KEYDOWN;
  escape.key.windowID = id;
  escape.key.keysym.sym = SDLK_ESCAPE;
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = id;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  quit.type = SDL_QUIT;
  for (SDL_Event e : {escape, close, quit}) {
    EXPECT_EXIT(
        {
          SDL_PushEvent(&e);
          window->pumpMessages();
          std::exit(3);  // not reached when the event ends the process
        },
        ::testing::ExitedWithCode(0), "")
        << "event type 0x" << std::hex << e.type;
  }
  // Other keys do nothing.
  SDL_Event other = escape;
  other.key.keysym.sym = SDLK_SPACE;
  SDL_PushEvent(&other);
  window->pumpMessages();
}

// What the process would end in: the code, and whether the window had left
// full screen and given the video system (and with it the display modes) back.
struct Ending {
  int code = -1;
  bool videoStillUp = true;
  bool contextStillCurrent = true;
};
Ending ending;
void recordEnding(int code) {
  ending.code = code;
  ending.videoStillUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
  ending.contextStillCurrent = SDL_GL_GetCurrentWindow() != nullptr;
}

TEST_F(WindowGLTest, EscapeAndClosingAFullScreenWindowGiveTheDisplayBackBeforeTheProcessEnds) {
  for (Uint32 kind : {Uint32(SDL_KEYDOWN), Uint32(SDL_WINDOWEVENT), Uint32(SDL_QUIT)}) {
    DisplaySettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.fullScreen = 1;
    std::string error;
    window = createWindow(settings, error);
    if (!window) GTEST_SKIP() << "no offscreen SDL window: " << error;
    SDL_Window* sdl = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_Event e{};
    e.type = kind;
    e.key.windowID = SDL_GetWindowID(sdl);
    if (kind == SDL_KEYDOWN) e.key.keysym.sym = SDLK_ESCAPE;
    if (kind == SDL_WINDOWEVENT) e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    ending = Ending{};
    setProcessEnd(&recordEnding);
    window->pumpMessages();
    setProcessEnd(nullptr);
    EXPECT_EQ(ending.code, 0) << "event type 0x" << std::hex << kind;
    EXPECT_FALSE(ending.videoStillUp) << "event type 0x" << std::hex << kind;
    EXPECT_FALSE(ending.contextStillCurrent) << "event type 0x" << std::hex << kind;
    window.reset();
  }
}

TEST(Window, CreationWithoutAVideoSystemFailsWithAMessage) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::string error;
  EXPECT_EQ(createWindow(DisplaySettings{}, error), nullptr);
  EXPECT_FALSE(error.empty());
  unsetenv("SDL_VIDEODRIVER");
}

TEST(Window, AnInvisibleFallbackDriverCountsAsNoDisplay) {
  // With no display SDL picks its offscreen driver on its own; only an
  // explicit request may give such a window.
  if (getenv("DISPLAY") != nullptr || getenv("WAYLAND_DISPLAY") != nullptr) GTEST_SKIP() << "a display is available";
  unsetenv("SDL_VIDEODRIVER");
  std::string error;
  EXPECT_EQ(createWindow(DisplaySettings{}, error), nullptr);
  EXPECT_NE(error.find("no display"), std::string::npos) << error;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Window, HeadlessSizeMustBePositive) {
  std::string error;
  EXPECT_EQ(createHeadless(0, 64, error), nullptr);
  EXPECT_NE(error.find("0x64"), std::string::npos) << error;
}

TEST(MessageBox, ErrorTextAlwaysReachesStderr) {
  for (bool windowSystem : {false, true}) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);  // the box cannot show; that is ignored
    ::testing::internal::CaptureStderr();
    showError("cannot read data.bin", windowSystem);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "cannot read data.bin\n");
    ::testing::internal::CaptureStderr();
    showError("missing:\nglBlitFramebufferEXT\n", windowSystem);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "missing:\nglBlitFramebufferEXT\n");
    unsetenv("SDL_VIDEODRIVER");
  }
}

}  // namespace
}  // namespace pelmar
