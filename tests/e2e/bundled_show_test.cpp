// The bundled show (demo/show.json) end to end: it compiles, it uses every
// class of the catalogue, the player loads it headless, and frames of its
// scenes match the pictures in tests/e2e/bundled_reference/. The frames are
// rendered without music, so they do not change when the tune does; the
// spectrum then reads silence. A frame that does not match is written beside
// its reference as <name>.got.png. With PELMAR_WRITE_REFERENCES=1 the frames
// become the new references (what scripts/regen-references does).
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graph/catalogue.h"
#include "graph/container.h"
#include "show/assets.h"
#include "show/show_binary.h"
#include "reference_frames.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// Show times of the reference frames (one per kind of scene), as passed to
// --shot, and the size they are rendered at.
const char* const kTimes = "10,26,40,70";
const char* const kFrames[] = {"frame_010000.png", "frame_026000.png", "frame_040000.png", "frame_070000.png"};
const char* const kSize = "320x180";

constexpr Tolerance kTolerance{8, 0.01};

void collectClasses(const show::OpNode& node, std::set<int>& seen) {
  if (node.cls) seen.insert(int(node.cls->id));
  for (const auto& in : node.inputs)
    if (in) collectClasses(*in, seen);
}

// Compiles demo/show.json with pelmar-show into a fresh folder of its own
// (ctest runs the tests of this file side by side).
fs::path compileBundledShow(const char* folder, std::string& log) {
  const fs::path work = fs::path(kBinaryDir) / folder;
  fs::remove_all(work);
  fs::create_directories(work);
  const int rc = run("'" + kBinaryDir + "/pelmar-show' build '" + kSourceDir + "/demo/show.json' -o '" +
                         (work / "data.bin").string() + "'",
                     log);
  EXPECT_EQ(rc, 0) << log;
  return work;
}

TEST(BundledShowTest, CompilesAndUsesEveryClassOfTheCatalogue) {
  std::string log;
  const fs::path work = compileBundledShow("e2e_bundled_show_classes", log);
  auto file = show::readFileBytes((work / "data.bin").string());
  ASSERT_TRUE(file) << log;
  std::vector<uint8_t> stream;
  std::string error;
  ASSERT_TRUE(decompressShow(file->data(), file->size(), stream, error)) << error;
  show::DecodeResult decoded = show::decodeShow(stream);
  ASSERT_TRUE(decoded.show) << decoded.error;
  const show::ShowModel& s = *decoded.show;

  std::set<int> seen;
  for (const auto& root : s.main.roots) collectClasses(*root, seen);
  std::string missing;
  for (int i = 0; i < catalogueSize(); ++i)
    if (!seen.count(int(catalogue()[i].id))) missing += std::string(" ") + catalogue()[i].name;
  EXPECT_EQ(missing, "") << "classes the bundled show does not use:" << missing;

  // What the show is made of besides its classes: a loading screen, several
  // tracks of clips, and the whole settings binding with the sample source.
  EXPECT_TRUE(s.hasLoading);
  EXPECT_GE(s.timeline.size(), 3u);
  EXPECT_EQ(s.settings.size(), 6u);
}

TEST(BundledShowGLTest, HeadlessFramesMatchTheReferencePictures) {
  const std::string player = kBinaryDir + "/pelmar";
  ASSERT_TRUE(fs::exists(player)) << "build pelmar first";
  std::string log;
  const fs::path work = compileBundledShow("e2e_bundled_show_frames", log);
  ASSERT_EQ(
      run("cd '" + work.string() + "' && '" + player + "' --headless --size " + kSize +
              " --aspect 16:9 --quality 2 --samples 2 --data data.bin --music absent.mp3 --shot " + kTimes + " --out .",
          log),
      0)
      << log;

  for (const char* name : kFrames) {
    SCOPED_TRACE(name);
    expectMatchesReference(fs::path(kSourceDir) / "tests/e2e/bundled_reference" / name, work / name, kTolerance, log);
  }
}

}  // namespace
}  // namespace pelmar::testing
