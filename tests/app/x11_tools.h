// Talking to the X server directly, for the dialog tests: what a window
// manager does when a window's close button is pressed, and reading a pixel
// of the screen. libX11 is loaded at run time (SDL depends on it, so it is
// there wherever SDL runs on X11).
#pragma once
#include <array>
#include <string>

namespace pelmar::testing {

// Sends `window` on `display` the WM_DELETE_WINDOW message that a window
// manager sends when its close button is pressed. False when libX11 or the
// display cannot be opened.
bool requestWindowClose(const std::string& display, unsigned long window);

// The colour of the screen at (x, y) as red, green, blue; -1s when it
// cannot be read.
std::array<int, 3> screenPixel(const std::string& display, int x, int y);

}  // namespace pelmar::testing
