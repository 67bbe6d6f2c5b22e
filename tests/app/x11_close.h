// Closing a window the way a window manager does, for the dialog tests.
#pragma once
#include <string>

namespace pelmar::testing {

// Sends `window` on `display` the WM_DELETE_WINDOW message that a window
// manager sends when its close button is pressed. False when libX11 or the
// display cannot be opened.
bool requestWindowClose(const std::string& display, unsigned long window);

}  // namespace pelmar::testing
