// pelmar-show: the authoring tool (see show/show_tool.h).
#include <iostream>

#include "show/show_tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return pelmar::show::runShowTool(args, std::cout, std::cerr);
}
