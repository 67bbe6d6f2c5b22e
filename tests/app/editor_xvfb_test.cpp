// pelmar-show edit as an author meets it, on a virtual X display (Xvfb) with
// keys pressed by xdotool: the window opens on the bundled show with its
// title, the preview shows the frame `pelmar --headless --shot` renders at the
// playhead, Ctrl+S on the unchanged show (Enter accepts that the comments go)
// writes a source that builds the same data.bin, and Ctrl+Q ends with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "app_test_util.h"
#include "x11_tools.h"
#include "xvfb_session.h"

namespace pelmar::testing {
namespace {

std::string command(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class EditorXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null"), 0)
        << "Xvfb and xdotool are missing: run scripts/install-deps";
    xvfb_ = startXvfb("1600x1000x24", display_);
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
  }
  void TearDown() override {
    if (editor_ > 0) waitExit(editor_, 0);
    stopXvfb(xvfb_);
  }
  void startEditor(const std::vector<std::string>& args) {
    const std::string binary = std::string(PELMAR_BINARY_DIR) + "/pelmar-show";
    log_ = dir_.file("editor.log");
    editor_ = fork();
    ASSERT_GE(editor_, 0);
    if (editor_ == 0) {
      if (chdir(dir_.path().c_str()) != 0) _exit(126);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      setenv("PELMAR_EDIT_REPORT_PREVIEW", "1", 1);
      const int out = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<std::string> all{binary, "edit"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }

  ScratchDir dir_;
  std::string display_, log_;
  pid_t xvfb_ = -1, editor_ = -1;
};

TEST_F(EditorXvfbTest, OpensOnTheBundledShowPreviewsTheShotsFrameSavesUnchangedAndQuits) {
  // The bundled show with its assets, in a scratch folder the editor may write.
  fs::copy(std::string(PELMAR_SOURCE_DIR) + "/demo/assets", dir_.file("assets"), fs::copy_options::recursive);
  fs::copy_file(std::string(PELMAR_SOURCE_DIR) + "/demo/show.json", dir_.file("show.json"));
  const double t = 40;
  startEditor({"show.json", "--time", "40"});
  const std::string window =
      xdotool(display_, "search --sync --onlyvisible --name '^pelmar-show edit .+ show.json$'", 60);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(window.find_first_not_of("0123456789\n"), std::string::npos) << window;
  const std::string id = window.substr(0, window.find('\n'));
  EXPECT_EQ(xdotool(display_, "getwindowname " + id), "pelmar-show edit \xE2\x80\x94 show.json");

  // Where the preview lies: the editor says so once it has drawn it.
  std::string report;
  for (int i = 0; i < 200 && report.find("preview") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    report = readText(log_);
  }
  int pw = 0, ph = 0, px = 0, py = 0;
  float scale = 0;
  ASSERT_EQ(std::sscanf(report.c_str() + report.find("preview"), "preview %dx%d at %d,%d scale %f", &pw, &ph, &px, &py,
                        &scale),
            5)
      << report;
  ASSERT_EQ(scale, 1.0f);
  const std::string geometry = xdotool(display_, "getwindowgeometry " + id);
  int wx = 0, wy = 0;
  ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("Position: "), "Position: %d,%d", &wx, &wy), 2) << geometry;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (const char* shots = std::getenv("PELMAR_TEST_PICTURES"))
    command("DISPLAY=" + display_ + " import -window root " + std::string(shots) + "/editor_window.png");

  // The player's frame at the same time and size, without music in both.
  ASSERT_EQ(runProgram("pelmar-show", "build show.json -o data.bin", dir_.path().string()).code, 0);
  ProcessResult shot = runProgram("pelmar",
                                  "--headless --size " + std::to_string(pw) + "x" + std::to_string(ph) +
                                      " --data data.bin --music absent.mp3 --shot 40 --out .",
                                  dir_.path().string());
  ASSERT_EQ(shot.code, 0) << shot.output;
  const Picture frame = readPng(dir_.file("frame_040000.png"));
  ASSERT_EQ(frame.width, pw);
  // A grid of probes: the screen under the preview against the shot, per
  // channel within 24 (software rasterisers differ by a little at edges), at
  // most a tenth of the probes beyond.
  int probes = 0, off = 0, lit = 0;
  for (int gy = 1; gy < 10; ++gy)
    for (int gx = 1; gx < 16; ++gx) {
      const int x = pw * gx / 16, y = ph * gy / 10;
      const std::array<int, 3> screen = screenPixel(display_, wx + px + x, wy + py + y);
      const uint8_t* want = &frame.rgba[size_t(y * pw + x) * 4];
      int worst = 0;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(screen[size_t(k)] - int(want[k])));
      ++probes;
      off += worst > 24;
      lit += want[0] + want[1] + want[2] > 60;
    }
  EXPECT_LE(off, probes / 10) << off << " of " << probes << " probes differ";
  EXPECT_GT(lit, probes / 10) << "the frame at " << t << " s is nearly black: a poor comparison";

  // Ctrl+S: the source has comments, so the editor asks first; Enter saves.
  xdotool(display_, "windowactivate --sync " + id);
  xdotool(display_, "key --window " + id + " ctrl+s");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  xdotool(display_, "key --window " + id + " Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string saved = readText(dir_.file("show.json"));
  EXPECT_EQ(saved.find("//"), std::string::npos) << "the file was not saved by the editor";
  ASSERT_EQ(runProgram("pelmar-show", "build show.json -o saved.bin", dir_.path().string()).code, 0);
  EXPECT_EQ(readText(dir_.file("saved.bin")), readText(dir_.file("data.bin")));

  xdotool(display_, "key --window " + id + " ctrl+q");
  EXPECT_EQ(waitExit(editor_, 20), 0) << readText(log_);
  editor_ = -1;
}

}  // namespace
}  // namespace pelmar::testing
