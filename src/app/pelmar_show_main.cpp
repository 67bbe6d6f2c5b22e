// pelmar-show: the authoring tool (see show/show_tool.h). `edit` opens the
// editor's window (app/editor_window.h), which draws the show with the
// player's frame code.
#include <iostream>

#include "app/editor_window.h"
#include "show/show_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "edit") return pelmar::editor::runEditor({args.begin() + 1, args.end()});
  return pelmar::show::runShowTool(args, std::cout, std::cerr);
}
