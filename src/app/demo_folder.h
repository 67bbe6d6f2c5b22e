// Where `pelmar --demo` finds the bundled show: beside the running program,
// so that the same binary finds it installed under /usr, under /usr/local, in
// a folder a package was unpacked into, and in the build folder.
#pragma once
#include <string>
#include <vector>

namespace pelmar {

// The absolute path of the running program (/proc/self/exe), or empty.
std::string runningProgramPath();

// The folders --demo looks in, in order, for a program at `programPath`:
// <bin>/../share/pelmar/demo (an installed prefix) and <bin>/demo (the build
// folder), where <bin> is the program's folder.
std::vector<std::string> demoFolderCandidates(const std::string& programPath);

// The first candidate that holds data.bin, or empty when none does.
std::string findDemoFolder(const std::string& programPath);

}  // namespace pelmar
