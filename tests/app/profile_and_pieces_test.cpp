// The profiler as the player runs it (--profile's table, --trace's file) on a
// small show whose calls are known, and the capture split into pieces
// (--frames, scripts/render-farm), whose frames must be one run's, byte for
// byte.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app_test_util.h"

namespace pelmar::testing {
namespace {

// ---- --profile and --trace ----------------------------------------------------------

// A window target and a layer over an effect whose factor moves every frame,
// over an uploaded gradient.
constexpr const char* kProfiledShow = R"({
  "graph": [
    {"type": "RenderTarget", "id": "screen", "params": {"mode": 0, "clearFlags": 3, "clearColor": "#102030FF"}},
    {"type": "Layer2D", "id": "shown", "params": {"position": [0, 0], "scale": [1, 1]}, "inputs": [
      {"type": "fxContrast", "id": "contrast",
       "params": {"factor": {"keys": [[0, [1, 1, 1, 1]], [10, [3, 3, 3, 1]]]}, "offset": [-0.5, -0.5, -0.5, 0]},
       "inputs": [
        {"type": "BitmapToRender", "id": "upload", "params": {"mipmaps": 0}, "inputs": [
          {"type": "Gradient", "id": "ramp", "params": {"mode": 0, "start": [0, 0], "end": [64, 0],
                                                        "startColor": "#000000FF", "endColor": "#FFFFFFFF"}}]}]}]}
  ],
  "timeline": [
    [{"operator": "screen", "start": 0, "end": 10}],
    [{"operator": "shown", "start": 0, "end": 10}]
  ]
})";

struct Row {
  std::string number, className, id;
  long updates = -1, draws = -1;
  double cpuUpdate = 0, cpuDraw = 0, cpuIncl = 0, gpuOwn = 0, gpuIncl = 0, share = 0;
  unsigned long long bytes = 0;
};

// The operator rows of the table, by class, in the order printed.
std::vector<Row> operatorRows(const std::string& output) {
  std::vector<Row> rows;
  std::istringstream in(output);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind("number", 0) == 0 || line.find("  number  class") != std::string::npos) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    if (line.empty()) break;
    std::istringstream fields(line);
    Row r;
    std::string share;
    fields >> r.number >> r.className >> r.id >> r.updates >> r.draws >> r.cpuUpdate >> r.cpuDraw >> r.cpuIncl >>
        r.gpuOwn >> r.gpuIncl >> share >> r.bytes;
    r.share = std::atof(share.c_str());
    rows.push_back(r);
  }
  return rows;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.file("show.json")) << kProfiledShow;
    const ProcessResult built = runProgram("pelmar-show", "build show.json -o data.bin", dir_.path().string());
    ASSERT_EQ(built.code, 0) << built.output;
  }
  ScratchDir dir_;
};

TEST_F(ProfileTest, TableNamesEveryOperatorWithExactCallsAndPlausibleTimesAndBytes) {
  // Seven frames at 0 to 0.6 s: the first shows what loading left (nothing
  // moved since time 0), each later one moves the factor, so the effect is
  // pulled six times, and the effect pulls its upload each time.
  const ProcessResult r =
      runPelmar("--headless --size 64x36 --data data.bin --music absent.mp3 --capture f --fps 10 --to 0.7 --profile",
                dir_.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_NE(r.output.find("profile: 7 frames"), std::string::npos) << r.output;
  const std::vector<Row> rows = operatorRows(r.output);
  std::map<std::string, Row> byClass;
  for (const Row& row : rows) byClass[row.className] = row;
  ASSERT_EQ(rows.size(), 4u) << r.output;
  struct Expected {
    const char* className;
    const char* number;
    const char* id;
    long updates, draws;
  } expected[] = {
      {"RenderTarget", "1", "screen", 0, 7},
      {"Layer2D", "2", "shown", 0, 7},
      {"fxContrast", "3", "contrast", 6, 0},
      {"BitmapToRender", "4", "upload", 6, 0},
  };
  double shares = 0;
  for (const Expected& e : expected) {
    ASSERT_TRUE(byClass.count(e.className)) << e.className << "\n" << r.output;
    const Row& row = byClass[e.className];
    EXPECT_EQ(row.number, e.number) << e.className;
    EXPECT_EQ(row.id, e.id) << e.className;
    EXPECT_EQ(row.updates, e.updates) << e.className;
    EXPECT_EQ(row.draws, e.draws) << e.className;
    // Own never exceeds with-inputs; nothing takes a second per frame.
    EXPECT_LE(row.cpuUpdate + row.cpuDraw, row.cpuIncl + 1e-3) << e.className;
    EXPECT_LE(row.gpuOwn, row.gpuIncl + 1e-3) << e.className;
    EXPECT_LT(row.cpuIncl, 1000) << e.className;
    shares += row.share;
  }
  // The layer draws the effect's picture and the effect draws its pass: the
  // GPU sees work in both (the context has timer queries).
  EXPECT_GT(byClass["fxContrast"].gpuOwn, 0) << r.output;
  EXPECT_GT(byClass["Layer2D"].gpuIncl, byClass["fxContrast"].gpuOwn * 0.5) << r.output;
  // The layer's draw holds everything else: it is the costliest row.
  EXPECT_EQ(rows.front().className, "Layer2D") << r.output;
  EXPECT_LE(shares, 200.5);  // CPU and GPU shares, each at most the whole
  // The gradient is 512 x 512 RGBA: the upload holds it, and the effect's
  // pooled texture is of its input's size.
  EXPECT_EQ(byClass["BitmapToRender"].bytes, 512ull * 512 * 4) << r.output;
  EXPECT_EQ(byClass["fxContrast"].bytes, 512ull * 512 * 4) << r.output;
  // One row per clip, with its frames.
  EXPECT_NE(r.output.find("Layer2D #2 shown                      7"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("RenderTarget #1 screen                7"), std::string::npos) << r.output;
}

TEST_F(ProfileTest, TraceIsValidJsonWithNestedSlicesPerOperatorPerFrameAndCounters) {
  const ProcessResult r = runPelmar(
      "--headless --size 64x36 --data data.bin --music absent.mp3 --capture f --fps 10 --to 0.7 --trace t.json",
      dir_.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("profile:"), std::string::npos) << "--trace alone prints no table\n" << r.output;
  const ProcessResult tool = runShell("python3 -m json.tool '" + dir_.file("t.json") + "' > /dev/null");
  EXPECT_EQ(tool.code, 0) << tool.output;

  std::ifstream file(dir_.file("t.json"));
  const nlohmann::json trace = nlohmann::json::parse(file);
  const auto& events = trace.at("traceEvents");
  std::map<int, std::vector<nlohmann::json>> slicesByTrack;
  std::map<std::string, int> counters, names;
  for (const auto& e : events) {
    if (e.at("ph") == "X") {
      slicesByTrack[e.at("tid").get<int>()].push_back(e);
      if (e.at("tid") == 1) ++names[e.at("name").get<std::string>()];
    }
    if (e.at("ph") == "C") ++counters[e.at("name").get<std::string>()];
  }
  EXPECT_EQ(names["frame"], 7);
  EXPECT_EQ(names["Layer2D #2 shown"], 7);
  EXPECT_EQ(names["fxContrast #3 contrast"], 6);
  EXPECT_EQ(names["clip 1.0 Layer2D #2"], 7);
  EXPECT_EQ(counters["texture pool"], 7);
  EXPECT_EQ(counters["frame time"], 6);  // from the second frame on
  ASSERT_EQ(slicesByTrack.size(), 2u) << "a CPU and a GPU track";
  // On each track every slice lies inside the one it began in, and every
  // operator slice lies inside a frame.
  for (auto& [track, slices] : slicesByTrack) {
    std::stable_sort(slices.begin(), slices.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
      const double ta = a.at("ts"), tb = b.at("ts");
      return ta != tb ? ta < tb : a.at("dur").get<double>() > b.at("dur").get<double>();
    });
    std::vector<std::pair<double, std::string>> open;  // ends and names
    for (const auto& s : slices) {
      const double ts = s.at("ts"), end = ts + s.at("dur").get<double>();
      while (!open.empty() && open.back().first <= ts) open.pop_back();
      if (s.at("name") != "frame") {
        ASSERT_FALSE(open.empty()) << s.dump() << " lies in no frame on track " << track;
        EXPECT_LE(end, open.back().first + 1e-3) << s.dump() << " ends after " << open.back().second;
      }
      open.emplace_back(end, s.at("name").get<std::string>());
    }
  }
}

// ---- --frames and scripts/render-farm -------------------------------------------------

// The bundled show at 64 x 36 over a stretch of its field scene, whose
// particle sphere steps on every frame: frame 5 drawn without frames 0 to 4
// before it differs, so the pieces must draw them first.
class PiecesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const ProcessResult built =
        runProgram("pelmar-show", "build '" + std::string(PELMAR_SOURCE_DIR) + "/demo/show.json' -o data.bin",
                   show_->path().string());
    ASSERT_EQ(built.code, 0) << built.output;
    const ProcessResult one = runPelmar(std::string(kSpan) + " --capture one", show_->path().string());
    ASSERT_EQ(one.code, 0) << one.output;
  }
  static void TearDownTestSuite() { delete show_; }

  static std::vector<std::string> framesIn(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir))
      for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names of the frames in `dir` that are not the one run's, byte for byte.
  static std::vector<std::string> differing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const std::string& name : framesIn(dir))
      if (bytes(dir / name) != bytes(show_->path() / "one" / name)) out.push_back(name);
    return out;
  }

  static constexpr const char* kSpan =
      "--headless --size 64x36 --data data.bin --music absent.mp3 --fps 10 --from 46.5 --to 47.7";
  static inline ScratchDir* show_ = new ScratchDir;
};

TEST_F(PiecesTest, TwoRangesGiveTheOneRunsFramesByteForByteNamedByTheirIndexInTheSpan) {
  const std::string dir = show_->path().string();
  ASSERT_EQ(framesIn(show_->path() / "one").size(), 12u);
  const ProcessResult first = runPelmar(std::string(kSpan) + " --capture pieces --frames 0:5", dir);
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_EQ(framesIn(show_->path() / "pieces").size(), 5u);
  const ProcessResult second = runPelmar(std::string(kSpan) + " --capture pieces --frames 5:12", dir);
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("pieces: 7 frames, frame_000005.png to frame_000011.png"), std::string::npos)
      << second.output;
  EXPECT_EQ(framesIn(show_->path() / "pieces"), framesIn(show_->path() / "one"));
  EXPECT_EQ(differing(show_->path() / "pieces"), std::vector<std::string>{});

  // The frames before a range matter here: drawn from frame 5 on alone, the
  // particles have not stepped and the frames differ.
  const ProcessResult alone = runPelmar(std::string(kSpan) + " --capture alone --frames 5:7 --preroll 0", dir);
  ASSERT_EQ(alone.code, 0) << alone.output;
  EXPECT_EQ(framesIn(show_->path() / "alone"), (std::vector<std::string>{"frame_000005.png", "frame_000006.png"}));
  EXPECT_FALSE(differing(show_->path() / "alone").empty()) << "the stretch does not depend on earlier frames";

  // A range past the end is cut there; one wholly past it is refused.
  const ProcessResult tail = runPelmar(std::string(kSpan) + " --capture tail --frames 11:40", dir);
  ASSERT_EQ(tail.code, 0) << tail.output;
  EXPECT_EQ(framesIn(show_->path() / "tail"), std::vector<std::string>{"frame_000011.png"});
  const ProcessResult past = runPelmar(std::string(kSpan) + " --capture past --frames 12:13", dir);
  EXPECT_EQ(past.code, 1) << past.output;
  EXPECT_NE(past.output.find("--frames 12:13 holds no frame of the span, which has 12"), std::string::npos)
      << past.output;
  const ProcessResult count = runPelmar(std::string(kSpan) + " --frame-count", dir);
  EXPECT_EQ(count.code, 0) << count.output;
  EXPECT_NE(("\n" + count.output).find("\n12\n"), std::string::npos) << count.output;
}

TEST_F(PiecesTest, RenderFarmOnLocalJobsJoinsTheOneRunsSequence) {
  const std::string dir = show_->path().string();
  const std::string script = std::string(PELMAR_SOURCE_DIR) + "/scripts/render-farm";
  const ProcessResult farm = runShell("cd '" + dir + "' && '" + script +
                                      "' data.bin --fps 10 --jobs 2 --pieces 3 --size 64x36 --from 46.5 --to 47.7 " +
                                      "--out farm --pelmar '" + PELMAR_BINARY_DIR + "/pelmar'");
  const std::string& output = farm.output;
  ASSERT_EQ(farm.code, 0) << output;
  EXPECT_NE(output.find("12 frames in 3 pieces"), std::string::npos) << output;
  EXPECT_EQ(framesIn(show_->path() / "farm"), framesIn(show_->path() / "one")) << output;
  EXPECT_EQ(differing(show_->path() / "farm"), std::vector<std::string>{});
}

TEST(FramesOption, RangesAreCheckedAndGoOnlyWithACapture) {
  ScratchDir dir;
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--capture f --frames 5:5", "--frames wants A:B, whole frame numbers with A < B"},
      {"--capture f --frames 2", "--frames wants A:B"},
      {"--capture f --frames -1:3", "--frames wants A:B"},
      {"--capture f --frames 1.5:3", "--frames wants A:B"},
      {"--headless --shot 1 --out o --frames 0:3", "--frames go with --capture DIR or --video FILE"},
      {"--capture f --preroll 3", "--preroll goes with --frames A:B"},
      {"--capture f --frame-count", "--frame-count prints the span's frame count"},
  };
  for (const Case& c : cases) {
    const ProcessResult r = runPelmar(c.args, dir.path().string());
    EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
  }
}

}  // namespace
}  // namespace pelmar::testing
