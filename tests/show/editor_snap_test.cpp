// The snapping rule of the editor's drags: bars before beats before frames,
// within the reach the window gives; nothing before 0 s.
#include <gtest/gtest.h>

#include "show/editor_snap.h"

namespace pelmar::show {
namespace {

TEST(EditorSnap, TimesLandOnBarsThenBeatsThenFrames) {
  const SnapGrid at120{{120, 0}, 4, 60};     // beats every 0.5 s, bars every 2 s
  const SnapGrid at124{{124, 0.25}, 4, 60};  // beats every 60/124 s from 0.25 s
  const SnapGrid waltz{{120, 0}, 3, 30};     // bars every 1.5 s, frames of 1/30 s
  const double beat124 = 60.0 / 124;
  struct Case {
    const char* name;
    SnapGrid grid;
    double time, reach, expected;
    SnapTarget target;
  };
  const Case cases[] = {
      {"a bar line in reach", at120, 2.03, 0.05, 2.0, SnapTarget::Bar},
      {"a beat line in reach", at120, 2.49, 0.05, 2.5, SnapTarget::Beat},
      {"a bar in reach wins over a nearer beat", at120, 2.3, 0.3, 2.0, SnapTarget::Bar},
      {"no line in reach: the nearest frame", at120, 2.2071, 0.05, 132.0 / 60, SnapTarget::Frame},
      {"no reach at all: frames only", at120, 2.001, 0, 2.0, SnapTarget::Frame},
      {"beats counted from the offset", at124, 0.25 + 3 * beat124 + 0.01, 0.02, 0.25 + 3 * beat124, SnapTarget::Beat},
      {"bars counted from the offset", at124, 0.25 + 4 * beat124 - 0.01, 0.02, 0.25 + 4 * beat124, SnapTarget::Bar},
      {"the offset itself is a bar", at124, 0.2, 0.1, 0.25, SnapTarget::Bar},
      {"a beat line before 0 s does not count", SnapGrid{{120, 0.4}, 4, 60}, 0.0, 0.2, 0.0, SnapTarget::Frame},
      {"before 0 s: 0", at120, -0.3, 0.05, 0.0, SnapTarget::Frame},
      {"three beats to the bar", waltz, 1.45, 0.1, 1.5, SnapTarget::Bar},
      {"a beat that is no bar in three", waltz, 1.95, 0.1, 2.0, SnapTarget::Beat},
      {"frames at the grid's rate", waltz, 1.02, 0, 31.0 / 30, SnapTarget::Frame},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Snapped s = snapTime(c.time, c.grid, c.reach);
    EXPECT_NEAR(s.time, c.expected, 1e-9);
    EXPECT_EQ(s.target, c.target);
  }
}

}  // namespace
}  // namespace pelmar::show
