// The bundled show (demo/show.json) end to end: it compiles, it uses every
// class of the catalogue, the player loads it headless, and frames of its
// scenes match the pictures in tests/e2e/bundled_reference/. The frames are
// rendered without music, so they do not change when the tune does; the
// spectrum then reads silence. A frame that does not match is written beside
// its reference as <name>.got.png. scripts/regen-references renders new
// references deliberately.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graph/catalogue.h"
#include "graph/container.h"
#include "graph/factory.h"
#include "show/assets.h"
#include "show/show_binary.h"

namespace pelmar::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSourceDir = PELMAR_SOURCE_DIR;
const std::string kBinaryDir = PELMAR_BINARY_DIR;
// Show times of the reference frames (one per kind of scene), as passed to
// --shot; scripts/regen-references uses the same times and size.
const char* const kTimes = "10,26,40,70";
const char* const kFrames[] = {"frame_010000.png", "frame_026000.png", "frame_040000.png",
                               "frame_070000.png"};
const char* const kSize = "320x180";

// A pixel differs when a channel is off by more than kChannelTolerance; at
// most kMaxDifferingShare of the pixels may differ.
constexpr int kChannelTolerance = 8;
constexpr double kMaxDifferingShare = 0.01;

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
  // A class whose behaviour this program does not build yet cannot be in a
  // show the player loads: those are named, and every other one must be used.
  std::string missing, notBuilt;
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    if (seen.count(int(c.id))) continue;
    (isBuilt(c.id) ? missing : notBuilt) += std::string(" ") + c.name;
  }
  EXPECT_EQ(missing, "") << "classes the bundled show does not use:" << missing;
  if (!notBuilt.empty()) std::printf("not built into the player yet, so not in the show:%s\n", notBuilt.c_str());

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
  ASSERT_EQ(run("cd '" + work.string() + "' && '" + player + "' --headless --size " + kSize +
                    " --aspect 16:9 --quality 2 --samples 2 --data data.bin --music absent.mp3 --shot " +
                    kTimes + " --out .",
                log),
            0)
      << log;

  for (const char* name : kFrames) {
    SCOPED_TRACE(name);
    const fs::path reference = fs::path(kSourceDir) / "tests/e2e/bundled_reference" / name;
    Png want, got;
    ASSERT_TRUE(readPng(reference.string(), want)) << "no reference " << reference;
    ASSERT_TRUE(readPng((work / name).string(), got)) << "no frame written\n" << log;
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);

    size_t differing = 0;
    int largest = 0;
    for (size_t i = 0; i < got.rgba.size(); i += 4) {
      int worst = 0;
      for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(got.rgba[i + c] - want.rgba[i + c]));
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

}  // namespace
}  // namespace pelmar::testing
