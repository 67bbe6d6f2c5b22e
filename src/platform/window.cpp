// window.cpp: the on-screen window with SDL2. Creation tries 4, then 2, then
// no samples; full screen switches the display to the chosen mode. Escape and
// the close button end the process from pumpMessages, after the window has
// given the display its mode back.
#include "platform/window.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/gl.h"

namespace pelmar {
namespace {

// Ends the process at once, as the viewer asked: nothing else is saved or
// released (the window has given the desktop back before this is called).
void exitNow(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}
void (*processEnd)(int) = &exitNow;

class SdlWindow final : public GLWindow {
 public:
  SdlWindow(SDL_Window* window, SDL_GLContext context, bool fullScreen)
      : window_(window), context_(context), fullScreen_(fullScreen) {}
  ~SdlWindow() override { close(); }

  void pumpMessages() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT: return leave();
        case SDL_KEYDOWN:
          if (e.key.keysym.sym == SDLK_ESCAPE) return leave();
          authorKey(e.key);
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) return leave();
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_ != nullptr) {
            // The drawable can differ from the window size on scaled displays.
            int w = 0, h = 0;
            SDL_GL_GetDrawableSize(window_, &w, &h);
            glViewport(0, 0, w, h);
          }
          break;
        default: break;
      }
    }
  }

  void setKeyHandler(AuthorKeyHandler handler) override { keyHandler_ = std::move(handler); }

  void setTitle(const std::string& title) override {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
  }

  void swapBuffers() override {
    if (window_ != nullptr) SDL_GL_SwapWindow(window_);
  }

  // Every way out passes here: the failure paths, the end of the show (the
  // destructor) and Escape or the close button (leave). Leaving full screen
  // and destroying the window make SDL put the display back in the mode it
  // had before; the video subsystem, which createWindow started, is quit
  // after that.
  void close() override {
    if (window_ == nullptr) return;
    if (fullScreen_) SDL_SetWindowFullscreen(window_, 0);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    context_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  int width() override { return drawableSize().first; }
  int height() override { return drawableSize().second; }
  bool headless() override { return false; }
  void* (*procAddress())(const char*) override { return &SDL_GL_GetProcAddress; }

  int samples() override {
    int buffers = 0, samples = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    return buffers > 0 ? samples : 0;
  }

 private:
  // Escape or the close button: the desktop gets its mode back, then the
  // process ends with code 0.
  void leave() {
    close();
    processEnd(0);
  }

  void authorKey(const SDL_KeyboardEvent& key) {
    if (!keyHandler_) return;
    const bool shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    switch (key.keysym.sym) {
      case SDLK_SPACE:
        if (!key.repeat) keyHandler_(AuthorKey::Space, shift);
        break;
      case SDLK_l:
        if (!key.repeat) keyHandler_(AuthorKey::L, shift);
        break;
      case SDLK_p:
        if (!key.repeat) keyHandler_(AuthorKey::P, shift);
        break;
      case SDLK_LEFT: keyHandler_(AuthorKey::Left, shift); break;
      case SDLK_RIGHT: keyHandler_(AuthorKey::Right, shift); break;
      case SDLK_HOME: keyHandler_(AuthorKey::Home, shift); break;
      default: break;
    }
  }

  std::pair<int, int> drawableSize() {
    int w = 0, h = 0;
    if (window_ != nullptr) SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  bool fullScreen_;
  AuthorKeyHandler keyHandler_;
};

void setBufferAttributes(int samples) {
  SDL_GL_ResetAttributes();  // also leaves the profile unrequested: compatibility
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

}  // namespace

void setProcessEnd(void (*end)(int)) { processEnd = end != nullptr ? end : &exitNow; }

std::unique_ptr<GLWindow> createWindow(const DisplaySettings& settings, std::string& error) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  // Without a display SDL quietly falls back to its offscreen driver; a window
  // nobody can see is no window, unless that driver was asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (requested == nullptr || std::strcmp(requested, driver) != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "cannot open a window: no display (SDL found only its " + std::string(driver) + " video driver)";
    return nullptr;
  }
  const int w = settings.width, h = settings.height;
  const bool fullScreen = settings.fullScreen != 0;

  // Some drivers refuse a multisampled format only at window or at context
  // creation, so each sample count tries both before falling back.
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  for (int samples : {4, 2, 0}) {
    setBufferAttributes(samples);
    window = SDL_CreateWindow("Pelmar/Tessik", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) continue;
    context = SDL_GL_CreateContext(window);
    if (context != nullptr) break;
    SDL_DestroyWindow(window);
    window = nullptr;
  }
  if (window == nullptr) {
    error = std::string("cannot create an OpenGL window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, context);

  if (fullScreen) {
    SDL_DisplayMode mode{SDL_PIXELFORMAT_UNKNOWN, w, h, 0, nullptr};
    SDL_SetWindowDisplayMode(window, &mode);
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    SDL_ShowCursor(SDL_DISABLE);
  }
  SDL_ShowWindow(window);

  auto result = std::make_unique<SdlWindow>(window, context, fullScreen);
  glViewport(0, 0, result->width(), result->height());
  return result;
}

}  // namespace pelmar
