// A virtual X display for the window tests: Xvfb on the first free display
// number, xdotool on it, and waiting for a child process with a deadline.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace pelmar::testing {

// Waits for a child process; its exit code, or -1 when it had not ended by
// the deadline (it is then killed) or did not exit normally.
inline int waitExit(pid_t pid, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Starts Xvfb with one true-colour screen of `screen` (e.g. "1024x768x24")
// on the first free display number, which Xvfb writes to a pipe once it
// accepts clients. Its process id, and ":N" in `display`; -1 when it did not
// start.
inline pid_t startXvfb(const char* screen, std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    waitExit(pid, 0);
    return -1;
  }
  display = ":" + number;
  return pid;
}

// Ends the Xvfb that startXvfb started.
inline void stopXvfb(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitExit(pid, 5);
}

// Runs xdotool on the virtual display; its output (standard output and
// errors). Xvfb turns a connection away now and then when another has just
// closed: xdotool then does nothing and says so, and is run again.
inline std::string xdotool(const std::string& display, const std::string& args, int timeoutSeconds = 10) {
  const std::string cmd =
      "DISPLAY=" + display + " timeout " + std::to_string(timeoutSeconds) + " xdotool " + args + " 2>&1";
  std::string out;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    out.clear();
    if (FILE* p = popen(cmd.c_str(), "r")) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    if (out.find("Can't open display") == std::string::npos) break;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace pelmar::testing
