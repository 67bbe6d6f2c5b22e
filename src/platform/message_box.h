// message_box.h: start-up and content errors shown to the viewer.
#pragma once
#include <string>

namespace pelmar {

// Prints `text` to stderr; with a window system also shows it in an error
// message box captioned "Error" (whose own failure is ignored).
void showError(const std::string& text, bool windowSystem);

}  // namespace pelmar
