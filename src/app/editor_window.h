// pelmar-show edit SRC [--music FILE] [--size WxH]: the editor's window
// (outliner, preview, inspector with curves, timeline over the music). It
// lives with the player's code because it draws the show with the player's
// frame code and plays the music as the player does.
#pragma once
#include <string>
#include <vector>

namespace pelmar::editor {

// `args` start after "edit". Exit codes: 0 closed, 1 the source does not
// build or no window, 2 usage error.
int runEditor(const std::vector<std::string>& args);

}  // namespace pelmar::editor
