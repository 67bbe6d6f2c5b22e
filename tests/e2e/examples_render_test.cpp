// The examples a new author starts from draw something: the short example of
// docs/show-format.md and demo/examples/basics.json, built with pelmar-show
// and rendered with `pelmar --headless --shot`, give frames that are not
// (nearly) black.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "reference_frames.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

// Share of pixels brighter than 64 in some channel: more than the examples'
// dark clear colours, so a frame of only the background counts as black.
double litShare(const Png& png) {
  size_t lit = 0;
  for (size_t i = 0; i + 3 < png.rgba.size(); i += 4)
    if (std::max({png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]}) > 64) ++lit;
  return png.rgba.empty() ? 0 : double(lit) / double(png.rgba.size() / 4);
}

TEST(ExamplesRenderGLTest, TheFormatsShortExampleAndBasicsDrawVisibleFrames) {
  const std::string tool = kBinaryDir + "/pelmar-show", player = kBinaryDir + "/pelmar";
  ASSERT_TRUE(fs::exists(tool) && fs::exists(player)) << "build pelmar and pelmar-show first";
  const fs::path work = fs::path(kBinaryDir) / "e2e_examples";
  fs::remove_all(work);
  fs::create_directories(work);
  // The first jsonc block of the format document is the short example.
  std::string doc;
  {
    std::ifstream f(kSourceDir + "/docs/show-format.md");
    doc.assign(std::istreambuf_iterator<char>(f), {});
  }
  const size_t start = doc.find("```jsonc\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = doc.find("```", start + 9);
  std::ofstream(work / "short.json") << doc.substr(start + 9, end - start - 9);
  const std::pair<std::string, std::string> sources[] = {{"short", (work / "short.json").string()},
                                                         {"basics", kSourceDir + "/demo/examples/basics.json"}};
  for (const auto& [name, source] : sources) {
    SCOPED_TRACE(name);
    const fs::path dir = work / name;
    fs::create_directories(dir);
    std::string log;
    ASSERT_EQ(run("'" + tool + "' build '" + source + "' -o '" + (dir / "data.bin").string() + "'", log), 0) << log;
    EXPECT_EQ(log.find("warning"), std::string::npos) << log;
    ASSERT_EQ(run("cd '" + dir.string() + "' && '" + player +
                      "' --headless --size 320x180 --data data.bin --music absent.mp3 --shot 2 --out .",
                  log),
              0)
        << log;
    Png png;
    ASSERT_TRUE(readPng((dir / "frame_002000.png").string(), png));
    EXPECT_GT(litShare(png), 0.01) << "mostly black: " << (dir / "frame_002000.png").string();
  }
}

}  // namespace
}  // namespace pelmar::testing
