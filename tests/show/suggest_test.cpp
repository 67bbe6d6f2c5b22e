// pelmar-show check suggests the nearest class, parameter or section name for
// a misspelt one, and nothing when no known name is near.
#include <gtest/gtest.h>

#include "show/show_test_util.h"
#include "show/suggest.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;

TEST(ShowCheckSuggestion, MisspeltNamesGetTheNearestKnownOneAndFarOnesNone) {
  struct Case {
    const char* source;
    const char* says;  // "" when no suggestion may appear
  } cases[] = {
      {R"({"graph": [{"type": "Radail"}]})", R"(unknown class "Radail"; did you mean "Radial"?)"},  // swapped letters
      {R"({"graph": [{"type": "scenetransform"}]})", R"(did you mean "SceneTransform"?)"},          // case only
      {R"({"graph": [{"type": "RenderFloodFil"}]})", R"(did you mean "RenderFloodFill"?)"},         // a letter left out
      {R"({"graph": [{"type": "Blorp"}]})", ""},
      {R"({"graph": [{"type": "Radial", "params": {"radus": 5}}]})", R"(; did you mean "radius"?)"},
      {R"({"graph": [{"type": "Radial", "params": {"innerColour": "#FFFFFFFF"}}]})", R"(did you mean "innerColor"?)"},
      {R"({"graph": [{"type": "Radial", "params": {"zoom": 5}}]})", ""},
      {R"({"graph": [], "timelines": []})", R"(unknown section "timelines"; did you mean "timeline"?)"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    auto r = runTool({"check", dir.write("show.json", c.source)});
    EXPECT_EQ(r.code, 1);
    if (*c.says)
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    else
      EXPECT_EQ(r.err.find("did you mean"), std::string::npos) << r.err;
  }
}

TEST(ShowCheckSuggestion, DistanceCountsEditsAndAdjacentSwapsIgnoringCase) {
  EXPECT_EQ(nameDistance("radius", "radius"), 0u);
  EXPECT_EQ(nameDistance("Radail", "radial"), 1u);
  EXPECT_EQ(nameDistance("kitten", "sitting"), 3u);
  EXPECT_EQ(nameDistance("", "abc"), 3u);
  // Short names allow one edit only.
  EXPECT_EQ(nearestName("ab", {"abc", "xyz"}), "abc");
  EXPECT_EQ(nearestName("ab", {"axc"}), "");
}

}  // namespace
}  // namespace pelmar::show
