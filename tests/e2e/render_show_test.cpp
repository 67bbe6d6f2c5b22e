// The engine end to end: each show below, compiled by pelmar-show and
// rendered by `pelmar --headless --shot`, must match its reference frames.
//   render_show.json - the render core (a textured cube, a torus, a layer);
//                      references in tests/e2e/reference/
//   lit_show.json    - lights, a shadow-casting spot, a normal-mapped floor and
//                      a chain of effects (glow, depth of field, motion blur,
//                      flood fill); references in tests/e2e/reference/lit/
// A frame that does not match is written beside its reference as
// <name>.got.png so the two can be compared. With PELMAR_WRITE_REFERENCES=1
// the frames become the new references (what scripts/regen-references does).
#include <filesystem>
#include <string>
#include <vector>

#include "reference_frames.h"
#include "support/row_names.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// A show, the times of its reference frames (as passed to --shot) and where
// the references are.
struct ShowCase {
  const char* source;  // under tests/e2e/
  const char* times;
  std::vector<const char*> frames;
  const char* references;  // under tests/e2e/
};
const ShowCase kShows[] = {
    {"render_show.json", "1,5", {"frame_001000.png", "frame_005000.png"}, "reference"},
    // The first frame has no earlier camera (no motion) and the flood fill's
    // first step; the second, 0.1 s later, blurs the camera's movement and
    // takes the second step.
    {"lit_show.json", "2,2.1", {"frame_002000.png", "frame_002100.png"}, "reference/lit"},
};

constexpr Tolerance kTolerance{8, 0.005};

class RenderShowFrames : public ::testing::TestWithParam<ShowCase> {};

TEST_P(RenderShowFrames, HeadlessFramesMatchTheReferencePictures) {
  const ShowCase& show = GetParam();
  const std::string tool = kBinaryDir + "/pelmar-show", player = kBinaryDir + "/pelmar";
  ASSERT_TRUE(fs::exists(tool) && fs::exists(player)) << "build pelmar and pelmar-show first";
  SCOPED_TRACE(show.source);
  const fs::path work = fs::path(kBinaryDir) / "e2e_render_show" / fs::path(show.source).stem();
  fs::remove_all(work);
  fs::create_directories(work);

  std::string log;
  ASSERT_EQ(run("'" + tool + "' build '" + kSourceDir + "/tests/e2e/" + show.source + "' -o '" +
                    (work / "data.bin").string() + "'",
                log),
            0)
      << log;
  // No music: the shows do not read the samples.
  ASSERT_EQ(run("cd '" + work.string() + "' && '" + player + "' --headless --data data.bin --music absent.mp3 --shot " +
                    show.times + " --out .",
                log),
            0)
      << log;

  for (const char* name : show.frames) {
    SCOPED_TRACE(name);
    expectMatchesReference(fs::path(kSourceDir) / "tests/e2e" / show.references / name, work / name, kTolerance, log);
  }
}

INSTANTIATE_TEST_SUITE_P(RenderShowGLTest, RenderShowFrames, ::testing::ValuesIn(kShows),
                         rowNames([](const ShowCase& show) { return fs::path(show.source).stem().string(); }));

}  // namespace
}  // namespace pelmar::testing
