// The snapping rule of the editor's drags (see editor_snap.h).
#include "show/editor_snap.h"

#include <algorithm>
#include <cmath>

namespace pelmar::show {

namespace {
// The grid line nearest `time` among offset + k * step, if it lies at or after
// 0 s and within `reach`.
bool nearestLine(double time, double offset, double step, double reach, double& line) {
  if (!(step > 0) || !std::isfinite(step)) return false;
  const double candidate = offset + std::round((time - offset) / step) * step;
  if (candidate < 0 || std::fabs(candidate - time) > reach) return false;
  line = candidate;
  return true;
}
}  // namespace

Snapped snapTime(double time, const SnapGrid& grid, double reach) {
  const double beat = grid.tempo.bpm > 0 ? 60.0 / grid.tempo.bpm : 0;
  double line = 0;
  if (grid.beatsPerBar > 0 && nearestLine(time, grid.tempo.offset, beat * grid.beatsPerBar, reach, line))
    return {line, SnapTarget::Bar};
  if (nearestLine(time, grid.tempo.offset, beat, reach, line)) return {line, SnapTarget::Beat};
  const double fps = grid.framesPerSecond > 0 ? grid.framesPerSecond : 60;
  return {std::max(0.0, std::round(time * fps) / fps), SnapTarget::Frame};
}

}  // namespace pelmar::show
