// window.h: the output window and its OpenGL context. GLWindow is the interface
// the shell, the loader and the frame loop use; createWindow makes the SDL2
// window (on screen), createHeadless an EGL pbuffer on Mesa's surfaceless
// platform (no display needed, framebuffer 0 is the pbuffer).
//
//   GLWindow
//   createWindow
//   HeadlessWindow, createHeadless, createHeadlessGL
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/display_settings.h"

namespace pelmar {

// The keys of the author's controls (--dev), reported by pumpMessages to the
// handler set with setKeyHandler.
enum class AuthorKey { Space, Left, Right, Home, L, P };
using AuthorKeyHandler = std::function<void(AuthorKey key, bool shift)>;

class GLWindow {
 public:
  virtual ~GLWindow() = default;
  // Handles pending window events: resizes set the viewport; Escape and the
  // close button close the window (leaving full screen) and end the process
  // at once with exit code 0.
  virtual void pumpMessages() = 0;
  // Presents the finished frame.
  virtual void swapBuffers() = 0;
  // Takes the window down (restoring the desktop mode and the cursor); used on
  // start-up failure paths. The context is gone afterwards.
  virtual void close() = 0;
  // Current size of the drawable in pixels.
  virtual int width() = 0;
  virtual int height() = 0;
  virtual bool headless() = 0;
  // The GetProcAddress of this context, for loadGLEntryPoints.
  virtual void* (*procAddress())(const char*) = 0;
  // Samples per pixel of framebuffer 0 as granted (0 when not multisampled).
  virtual int samples() = 0;
  // From now on pumpMessages calls `handler` for the author's keys (Space and
  // L once per press, the arrows and Home also while held). Without a
  // handler those keys do nothing; a window without keys ignores it.
  virtual void setKeyHandler(AuthorKeyHandler handler) { (void)handler; }
  // The window's title; ignored where there is none.
  virtual void setTitle(const std::string& title) { (void)title; }
};

// A double-buffered RGBA8 compatibility context with 24 depth and 8 stencil
// bits, multisampled with 4, else 2, else no samples; full screen at
// width x height with the cursor hidden, or a window whose client area is
// width x height. Null with `error` set when there is no display or no context.
std::unique_ptr<GLWindow> createWindow(const DisplaySettings& settings, std::string& error);

// What ends the process when the viewer quits (std::_Exit after flushing the
// output, unless replaced; null restores that). Tests replace it to see the
// state the process would end in.
void setProcessEnd(void (*end)(int code));

// An offscreen compatibility context on an EGL pbuffer; same buffer layout as
// the window (RGBA8, depth 24, stencil 8, 4/2/0 samples).
class HeadlessWindow : public GLWindow {
 public:
  // Replaces the pbuffer by one of the new size, keeps the context and sets
  // the viewport to the whole pbuffer. False (old pbuffer kept) on failure.
  virtual bool resize(int width, int height) = 0;
  // Makes this context and pbuffer current again (after another context was).
  virtual bool makeCurrent() = 0;
};

std::unique_ptr<HeadlessWindow> createHeadless(int width, int height, std::string& error);

// A headless context whose GL entry points are loaded, for the tools, tests
// and benchmarks that draw off screen. Null when there is none, with `error`
// saying why: no context, or the entry points the context lacks.
std::unique_ptr<HeadlessWindow> createHeadlessGL(int width, int height, std::string& error);

}  // namespace pelmar
