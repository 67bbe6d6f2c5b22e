// The pelmar program as a user runs it: a valid show rendered headlessly to a
// PNG, every class of broken show file ending with exit code 1 and a message
// that names the problem, and usage errors ending with exit code 2.
#include <gtest/gtest.h>
#include <png.h>

#include "app/options.h"
#include "app_test_util.h"

namespace pelmar::testing {
namespace {

class PelmarBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(PELMAR_BINARY_DIR) + "/pelmar"))
        << "build the pelmar target first (" << PELMAR_BINARY_DIR << "/pelmar)";
    ASSERT_FALSE(dir_.path().empty());
  }
  ScratchDir dir_;
};

// One screen target clearing to (10, 200, 30), shown from 0 s to 10 s.
ShowBytes greenShow() {
  ShowBytes s;
  s.i32(0).i32(1).append(screenTarget({10, 200, 30}));
  s.append(timelineTail({{{1, 0, 10}}}));
  return s;
}

TEST_F(PelmarBinaryTest, HeadlessShotWritesTheFrameAsPng) {
  dir_.write("data.bin", compress(greenShow().bytes));
  const ProcessResult r =
      runPelmar("--headless --size 32x16 --data data.bin --shot 0.5,12 --out frames", dir_.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  struct Case {
    const char* file;
    int g;  // green inside the clip, black after it
  };
  for (const Case& c : {Case{"frames/frame_000500.png", 200}, Case{"frames/frame_012000.png", 0}}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, dir_.file(c.file).c_str())) << c.file << "\n" << r.output;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) << c.file;
    EXPECT_EQ(image.width, 32u);
    EXPECT_EQ(image.height, 16u);
    const uint8_t* centre = &px[(8 * 32 + 16) * 4];
    EXPECT_EQ(centre[1], c.g) << c.file;
  }
}

// Decompressed show data that breaks one rule each.
struct BrokenShow {
  const char* name;
  std::vector<uint8_t> file;  // as written to data.bin
  const char* message;        // what the error must say
};

std::vector<BrokenShow> brokenShows() {
  auto zipped = [](const ShowBytes& s) { return compress(s.bytes); };
  std::vector<BrokenShow> out;
  const std::string text = "this is a text file, not a show";
  out.push_back({"not zlib", std::vector<uint8_t>(text.begin(), text.end()), "not a valid zlib stream"});
  std::vector<uint8_t> cut = zipped(greenShow());
  cut.resize(cut.size() / 2);
  out.push_back({"zlib stream cut short", cut, "decompression failed"});

  ShowBytes truncated = greenShow();
  truncated.bytes.resize(20);  // inside the target's parameters
  out.push_back({"truncated record", zipped(truncated), "truncated data"});

  ShowBytes unknown;
  unknown.i32(0).i32(1).i32(999).i32(0).append(timelineTail({}));
  out.push_back({"unknown type id", zipped(unknown), "unknown type id 999"});

  ShowBytes outside;
  outside.i32(0).i32(1).append(screenTarget({10, 200, 30})).append(timelineTail({{{7, 0, 10}}}));
  out.push_back({"clip number outside the table", zipped(outside), "operator number 7 is outside 1..1"});

  // Add (1) with a float (2) as its input; a link makes 1 an input of 2 too.
  ShowBytes cycle;
  cycle.i32(0).i32(1).i32(TypeIds::Add).i32(1).i32(TypeIds::FloatOperator).constFloat(1).i32(0);
  cycle.i32(1).i32(2).i32(1).i32(0);  // link: target 2, source 1
  cycle.i32(0).i32(0);
  out.push_back({"cycle", zipped(cycle), "cyclic"});

  ShowBytes deep;
  deep.i32(0);
  for (int i = 0; i < 300; ++i) deep.i32(1).i32(TypeIds::Add);
  deep.i32(0).i32(0).i32(0).i32(0);  // innermost children, links, timeline, settings
  out.push_back({"tree nested too deep", zipped(deep), "nested deeper than"});
  return out;
}

TEST_F(PelmarBinaryTest, BrokenShowFilesEndWithExitCodeOneAndAMessageNamingTheProblem) {
  ProcessResult missing = runPelmar("--headless --data absent.bin --shot 0.5 --out frames", dir_.path().string());
  EXPECT_EQ(missing.code, 1) << missing.output;
  EXPECT_NE(missing.output.find("cannot open absent.bin"), std::string::npos) << missing.output;

  for (const BrokenShow& show : brokenShows()) {
    dir_.write("broken.bin", show.file);
    const ProcessResult r = runPelmar("--headless --data broken.bin --shot 0.5 --out frames", dir_.path().string());
    EXPECT_EQ(r.code, 1) << show.name << ":\n" << r.output;
    EXPECT_NE(r.output.find(show.message), std::string::npos) << show.name << ":\n" << r.output;
    EXPECT_NE(r.output.find("broken.bin"), std::string::npos) << show.name << ": the file is not named\n" << r.output;
    EXPECT_FALSE(fs::exists(dir_.file("frames/frame_000500.png"))) << show.name;
  }
}

TEST_F(PelmarBinaryTest, AShowSourceGivenAsDataIsNamedAsSuch) {
  const std::string text = "// a show\n{\"graph\": []}\n";
  dir_.write("show.json", std::vector<uint8_t>(text.begin(), text.end()));
  const ProcessResult r = runPelmar("--headless --data show.json --shot 0.5 --out frames", dir_.path().string());
  EXPECT_EQ(r.code, 1) << r.output;
  EXPECT_NE(r.output.find("show.json: this is a show source: build it with pelmar-show build"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("decompression failed"), std::string::npos) << r.output;
}

// Headless frames take the aspect of their size unless --aspect says otherwise;
// a window keeps the dialog's default.
TEST(PelmarOptions, HeadlessAspectFollowsTheSizeUnlessGiven) {
  struct Case {
    std::vector<std::string> args;
    float aspect;
  } cases[] = {{{"--headless"}, 640.0f / 360.0f},
               {{"--headless", "--size", "300x300"}, 1.0f},
               {{"--headless", "--size", "320x180", "--aspect", "4:3"}, 4.0f / 3.0f},
               {{"--no-dialog"}, 4.0f / 3.0f}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"pelmar"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Options o;
    std::string error;
    ASSERT_TRUE(parseOptions(int(argv.size()), argv.data(), o, error)) << error;
    EXPECT_FLOAT_EQ(o.settings.aspectRatio, c.aspect) << args.size();
  }
}

TEST_F(PelmarBinaryTest, UsageErrorsEndWithExitCodeTwoAndTheUsage) {
  const char* const cases[] = {
      "--bogus",
      "--size 640",
      "--size 0x480",
      "--samples 3",
      "--quality 5",
      "--aspect 3:2",
      "--shot 1",
      "--shot x --out d",
      "--data",
      "--start -1",
      "--fps 30",  // span options without --capture or --video
      "--capture d --fps 0",
      "--capture d --from 3 --to 2",
      "--capture d --shot 1 --out e",
      "--dev",  // the author's controls need a window
  };
  for (const char* args : cases) {
    const ProcessResult r = runPelmar(std::string("--headless ") + args, dir_.path().string());
    EXPECT_EQ(r.code, 2) << args << ":\n" << r.output;
    EXPECT_NE(r.output.find("Usage: pelmar"), std::string::npos) << args;
  }
}

// Music files that are broken: each is reported naming the file, and the
// show plays on (here the last 0.2 s of it, headless, on the counter clock).
TEST_F(PelmarBinaryTest, BrokenMusicIsReportedAndTheShowPlaysOn) {
  const std::string tone = encodeToneMp3(dir_, "tone", 66150);  // 1.5 s
  if (tone.empty()) GTEST_SKIP() << "the MP3 encoder 'lame' is not installed or failed";
  dir_.write("data.bin", compress(greenShow().bytes));
  std::string bytes;
  {
    std::ifstream f(tone, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), {});
  }
  dir_.write("cut.mp3", std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)));
  const std::string text = "not music at all\n";
  dir_.write("notes.mp3", std::vector<uint8_t>(text.begin(), text.end()));
  struct Case {
    const char* music;
    const char* start;    // 0.2 s before the show's end
    const char* message;  // after the file's name
    const char* also;     // further on
  };
  // Headless nothing plays: the report says the frames see silence instead.
  for (const Case& c : {Case{"absent.mp3", "283.8", ": cannot open", "the frames see silence"},
                        Case{"notes.mp3", "283.8", ": not an MP3 file", "the frames see silence"},
                        Case{"cut.mp3", "1.3", ": cut short: ", "of the 1.500 s it declares"}}) {
    const ProcessResult r =
        runPelmar(std::string("--headless --size 32x16 --data data.bin --music ") + c.music + " --start " + c.start,
                  dir_.path().string());
    EXPECT_EQ(r.code, 0) << c.music << ":\n" << r.output;
    EXPECT_NE(r.output.find(std::string(c.music) + c.message), std::string::npos) << c.music << ":\n" << r.output;
    EXPECT_NE(r.output.find(c.also), std::string::npos) << c.music << ":\n" << r.output;
  }
}

}  // namespace
}  // namespace pelmar::testing
