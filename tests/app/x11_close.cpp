// Closing a window the way a window manager does, for the dialog tests.
// Kept apart from the test files: Xlib's macros (None, Status, Bool) clash
// with GoogleTest's names.
#include "x11_close.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace pelmar::testing {

// Asks a window to close as a window manager does when its close button is
// pressed: the WM_DELETE_WINDOW protocol message. Xvfb runs no window manager
// and xdotool has no such command, so libX11 is called directly (loaded at
// run time; SDL depends on it, so it is there wherever SDL runs on X11).
bool requestWindowClose(const std::string& display, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return false;
  auto open = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(x11, "XOpenDisplay"));
  auto atom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(x11, "XInternAtom"));
  auto send = reinterpret_cast<decltype(&XSendEvent)>(dlsym(x11, "XSendEvent"));
  auto sync = reinterpret_cast<decltype(&XSync)>(dlsym(x11, "XSync"));
  auto close = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (open && atom && send && sync && close) {
    if (Display* d = open(display.c_str())) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = window;
      e.xclient.message_type = atom(d, "WM_PROTOCOLS", False);
      e.xclient.format = 32;
      e.xclient.data.l[0] = long(atom(d, "WM_DELETE_WINDOW", False));
      e.xclient.data.l[1] = CurrentTime;
      sent = send(d, window, False, NoEventMask, &e) != 0;
      sync(d, False);
      close(d);
    }
  }
  dlclose(x11);
  return sent;
}

}  // namespace pelmar::testing
