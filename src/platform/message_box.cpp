// message_box.cpp: error output to stderr and an SDL message box.
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>

namespace pelmar {

void showError(const std::string& text, bool windowSystem) {
  const bool endsInNewline = !text.empty() && text.back() == '\n';
  std::fprintf(stderr, "%s%s", text.c_str(), endsInNewline ? "" : "\n");
  std::fflush(stderr);
  if (windowSystem) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text.c_str(), nullptr);
}

}  // namespace pelmar
