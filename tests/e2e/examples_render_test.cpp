// The examples a new author starts from draw something: the short example of
// docs/show-format.md, demo/examples/basics.json and the tutorial and cookbook
// sources that the format document quotes, built with pelmar-show and
// rendered with `pelmar --headless --shot`, give frames that are not (nearly)
// black.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "reference_frames.h"
#include "support/row_names.h"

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

std::string readText(const std::string& path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Builds `source` into `dir`, renders the frame at `ms` milliseconds and
// expects it built without warnings and not black.
void expectVisibleFrame(const std::string& source, const fs::path& dir, int ms) {
  char time[32], name[32];
  std::snprintf(time, sizeof time, "%d.%03d", ms / 1000, ms % 1000);
  std::snprintf(name, sizeof name, "frame_%06d.png", ms);
  const std::string tool = kBinaryDir + "/pelmar-show", player = kBinaryDir + "/pelmar";
  ASSERT_TRUE(fs::exists(tool) && fs::exists(player)) << "build pelmar and pelmar-show first";
  fs::create_directories(dir);
  std::string log;
  ASSERT_EQ(run("'" + tool + "' build '" + source + "' -o '" + (dir / "data.bin").string() + "'", log), 0) << log;
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;
  ASSERT_EQ(
      run("cd '" + dir.string() + "' && '" + player +
              "' --headless --size 320x180 --data data.bin --music absent.mp3 --shot " + std::string(time) + " --out .",
          log),
      0)
      << log;
  const std::string frame = (dir / name).string();
  Png png;
  ASSERT_TRUE(readPng(frame, png)) << "no frame " << frame << "\n" << log;
  EXPECT_GT(litShare(png), 0.01) << "mostly black: " << frame;
}

fs::path freshDir(const std::string& name) {
  const fs::path work = fs::path(kBinaryDir) / name;
  fs::remove_all(work);
  fs::create_directories(work);
  return work;
}

TEST(ExamplesRenderGLTest, TheFormatsShortExampleAndBasicsDrawVisibleFrames) {
  const fs::path work = freshDir("e2e_examples");
  // The first jsonc block of the format document is the short example.
  const std::string doc = readText(kSourceDir + "/docs/show-format.md");
  const size_t start = doc.find("```jsonc\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = doc.find("```", start + 9);
  std::ofstream(work / "short.json") << doc.substr(start + 9, end - start - 9);
  const std::pair<std::string, std::string> sources[] = {{"short", (work / "short.json").string()},
                                                         {"basics", kSourceDir + "/demo/examples/basics.json"}};
  for (const auto& [name, source] : sources) {
    SCOPED_TRACE(name);
    expectVisibleFrame(source, work / name, 2000);
  }
}

// Every step of the tutorial and every recipe of the cookbook is a file that
// the format document quotes whole; each builds cleanly and draws a visible
// frame at a time it is meant to be seen.
struct QuotedExample {
  const char* file;
  int ms;
};
const QuotedExample kQuotedExamples[] = {
    {"docs/tutorial/1-screen.json", 2000},
    {"docs/tutorial/2-picture.json", 2000},
    {"docs/tutorial/3-object.json", 2000},
    {"docs/tutorial/4-light.json", 2000},
    {"docs/tutorial/5-motion.json", 2500},
    {"docs/cookbook/lit-textured.json", 5000},
    {"docs/cookbook/text.json", 2000},
    {"docs/cookbook/post-effect.json", 2000},
    // In the second clip of the reused title.
    {"docs/cookbook/clip-reuse.json", 9500},
    {"docs/cookbook/spectrum.json", 2000},
};

class QuotedExamples : public ::testing::TestWithParam<QuotedExample> {};

TEST_P(QuotedExamples, TutorialStepsAndCookbookRecipesAreQuotedAndDrawVisibleFrames) {
  const QuotedExample& row = GetParam();
  // A folder per row: ctest runs the rows side by side.
  const fs::path work = freshDir("e2e_tutorial/" + fs::path(row.file).stem().string());
  const std::string doc = readText(kSourceDir + "/docs/show-format.md");
  SCOPED_TRACE(row.file);
  const std::string text = readText(kSourceDir + "/" + row.file);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(doc.find("`" + std::string(row.file) + "`:\n\n```jsonc\n" + text + "```"), std::string::npos)
      << "docs/show-format.md does not quote the file as it is";
  expectVisibleFrame(kSourceDir + "/" + row.file, work, row.ms);
}

// Named by folder and file: tutorial_1_screen, cookbook_lit_textured, ...
INSTANTIATE_TEST_SUITE_P(ExamplesRenderGLTest, QuotedExamples, ::testing::ValuesIn(kQuotedExamples),
                         rowNames([](const QuotedExample& row) {
                           const fs::path file(row.file);
                           return file.parent_path().filename().string() + "_" + file.stem().string();
                         }));

}  // namespace
}  // namespace pelmar::testing
