// Offline rendering: the span's frames, the ffmpeg pipe and the loop.
#include "app/capture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/frame_loop.h"
#include "app/progress_bar.h"
#include "base/gl.h"
#include "graph/demo_context.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/png_write.h"
#include "platform/window.h"
#include "render/show_frame.h"

extern char** environ;

namespace pelmar {

// ---- CaptureSpan and its frames -----------------------------------------------

int64_t captureFrameCount(const CaptureSpan& s) {
  if (s.fps <= 0 || !(s.to > s.from)) return 0;
  // The count of i with from + i / fps < to; the small margin keeps a span of
  // whole frames (2 s at 30 fps) from gaining a frame through rounding.
  return int64_t(std::ceil((s.to - s.from) * s.fps - 1e-6));
}

double captureFrameTime(const CaptureSpan& s, int64_t i) { return s.from + double(i) / double(s.fps); }

std::string captureFrameName(int64_t i) {
  char name[48];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(i));
  return name;
}

double defaultCaptureEnd(const MusicStream* music) {
  if (music && music->isOpen()) return music->bytesToSeconds(music->length());
  float end = 0;
  for (const TimelineTrack& track : DemoContext::instance().timeline())
    for (const auto& clip : track) end = std::max(end, clip->end);
  return end > 0 ? double(end) : kFallbackTimeLimit;
}

// ---- ffmpeg ---------------------------------------------------------------------

std::string findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string dirs = path;
  size_t begin = 0;
  while (begin <= dirs.size()) {
    size_t end = dirs.find(':', begin);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > begin ? dirs.substr(begin, end - begin) : ".";
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    begin = end + 1;
  }
  return "";
}

std::vector<std::string> ffmpegArguments(int width, int height, const CaptureSpan& span, const std::string& music,
                                         const std::string& out, std::optional<FrameRange> frames) {
  const FrameRange range = frames.value_or(FrameRange{0, captureFrameCount(span)});
  char size[32], rate[16], from[32], length[32];
  std::snprintf(size, sizeof size, "%dx%d", width, height);
  std::snprintf(rate, sizeof rate, "%d", span.fps);
  std::snprintf(from, sizeof from, "%.6f", captureFrameTime(span, range.first));
  std::snprintf(length, sizeof length, "%.6f", double(range.end - range.first) / span.fps);
  std::vector<std::string> a = {"-hide_banner", "-loglevel", "error", "-y",         "-f", "rawvideo", "-pix_fmt",
                                "rgba",         "-s",        size,    "-framerate", rate, "-i",       "pipe:0"};
  if (!music.empty()) {
    // The music's part of the span, no longer than the frames.
    a.insert(a.end(), {"-ss", from, "-t", length, "-i", music, "-map", "0:v", "-map", "1:a"});
  }
  // Most players want 4:2:0, which needs even sides.
  if (width % 2 || height % 2) a.insert(a.end(), {"-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2"});
  a.insert(a.end(), {"-pix_fmt", "yuv420p", out});
  return a;
}

bool planCapture(int64_t spanFrames, std::optional<std::pair<int64_t, int64_t>> frames, std::optional<int64_t> preroll,
                 CapturePlan& plan, std::string& error) {
  plan = CapturePlan{{0, spanFrames}, 0};
  if (!frames) return true;
  if (frames->first >= spanFrames) {
    error = "--frames " + std::to_string(frames->first) + ":" + std::to_string(frames->second) +
            " holds no frame of the span, which has " + std::to_string(spanFrames) + " (0 to " +
            std::to_string(spanFrames - 1) + ")";
    return false;
  }
  plan.written = {frames->first, std::min(frames->second, spanFrames)};
  plan.firstDrawn = preroll ? std::max<int64_t>(0, frames->first - *preroll) : 0;
  return true;
}

namespace {

// ffmpeg reading frames from a pipe on its standard input.
class VideoPipe {
 public:
  ~VideoPipe() { finish(); }

  bool start(const std::string& program, const std::vector<std::string>& args, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
      error = std::string("cannot make a pipe: ") + std::strerror(errno);
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> copy = args;
    for (std::string& s : copy) argv.push_back(s.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
      close(fds[1]);
      pid_ = -1;
      error = "cannot start " + program + ": " + std::strerror(rc);
      return false;
    }
    fd_ = fds[1];
    fcntl(fd_, F_SETFD, FD_CLOEXEC);
    return true;
  }

  // False when ffmpeg no longer reads (it stopped on an error).
  bool write(const uint8_t* data, size_t size) {
    while (size > 0 && fd_ >= 0) {
      const ssize_t n = ::write(fd_, data, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      size -= size_t(n);
    }
    return fd_ >= 0;
  }

  // Closes the pipe and waits for ffmpeg; its exit code (-1 when it did not
  // exit normally, 0 when it never started).
  int finish() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (pid_ <= 0) return 0;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

}  // namespace

// ---- runCapture -------------------------------------------------------------------

int runCapture(const Options& o, GLWindow& window, const MusicStream* music, SampleHandOver& handOver) {
  CaptureSpan span{o.from, o.to ? *o.to : defaultCaptureEnd(music), o.fps};
  const int64_t count = captureFrameCount(span);
  if (o.frameCount) {
    // What a scheduler splitting the span into --frames ranges needs.
    std::printf("%lld\n", static_cast<long long>(count));
    return 0;
  }
  if (count <= 0) {
    window.close();
    showError("Nothing to capture: the span from " + std::to_string(span.from) + " s to " + std::to_string(span.to) +
                  " s holds no frame (the show ends at " + std::to_string(defaultCaptureEnd(music)) + " s)",
              false);
    return 1;
  }
  CapturePlan plan;
  std::string planError;
  if (!planCapture(count, o.frames, o.prerollFrames, plan, planError)) {
    window.close();
    showError(planError, false);
    return 1;
  }
  const int w = window.width(), h = window.height();
  if (!o.captureDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.captureDir, ec);
  }
  VideoPipe video;
  if (!o.videoPath.empty()) {
    const std::string ffmpeg = findOnPath("ffmpeg");
    std::string musicPath;
    if (music && music->isOpen()) musicPath = std::filesystem::absolute(o.musicPath).string();
    std::string error;
    // A video that ffmpeg cannot write must not kill the player with SIGPIPE:
    // the write fails and says so instead.
    signal(SIGPIPE, SIG_IGN);
    if (ffmpeg.empty() ||
        !video.start(ffmpeg, ffmpegArguments(w, h, span, musicPath, o.videoPath, plan.written), error)) {
      window.close();
      showError(ffmpeg.empty() ? "--video needs ffmpeg, which is not on PATH" : error, false);
      return 1;
    }
  }

  // Whatever paces itself by wall time sees the frame's time instead.
  ManualClock frameClock(span.from);
  ClockScope clockScope(frameClock);
  setFrameLoopState();
  std::vector<TimelineClip*> clips;
  CounterClockFeed feed(music, handOver);
  // Frames before the range are drawn as the run of the whole span draws
  // them (particles step, feedback targets fill, followers settle), so the
  // range's frames come out byte for byte as that run's; they are only not
  // read back or written.
  ProgressBar bar(plan.written.end - plan.firstDrawn, "frames");
  for (int64_t i = plan.firstDrawn; i < plan.written.end; ++i) {
    const double t = captureFrameTime(span, i);
    frameClock.set(t);
    window.pumpMessages();
    feed.at(float(t));
    // Each frame starts from black, as a --shot does, so a frame where no
    // clip draws is black rather than the frame before.
    clearToBlack(w, h);
    drawShowFrame(float(t), clips);
    if (i < plan.written.first) {
      bar.update(i + 1 - plan.firstDrawn);
      continue;
    }
    const std::vector<uint8_t> rgba = readPixels(w, h);
    if (!o.captureDir.empty()) {
      const std::string path = (std::filesystem::path(o.captureDir) / captureFrameName(i)).string();
      std::string error;
      if (!writePng(path, w, h, rgba, error)) {
        window.close();
        showError("Cannot write " + path + ": " + error, false);
        return 1;
      }
    }
    if (!o.videoPath.empty() && !video.write(rgba.data(), rgba.size())) {
      const int rc = video.finish();
      window.close();
      showError("ffmpeg stopped reading frames (exit code " + std::to_string(rc) + ") while writing " + o.videoPath,
                false);
      return 1;
    }
    window.swapBuffers();
    bar.update(i + 1 - plan.firstDrawn);
  }
  bar.finish();
  if (!o.captureDir.empty())
    std::printf("%s: %lld frames, %s to %s\n", o.captureDir.c_str(),
                static_cast<long long>(plan.written.end - plan.written.first),
                captureFrameName(plan.written.first).c_str(), captureFrameName(plan.written.end - 1).c_str());
  if (!o.videoPath.empty()) {
    const int rc = video.finish();
    if (rc != 0) {
      window.close();
      showError("ffmpeg failed (exit code " + std::to_string(rc) + ") writing " + o.videoPath, false);
      return 1;
    }
    std::printf("%s: %lld frames at %d fps%s\n", o.videoPath.c_str(),
                static_cast<long long>(plan.written.end - plan.written.first), span.fps,
                music && music->isOpen() ? ", with the music" : ", without music");
  }
  return 0;
}

}  // namespace pelmar
