// headless.cpp: the offscreen window. EGL on Mesa's surfaceless platform gives
// an OpenGL compatibility context without any display; drawing goes to a
// pbuffer of the chosen size, which is framebuffer 0.
//
//   platform display
//   config choice
//   HeadlessEgl
//   createHeadless
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <string>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "platform/window.h"

namespace pelmar {
namespace {

// Matches the void*-returning signature that procAddress() promises; the cast is needed because
// eglGetProcAddress returns a function pointer type.
void* eglProc(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// Must follow the failing call directly, because eglGetError returns the thread's last error and
// resets it. The code is printed as 0x followed by at least four upper-case hex digits.
std::string eglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " (EGL error " + code + ")";
}

// On failure returns EGL_NO_DISPLAY and sets `error`; on success leaves `error` untouched, which
// lets createHeadless detect later that no attempt has set it.
EGLDisplay surfacelessDisplay(std::string& error) {
  // Client extensions; a null string means EGL older than 1.5 without them.
  const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!extensionListHas(ext, "EGL_MESA_platform_surfaceless")) {
    error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return EGL_NO_DISPLAY;
  }
  // This is an extension entry point, so it is looked up at run time rather than linked.
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    error = "EGL lacks eglGetPlatformDisplayEXT";
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) error = eglError("cannot open the surfaceless EGL display");
  return display;
}

// The first config with exactly 8 bits per colour channel, 24 depth, 8 stencil
// and `samples` samples. Asking for alpha explicitly keeps 10-bit configs from
// coming first, but the granted sizes are still checked.
EGLConfig chooseConfig(EGLDisplay display, int samples) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE,
                               EGL_PBUFFER_BIT,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_ALPHA_SIZE,
                               8,
                               EGL_DEPTH_SIZE,
                               24,
                               EGL_STENCIL_SIZE,
                               8,
                               EGL_SAMPLE_BUFFERS,
                               samples > 0 ? 1 : 0,
                               EGL_SAMPLES,
                               samples,
                               EGL_NONE};
  // At most 64 matches are examined, in EGL's sort order, and the first that passes the checks
  // below wins.
  EGLConfig configs[64];
  EGLint count = 0;
  if (!eglChooseConfig(display, attributes, configs, 64, &count)) return nullptr;
  for (EGLint i = 0; i < count; ++i) {
    EGLint r = 0, g = 0, b = 0, a = 0, d = 0, s = 0, n = 0;
    eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &r);
    eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &a);
    eglGetConfigAttrib(display, configs[i], EGL_DEPTH_SIZE, &d);
    eglGetConfigAttrib(display, configs[i], EGL_STENCIL_SIZE, &s);
    eglGetConfigAttrib(display, configs[i], EGL_SAMPLES, &n);
    // Depth may exceed 24, but the other sizes must be exact. The sample test only matches
    // multisampled against not multisampled: EGL may offer more samples than asked, so a request
    // for 4 accepts any nonzero count.
    if (r == 8 && g == 8 && b == 8 && a == 8 && d >= 24 && s == 8 && (samples == 0) == (n == 0)) return configs[i];
  }
  return nullptr;
}

// Owns one EGL display, context and pbuffer. The config is kept so resize can make a matching
// pbuffer, and display_ equal to EGL_NO_DISPLAY marks everything as released.
class HeadlessEgl final : public HeadlessWindow {
 public:
  HeadlessEgl(EGLDisplay display, EGLConfig config, EGLContext context, EGLSurface surface, int width, int height)
      : display_(display), config_(config), context_(context), surface_(surface), width_(width), height_(height) {}
  ~HeadlessEgl() override { close(); }

  void pumpMessages() override {}
  void swapBuffers() override {
    if (surface_ != EGL_NO_SURFACE) eglSwapBuffers(display_, surface_);
  }

  // After the first call display_ is EGL_NO_DISPLAY, so later calls, including the destructor's,
  // return at once. The context is unbound before the surface and context are destroyed.
  void close() override {
    if (display_ == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
    eglTerminate(display_);
    display_ = EGL_NO_DISPLAY;
    surface_ = EGL_NO_SURFACE;
  }

  // A pbuffer's size is fixed, so a new one is made and made current before the old one is
  // destroyed. On failure the old one is made current again and width and height keep their
  // values. On success the viewport is reset to cover the new surface.
  bool resize(int width, int height) override {
    if (display_ == EGL_NO_DISPLAY || width <= 0 || height <= 0) return false;
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display_, config_, size);
    if (surface == EGL_NO_SURFACE) return false;
    if (!eglMakeCurrent(display_, surface, surface, context_)) {
      eglDestroySurface(display_, surface);
      eglMakeCurrent(display_, surface_, surface_, context_);
      return false;
    }
    eglDestroySurface(display_, surface_);
    surface_ = surface;
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    return true;
  }

  bool makeCurrent() override {
    return display_ != EGL_NO_DISPLAY && eglMakeCurrent(display_, surface_, surface_, context_);
  }

  int width() override { return width_; }
  int height() override { return height_; }
  bool headless() override { return true; }
  void* (*procAddress())(const char*) override { return &eglProc; }

  // Returns 0 after close or for a config without multisampling.
  int samples() override {
    EGLint n = 0;
    if (display_ != EGL_NO_DISPLAY) eglGetConfigAttrib(display_, config_, EGL_SAMPLES, &n);
    return n;
  }

 private:
  EGLDisplay display_;
  EGLConfig config_;
  EGLContext context_;
  EGLSurface surface_;
  int width_, height_;
};

}  // namespace

// Tries 4, then 2, then 0 samples and keeps the first config whose compatibility-profile context
// and pbuffer can be made current. Each failed attempt releases what it created, and the display
// is terminated when all attempts fail.
std::unique_ptr<HeadlessWindow> createHeadless(int width, int height, std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "headless size " + std::to_string(width) + "x" + std::to_string(height) + " is not positive";
    return nullptr;
  }
  EGLDisplay display = surfacelessDisplay(error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  if (!eglInitialize(display, nullptr, nullptr)) {
    error = eglError("cannot initialise EGL");
    return nullptr;
  }
  // Must come before eglCreateContext, whose default API is OpenGL ES.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = eglError("EGL offers no desktop OpenGL");
    eglTerminate(display);
    return nullptr;
  }
  const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                      EGL_NONE};
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  for (int samples : {4, 2, 0}) {
    EGLConfig config = chooseConfig(display, samples);
    if (config == nullptr) continue;
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) continue;
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    if (surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context)) {
      glViewport(0, 0, width, height);
      return std::make_unique<HeadlessEgl>(display, config, context, surface, width, height);
    }
    // Each attempt that reaches this point overwrites the text, so the last such failure is the
    // one reported.
    error = eglError("cannot make a pbuffer current");
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
  }
  // If no attempt reached a pbuffer, nothing has set `error`: either no config passed chooseConfig
  // or every context creation failed.
  if (error.empty()) error = "EGL has no RGBA8 pbuffer config with depth 24 and stencil 8";
  eglTerminate(display);
  return nullptr;
}

// When entry points are missing, the message lists them by name, and the window, going out of
// scope, is closed by its destructor.
std::unique_ptr<HeadlessWindow> createHeadlessGL(int width, int height, std::string& error) {
  std::unique_ptr<HeadlessWindow> window = createHeadless(width, height, error);
  if (!window) return nullptr;
  std::vector<std::string> missing;
  if (!loadGLEntryPoints(missing, window->procAddress())) {
    error = "the OpenGL context lacks";
    for (const std::string& name : missing) error += " " + name;
    return nullptr;
  }
  return window;
}

}  // namespace pelmar
