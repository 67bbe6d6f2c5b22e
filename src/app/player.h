// The player process: start-up in its fixed order, loading behind progress
// frames, the music with its 20 ms sample hand-over, the frame loop, and
// headless frame rendering (--shot).
#pragma once
#include "app/options.h"

namespace pelmar {

// Runs the player; returns the process exit code.
int runPlayer(const Options& options);

}  // namespace pelmar
