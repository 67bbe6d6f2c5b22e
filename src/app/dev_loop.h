// The frame loop of the author's controls (--dev, --watch): the show plays in
// a window as in the normal loop, and keys pause, seek, restart and loop it
// (dev_transport.h); the title shows the time and the frame rate. Reaching
// the end pauses instead of quitting; Escape or closing the window ends it.
#pragma once
#include <memory>

#include "app/frame.h"

namespace pelmar {

class GLWindow;
class MusicStream;
class ShowWatch;
class ProfileSession;

// `graph` is the show being played; with a watch it is replaced whenever the
// source changes and builds (the hand-over follows). `music` may be null or
// decode-only; `end` is where the show ends. The P key shows the ten
// costliest operators of the last second over the picture, recording through
// `profiling` (may be null: no key).
void runDevLoop(GLWindow& window, MusicStream* music, SampleHandOver& handOver, std::unique_ptr<Graph>& graph,
                ShowWatch* watch, double start, double end, ProfileSession* profiling = nullptr);

}  // namespace pelmar
