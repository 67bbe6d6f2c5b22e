// pelmar --version: the program's version, and with --headless or --windowed
// also the OpenGL renderer of that kind of context.
#pragma once
#include <cstdio>

#include "app/options.h"

namespace pelmar {

// Prints the version to `out`; when the options ask for a context (headless,
// or a window) it is made for a moment and its GL renderer and version are
// printed too. Returns the exit code: 1 when the asked-for context could not
// be made (the message on stderr, after the version line).
int printVersion(const Options& options, std::FILE* out);

}  // namespace pelmar
