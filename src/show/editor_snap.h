// Where a dragged time lands: on a bar or beat line of the show's tempo when
// one is near, otherwise on a frame. The timeline (clips, playhead) and the
// curve editor (keys) snap through this; the window holds Alt to drag freely.
#pragma once
#include "show/editor_model.h"

namespace pelmar::show {

enum class SnapTarget { Bar, Beat, Frame };

struct Snapped {
  double time = 0;
  SnapTarget target = SnapTarget::Frame;
};

struct SnapGrid {
  Tempo tempo;
  int beatsPerBar = 4;
  double framesPerSecond = 60;
};

// `reach` is how near (in seconds; the window gives a few pixels' worth at
// its zoom) a line must be to catch the time. A bar line within reach wins
// over a nearer beat; beat lines before 0 s do not count. Without a line in
// reach, the time goes to the nearest frame. The result is never below 0.
Snapped snapTime(double time, const SnapGrid& grid, double reach);

}  // namespace pelmar::show
