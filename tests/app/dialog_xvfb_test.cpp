// The setup dialog as a viewer meets it: pelmar started with no arguments on
// a virtual X display (Xvfb), keys pressed with xdotool. Enter opens the
// show's window with the default settings; closing the dialog's window does
// the same; Escape ends the program with exit code 0 before any show window
// exists; options preselect the dialog, and --no-dialog and --headless skip
// it. With --dev the window takes the author's keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app_test_util.h"
#include "x11_tools.h"
#include "xvfb_session.h"

namespace pelmar::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The line of `text` that holds `key`, from `key` on; "" when there is none.
std::string lineWith(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return "";
  return text.substr(at, text.find('\n', at) - at);
}

// Repeats `probe` until it gives a non-empty answer or the time is up.
template <class F>
std::string poll(double seconds, F&& probe) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    std::string answer = probe();
    if (!answer.empty() || Clock::now() >= end) return answer;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

class DialogXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(PELMAR_BINARY_DIR) + "/pelmar"));
    ASSERT_FALSE(dir_.path().empty());
    // Xvfb and xdotool come with scripts/install-deps; without them this is
    // not a machine the project supports.
    ASSERT_EQ(std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null"), 0)
        << "Xvfb and xdotool are missing: run scripts/install-deps";
    startXvfb();
  }

  void TearDown() override {
    if (pelmar_ > 0) waitExit(pelmar_, 0);
    stopXvfb(xvfb_);
  }

  // A 1024x768 true-colour screen on the first free display number.
  void startXvfb() {
    xvfb_ = testing::startXvfb("1024x768x24", display_);
    ASSERT_GT(xvfb_, 0) << "Xvfb did not start";
  }

  // Starts pelmar with `args` (none by default) in the scratch folder, on the
  // display.
  void startPelmar(std::vector<std::string> args = {}) {
    const std::string binary = std::string(PELMAR_BINARY_DIR) + "/pelmar";
    const std::string log = dir_.file("pelmar.log");
    pelmar_ = fork();
    ASSERT_GE(pelmar_, 0);
    if (pelmar_ == 0) {
      if (chdir(dir_.path().c_str()) != 0) _exit(126);
      setenv("DISPLAY", display_.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char*> argv{const_cast<char*>(binary.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }

  // The id of the visible window called `name`, "" when there is none.
  std::string findWindow(const std::string& name, bool wait = false) {
    const std::string out =
        xdotool(display_, std::string("search ") + (wait ? "--sync " : "") + "--onlyvisible --name '^" + name + "$'",
                wait ? 60 : 10);  // a loaded machine may take long to map a window
    const std::string first = out.substr(0, out.find('\n'));
    return first.find_first_not_of("0123456789") == std::string::npos ? first : "";
  }
  std::string geometry(const std::string& window) {
    return lineWith(xdotool(display_, "getwindowgeometry " + window), "Geometry: ");
  }
  std::string waitForWindow(const std::string& name) {
    // One xdotool that keeps its connection while it waits: connections that
    // come and go quickly are what makes Xvfb turn the player's away.
    return findWindow(name, true);
  }
  // After the dialog started the show: its window opens at `size` (by
  // default the default resolution, which this display offers) in place of
  // the dialog, the show's green reaches the screen centre, and Escape ends
  // it with exit code 0.
  void expectTheShowOpensAndEnds(const std::string& size = "1024x768") {
    const std::string show = waitForWindow("Pelmar/Tessik");
    ASSERT_FALSE(show.empty()) << "no show window\n" << log();
    EXPECT_TRUE(findWindow("pelmar setup").empty()) << "the dialog stayed open";
    EXPECT_EQ(geometry(show), "Geometry: " + size);
    const std::array<int, 3> kGreen{10, 200, 30};
    const std::string green =
        poll(20, [&] { return screenPixel(display_, 512, 384) == kGreen ? std::string("green") : std::string(); });
    EXPECT_FALSE(green.empty()) << "the show's green never reached the screen\n" << log();
    xdotool(display_, "windowfocus --sync " + show + " key Escape");
    EXPECT_EQ(waitExit(pelmar_, 10), 0) << log();
    pelmar_ = -1;
  }

  std::string log() const {
    std::ifstream f(dir_.file("pelmar.log"));
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

  ScratchDir dir_;
  std::string display_;
  pid_t xvfb_ = -1;
  pid_t pelmar_ = -1;
};

// One screen target clearing to (10, 200, 30) for the first 60 s.
ShowBytes greenShow() {
  ShowBytes s;
  s.i32(0).i32(1).append(screenTarget({10, 200, 30}));
  s.append(timelineTail({{{1, 0, 60}}}));
  return s;
}

TEST_F(DialogXvfbTest, EnterInTheDialogOpensTheShowWithTheDefaultSettings) {
  dir_.write("data.bin", compress(greenShow().bytes));
  startPelmar();
  const std::string dialog = waitForWindow("pelmar setup");
  ASSERT_FALSE(dialog.empty()) << "no dialog window\n" << log();
  EXPECT_TRUE(findWindow("Pelmar/Tessik").empty()) << "the show's window opened before the dialog ended";
  EXPECT_EQ(geometry(dialog), "Geometry: 395x200");
  xdotool(display_, "key --clearmodifiers Return");
  expectTheShowOpensAndEnds();
}

TEST_F(DialogXvfbTest, ClosingTheDialogWindowStartsTheShow) {
  dir_.write("data.bin", compress(greenShow().bytes));
  startPelmar();
  const std::string dialog = waitForWindow("pelmar setup");
  ASSERT_FALSE(dialog.empty()) << "no dialog window\n" << log();
  ASSERT_TRUE(requestWindowClose(display_, std::stoul(dialog)));
  expectTheShowOpensAndEnds();
}

TEST_F(DialogXvfbTest, EscapeInTheDialogEndsWithExitCodeZeroAndNoShowWindow) {
  // No data.bin: had pelmar gone on to the show it would end with exit code 1
  // for the missing file.
  startPelmar();
  ASSERT_FALSE(waitForWindow("pelmar setup").empty()) << "no dialog window\n" << log();
  xdotool(display_, "key --clearmodifiers Escape");
  EXPECT_EQ(waitExit(pelmar_, 10), 0) << log();
  pelmar_ = -1;
  EXPECT_TRUE(findWindow("Pelmar/Tessik").empty());
  EXPECT_EQ(log(), "");
}

// Options given with the dialog preselect its rows; --no-dialog and
// --headless skip it (were it shown, nothing here would press a key, and the
// show would never start).
TEST_F(DialogXvfbTest, OptionsPreselectTheDialogAndNoDialogOrHeadlessSkipIt) {
  dir_.write("data.bin", compress(greenShow().bytes));
  startPelmar({"--windowed", "--size", "800x600"});
  ASSERT_FALSE(waitForWindow("pelmar setup").empty()) << "no dialog window\n" << log();
  xdotool(display_, "key --clearmodifiers Return");
  expectTheShowOpensAndEnds("800x600");

  startPelmar({"--no-dialog", "--windowed", "--size", "320x240"});
  expectTheShowOpensAndEnds("320x240");

  startPelmar({"--headless", "--size", "32x16", "--shot", "0.5", "--out", "frames"});
  EXPECT_EQ(waitExit(pelmar_, 20), 0) << log();
  pelmar_ = -1;
  EXPECT_TRUE(fs::exists(dir_.file("frames/frame_000500.png"))) << log();
}

// The author's controls in a window: Space pauses (the title says so and its
// time stands still), Right seeks a second on, Home goes back to the start,
// Space plays again, and Escape still ends the show.
TEST_F(DialogXvfbTest, DevKeysPauseSeekAndRestartWithTimeAndFrameRateInTheTitle) {
  dir_.write("data.bin", compress(greenShow().bytes));
  startPelmar({"--dev", "--no-dialog", "--windowed", "--size", "320x240"});
  const std::string show = waitForWindow("Pelmar/Tessik - [0-9]+:[0-9.]+ - [0-9.]+ fps.*");
  ASSERT_FALSE(show.empty()) << "no window titled with the time and frame rate\n" << log();
  auto title = [&] { return xdotool(display_, "getwindowname " + show); };
  // "Pelmar/Tessik - 0:01.234 - 60.0 fps - paused": the time in seconds.
  auto timeIn = [](const std::string& t) {
    int minutes = 0;
    double seconds = -1;
    return std::sscanf(t.c_str(), "Pelmar/Tessik - %d:%lf", &minutes, &seconds) == 2 ? minutes * 60 + seconds : -1.0;
  };
  auto waitFor = [&](auto&& wanted) {
    return poll(10, [&] {
      const std::string t = title();
      return wanted(t) ? t : std::string();
    });
  };
  xdotool(display_, "windowfocus --sync " + show + " key space");
  const std::string paused = waitFor([](const std::string& t) { return t.find(" - paused") != std::string::npos; });
  ASSERT_FALSE(paused.empty()) << title() << "\n" << log();
  const double held = timeIn(paused);
  EXPECT_GE(held, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(timeIn(title()), held) << "the time ran on while paused";

  xdotool(display_, "windowfocus --sync " + show + " key Right");
  EXPECT_FALSE(waitFor([&](const std::string& t) { return std::abs(timeIn(t) - (held + 1)) < 1e-3; }).empty())
      << title();
  xdotool(display_, "windowfocus --sync " + show + " key Home");
  EXPECT_FALSE(waitFor([&](const std::string& t) { return timeIn(t) == 0; }).empty()) << title();
  xdotool(display_, "windowfocus --sync " + show + " key space");
  EXPECT_FALSE(
      waitFor([&](const std::string& t) { return timeIn(t) > 0 && t.find("paused") == std::string::npos; }).empty())
      << title();

  xdotool(display_, "windowfocus --sync " + show + " key Escape");
  EXPECT_EQ(waitExit(pelmar_, 10), 0) << log();
  pelmar_ = -1;
}

}  // namespace
}  // namespace pelmar::testing
