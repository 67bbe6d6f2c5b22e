// Small files that ask the player for a lot of time: each is run through the
// real `pelmar --headless --shot` under an address-space limit and a time
// limit of the test's own, and either plays (exit 0) or is refused (exit 1,
// with a message naming the problem), in bounded time, never ending by a
// signal. The shows are built here (tests/support/crafted_shows.h).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "app_test_util.h"
#include "support/crafted_shows.h"

namespace pelmar::testing {
namespace {

struct BoundedRun {
  int code = -1;   // exit code when the process exited
  int signal = 0;  // the signal that ended it, if one did
  bool timedOut = false;
  double seconds = 0;
  std::string output;  // stdout and stderr
};

// Runs pelmar with `args` in `dir`, its address space limited to
// `addressSpace` bytes; killed after `limitSeconds`.
BoundedRun runBounded(const std::vector<std::string>& args, const std::string& dir, uint64_t addressSpace,
                      double limitSeconds) {
  BoundedRun r;
  int out[2];
  if (pipe(out) != 0) return r;
  const std::string binary = std::string(PELMAR_BINARY_DIR) + "/pelmar";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{addressSpace, addressSpace};
    setrlimit(RLIMIT_AS, &limit);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  char buffer[4096];
  for (;;) {
    const double left = limitSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (left <= 0) {
      r.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, int(left * 1000) + 1) <= 0) continue;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    r.output.append(buffer, size_t(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

TEST(WorkBounds, CraftedFilesPlayOrAreRefusedInBoundedTimeUnderAnAddressSpaceLimit) {
  ASSERT_TRUE(fs::exists(std::string(PELMAR_BINARY_DIR) + "/pelmar"));
  ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string scrollerShots;
  for (int i = 0; i < 20; ++i) scrollerShots += (i ? "," : "") + std::to_string(0.05 * i);
  struct Row {
    const char* name;
    std::vector<uint8_t> stream;
    std::string shots;
    int code;             // 0 plays, 1 refused
    const char* message;  // what a refusal says
  };
  const Row rows[] = {
      {"1.4 M link records, each inserted in front", crafted::manyLinksShow(1400000), "0,1", 0, ""},
      {"a clip reaching LocalTime through 14 levels of shared inputs", crafted::localTimeLatticeShow(14), "0,1", 0, ""},
      {"the same lattice 23 levels deep", crafted::localTimeLatticeShow(23), "0", 1, "dependency paths"},
      {"a scroller keeping 20 lines of 1 MB", crafted::scrollerShow(1 << 20), scrollerShots, 0, ""},
      {"an FFT of 2^24 samples", crafted::bigFftShow(24), "0,1", 0, ""},
      {"20,000 clips on a root with 1,000 LocalTimes", crafted::manyClipsShow(1000, 20000), "0,1", 0, ""},
  };
  for (const Row& row : rows) {
    const std::vector<uint8_t> file = compress(row.stream);
    dir.write("data.bin", file);
    fs::remove_all(dir.file("frames"));
    const BoundedRun r = runBounded({"--headless", "--size", "32x18", "--music", "none.mp3", "--memory-limit", "2G",
                                     "--shot", row.shots, "--out", "frames"},
                                    dir.path().string(), uint64_t(4) << 30, 60);
    const std::string what = std::string(row.name) + " (" + std::to_string(file.size()) + " bytes, " +
                             std::to_string(r.seconds) + " s)\n" + r.output;
    EXPECT_FALSE(r.timedOut) << what;
    EXPECT_EQ(r.signal, 0) << what;
    EXPECT_EQ(r.code, row.code) << what;
    if (row.code == 0) {
      EXPECT_TRUE(fs::exists(dir.file("frames/frame_000000.png"))) << what;
    } else {
      EXPECT_NE(r.output.find("data.bin: "), std::string::npos) << what;
      EXPECT_NE(r.output.find(row.message), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace pelmar::testing
