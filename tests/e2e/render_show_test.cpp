// The engine end to end: each show below, compiled by pelmar-show and
// rendered by `pelmar --headless --shot`, must match its reference frames.
//   render_show.json - the render core (a textured cube, a torus, a layer);
//                      references in tests/e2e/reference/
//   lit_show.json    - lights, a shadow-casting spot, a normal-mapped floor and
//                      a chain of effects (glow, depth of field, motion blur,
//                      flood fill); references in tests/e2e/reference/lit/
// A frame that does not match is written beside its reference as
// <name>.got.png so the two can be compared. scripts/regen-references renders
// new references deliberately.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = PELMAR_SOURCE_DIR;
const std::string kBinaryDir = PELMAR_BINARY_DIR;
// A show, the times of its reference frames (as passed to --shot; keep them
// in step with scripts/regen-references) and where the references are.
struct ShowCase {
  const char* source;     // under tests/e2e/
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

// Comparison: a pixel differs when any channel is off by more than
// kChannelTolerance; at most kMaxDifferingShare of the pixels may differ
// (software and hardware rasterisers disagree by one here and there).
constexpr int kChannelTolerance = 8;
constexpr double kMaxDifferingShare = 0.005;

struct Png {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

bool readPng(const std::string& path, Png& out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out.width = int(image.width);
  out.height = int(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

int run(const std::string& command, std::string& output) {
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RenderShowGLTest, HeadlessFramesMatchTheReferencePictures) {
  const std::string tool = kBinaryDir + "/pelmar-show", player = kBinaryDir + "/pelmar";
  ASSERT_TRUE(fs::exists(tool) && fs::exists(player)) << "build pelmar and pelmar-show first";
  for (const ShowCase& show : kShows) {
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
    ASSERT_EQ(run("cd '" + work.string() + "' && '" + player +
                      "' --headless --data data.bin --music absent.mp3 --shot " + show.times +
                      " --out .",
                  log),
              0)
        << log;

    for (const char* name : show.frames) {
      SCOPED_TRACE(name);
      const fs::path reference = fs::path(kSourceDir) / "tests/e2e" / show.references / name;
      Png want, got;
      ASSERT_TRUE(readPng(reference.string(), want)) << "no reference " << reference;
      ASSERT_TRUE(readPng((work / name).string(), got)) << "no frame written\n" << log;
      ASSERT_EQ(got.width, want.width);
      ASSERT_EQ(got.height, want.height);

      size_t differing = 0;
      int largest = 0;
      for (size_t i = 0; i < got.rgba.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
          worst = std::max(worst, std::abs(got.rgba[i + c] - want.rgba[i + c]));
        largest = std::max(largest, worst);
        differing += worst > kChannelTolerance;
      }
      const double share = double(differing) / double(got.rgba.size() / 4);
      if (share > kMaxDifferingShare) {
        fs::path kept = reference;
        kept.replace_extension(".got.png");
        fs::copy_file(work / name, kept, fs::copy_options::overwrite_existing);
        ADD_FAILURE() << differing << " pixels (" << share * 100 << " %) differ by more than "
                      << kChannelTolerance << " (largest " << largest << "); frame kept as " << kept;
      }
    }
  }
}

}  // namespace
}  // namespace pelmar::testing
