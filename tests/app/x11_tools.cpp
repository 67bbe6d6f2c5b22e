// Talking to the X server directly, for the dialog tests. Kept apart from the
// test files: Xlib's macros (None, Status, Bool) clash with GoogleTest's names.
#include "x11_tools.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

namespace pelmar::testing {

namespace {

// The libX11 functions the tests use, looked up once per call.
struct X11 {
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  template <class F>
  F* get(const char* name) {
    return lib ? reinterpret_cast<F*>(dlsym(lib, name)) : nullptr;
  }
  decltype(&XOpenDisplay) open = get<decltype(XOpenDisplay)>("XOpenDisplay");
  decltype(&XCloseDisplay) close = get<decltype(XCloseDisplay)>("XCloseDisplay");
  decltype(&XInternAtom) atom = get<decltype(XInternAtom)>("XInternAtom");
  decltype(&XSendEvent) send = get<decltype(XSendEvent)>("XSendEvent");
  decltype(&XSync) sync = get<decltype(XSync)>("XSync");
  decltype(&XGetImage) image = get<decltype(XGetImage)>("XGetImage");
  ~X11() {
    if (lib) dlclose(lib);
  }
  bool ok() const { return open && close && atom && send && sync && image; }
};

// Shift that brings a TrueColor channel mask's lowest bit to bit 0.
int shiftOf(unsigned long mask) {
  int shift = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++shift;
  return shift;
}

}  // namespace

bool requestWindowClose(const std::string& display, unsigned long window) {
  X11 x;
  if (!x.ok()) return false;
  // Xvfb turns a connection away now and then when another has just closed.
  Display* d = nullptr;
  for (int attempt = 0; attempt < 5 && !d; ++attempt) {
    if (attempt > 0) usleep(100000);
    d = x.open(display.c_str());
  }
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = x.atom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(x.atom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const bool sent = x.send(d, window, False, NoEventMask, &e) != 0;
  x.sync(d, False);
  x.close(d);
  return sent;
}

std::array<int, 3> screenPixel(const std::string& display, int px, int py) {
  std::array<int, 3> rgb{-1, -1, -1};
  X11 x;
  if (!x.ok()) return rgb;
  Display* d = x.open(display.c_str());
  if (!d) return rgb;
  if (XImage* image = x.image(d, DefaultRootWindow(d), px, py, 1, 1, AllPlanes, ZPixmap)) {
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    for (int i = 0; i < 3; ++i) rgb[size_t(i)] = int((pixel & masks[i]) >> shiftOf(masks[i]));
    XDestroyImage(image);
  }
  x.close(d);
  return rgb;
}

}  // namespace pelmar::testing
