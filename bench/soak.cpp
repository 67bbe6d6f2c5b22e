// Soak run: plays compiled shows headless in one process for a long stretch
// of show time and samples the resident memory and the render texture pool,
// to show that nothing grows once every show has been played once.
//
// Usage: bench_soak [--fps N] [--size WxH] [--sample SECONDS] [--warmup SECONDS]
//                   SHOW_SECONDS data.bin [data.bin ...]
//
// The shows take turns: each turn loads one show (with precalculation, as the
// player does), draws it from 0 to the end of its timeline at a fixed frame
// rate on a manual clock, and lets it go. With a single show it stays loaded
// and loops, as a player left running would. Every --sample seconds of show
// time a line gives the show time, the resident memory (from
// /proc/self/statm), the textures in the render pool and their bytes. The
// summary compares the peaks after the warm-up (first minute by default)
// with the peak during it, and lists the operator classes no show used.
//
// scripts/soak compiles the show sources and runs this, optionally under
// AddressSanitizer with leak checking.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/frame.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "gpu/program.h"
#include "gpu/render_texture.h"
#include "graph/catalogue.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "graph/operator.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

using namespace pelmar;

struct Settings {
  double fps = 30;
  int width = 320, height = 240;
  double sampleEvery = 5;
  double warmup = 60;
  double showSeconds = 0;
  std::vector<std::string> shows;
};

// A show without clips (or with clips that end at 0) still plays this long
// per turn, so its time operators run.
constexpr double kEmptyShowLength = 10;

double residentMb() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct PoolFigures {
  size_t textures = 0;
  double mb = 0;
};

PoolFigures poolFigures() {
  const gpu::RenderTexturePool& pool = gpu::RenderTexturePool::instance();
  PoolFigures p;
  p.textures = pool.size();
  for (size_t i = 0; i < pool.size(); ++i) {
    const gpu::RenderTexture* t = pool.at(i);
    // Colour RGBA8, plus a 32-bit depth texture when it has one; a
    // multisampled texture holds its renderbuffers besides.
    const double pixels = double(t->width) * double(t->height);
    const double perPixel = (t->hasDepth ? 8.0 : 4.0) * (t->samples > 1 ? 1.0 + t->samples : 1.0);
    p.mb += pixels * perPixel / (1024.0 * 1024.0);
  }
  return p;
}

double timelineEnd() {
  double end = 0;
  for (const TimelineTrack& track : DemoContext::instance().timeline())
    for (const auto& clip : track) end = std::max(end, double(clip->end));
  return end > 0 ? end : kEmptyShowLength;
}

bool parse(int argc, char** argv, Settings& s) {
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (flag == "--fps") {
      s.fps = std::atof(value);
    } else if (flag == "--size") {
      if (std::sscanf(value, "%dx%d", &s.width, &s.height) != 2) return false;
    } else if (flag == "--sample") {
      s.sampleEvery = std::atof(value);
    } else if (flag == "--warmup") {
      s.warmup = std::atof(value);
    } else {
      return false;
    }
  }
  if (i >= argc) return false;
  s.showSeconds = std::atof(argv[i++]);
  for (; i < argc; ++i) s.shows.push_back(argv[i]);
  return !s.shows.empty() && s.fps > 0 && s.showSeconds > 0 && s.sampleEvery > 0 && s.width > 0 &&
         s.height > 0;
}

struct Peaks {
  double rssWarm = 0, rssAfter = 0, rssFirstAfter = -1, rssLast = 0;
  double poolWarm = 0, poolAfter = 0;
  size_t texturesWarm = 0, texturesAfter = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  if (!parse(argc, argv, s)) {
    std::fprintf(stderr,
                 "usage: bench_soak [--fps N] [--size WxH] [--sample SECONDS] [--warmup SECONDS] "
                 "SHOW_SECONDS data.bin [data.bin ...]\n");
    return 2;
  }
  std::string error;
  std::unique_ptr<HeadlessWindow> window = createHeadless(s.width, s.height, error);
  if (!window) {
    std::fprintf(stderr, "bench_soak: no headless GL context: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> missing;
  if (!loadGLEntryPoints(missing, window->procAddress())) {
    std::fprintf(stderr, "bench_soak: missing GL entry points (%s)\n", missing.empty() ? "?" : missing.front().c_str());
    return 1;
  }
  ManualClock clock;
  setClock(&clock);

  std::set<TypeId> used;
  std::vector<TimelineClip*> clips;
  Peaks peaks;
  const double step = 1.0 / s.fps;
  double played = 0;  // show time played, over every turn
  double nextSample = 0;
  long frames = 0;
  std::printf("%10s %10s %9s %10s  %s\n", "show_s", "rss_mb", "textures", "pool_mb", "show");
  std::unique_ptr<Graph> graph;
  size_t turn = 0;
  while (played < s.showSeconds) {
    const std::string& path = s.shows[turn % s.shows.size()];
    if (!graph || s.shows.size() > 1) {
      graph.reset();
      DemoContext::reset();
      DemoContext::instance().setScreenSize(s.width, s.height);
      clock.set(0);
      GraphLoader loader;
      if (!loader.openFile(path) || !loader.loadMain()) {
        std::fprintf(stderr, "bench_soak: %s: %s\n", path.c_str(), loader.error().c_str());
        return 1;
      }
      graph = loader.takeGraph();
      for (const auto& op : graph->owned) used.insert(op->typeId());
      setFrameLoopState();
    }
    const double end = timelineEnd();
    for (double t = 0; t < end && played < s.showSeconds; t += step, played += step) {
      clock.set(t);
      glViewport(0, 0, s.width, s.height);
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      drawShowFrame(float(t), clips);
      window->swapBuffers();
      ++frames;
      if (played + 1e-9 >= nextSample) {
        glFinish();
        nextSample += s.sampleEvery;
        const double rss = residentMb();
        const PoolFigures pool = poolFigures();
        std::printf("%10.1f %10.1f %9zu %10.1f  %s\n", played, rss, pool.textures, pool.mb, path.c_str());
        std::fflush(stdout);
        if (played < s.warmup) {
          peaks.rssWarm = std::max(peaks.rssWarm, rss);
          peaks.poolWarm = std::max(peaks.poolWarm, pool.mb);
          peaks.texturesWarm = std::max(peaks.texturesWarm, pool.textures);
        } else {
          if (peaks.rssFirstAfter < 0) peaks.rssFirstAfter = rss;
          peaks.rssAfter = std::max(peaks.rssAfter, rss);
          peaks.poolAfter = std::max(peaks.poolAfter, pool.mb);
          peaks.texturesAfter = std::max(peaks.texturesAfter, pool.textures);
        }
        peaks.rssLast = rss;
      }
    }
    ++turn;
  }
  glFinish();

  std::printf("\nframes %ld, show time %.1f s, %zu turns over %zu show(s)\n", frames, played, turn,
              s.shows.size());
  std::printf("resident MB: peak in the first %.0f s %.1f; peak after it %.1f (first sample after %.1f, last %.1f)\n",
              s.warmup, peaks.rssWarm, peaks.rssAfter, peaks.rssFirstAfter, peaks.rssLast);
  std::printf("render pool: peak in the first %.0f s %zu textures / %.1f MB; after it %zu textures / %.1f MB\n",
              s.warmup, peaks.texturesWarm, peaks.poolWarm, peaks.texturesAfter, peaks.poolAfter);
  if (peaks.rssFirstAfter >= 0)
    std::printf("growth after the warm-up: resident %+.1f MB, pool %+zd textures / %+.1f MB\n",
                peaks.rssAfter - peaks.rssWarm, ssize_t(peaks.texturesAfter) - ssize_t(peaks.texturesWarm),
                peaks.poolAfter - peaks.poolWarm);

  std::string unused;
  int usedClasses = 0;
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& info = catalogue()[i];
    if (used.count(info.id)) {
      ++usedClasses;
    } else {
      unused += std::string(unused.empty() ? "" : " ") + info.name;
    }
  }
  std::printf("classes used: %d of %d%s%s\n", usedClasses, catalogueSize(), unused.empty() ? "" : "; not used: ",
              unused.c_str());

  // The graph's pooled textures go first, then the shared programs and the
  // pool, while the context is current (as the player ends).
  graph.reset();
  DemoContext::reset();
  gpu::releaseContextObjects();
  setClock(nullptr);
  window.reset();
  return 0;
}
