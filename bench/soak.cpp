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
// /proc/self/statm), the memory account's figure (base/memory_account.h),
// the textures in the render pool and their bytes. The
// summary gives, per rotation (every show played once), the peak resident
// memory (read after every frame and load), the resident memory and the pool
// at its end, and compares the rotations after the warm-up (the first minute,
// or the first rotation when that is longer) with it. It ends by listing the
// operator classes no show used.
//
// scripts/soak compiles the show sources and runs this, optionally under
// AddressSanitizer with leak checking.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/memory_account.h"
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
#include "render/show_frame.h"

// AddressSanitizer's leak checker, under GCC or clang.
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_LEAK_CHECKER 1
#endif
#endif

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

#ifdef SOAK_LEAK_CHECKER
// Where the context is kept to the end under the leak checker (see the end
// of main); a global, so the checker finds it.
HeadlessWindow* volatile keptWindow = nullptr;
#endif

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

// Bytes the C heap has handed out and not had back (glibc): apart from the
// resident memory, which also holds freed pages the allocator keeps.
double heapInUseMb() {
  const struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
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
  return !s.shows.empty() && s.fps > 0 && s.showSeconds > 0 && s.sampleEvery > 0 && s.width > 0 && s.height > 0;
}

// Figures of one rotation: every show played once (with a single show, one
// pass over its timeline). Resident memory is read after every frame and
// every load, so the peak does not depend on where the samples fall.
struct Rotation {
  double from = 0, to = 0;  // show time played
  double rssPeak = 0, rssEnd = 0, heapEnd = 0;
  size_t textures = 0;
  double poolMb = 0;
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
  std::unique_ptr<HeadlessWindow> window = createHeadlessGL(s.width, s.height, error);
  if (!window) {
    std::fprintf(stderr, "bench_soak: no headless GL context: %s\n", error.c_str());
    return 1;
  }
  ManualClock clock;
  ClockScope clockScope(clock);

  std::set<TypeId> used;
  std::vector<TimelineClip*> clips;
  std::vector<Rotation> rotations(1);
  const double step = 1.0 / s.fps;
  double played = 0;  // show time played, over every turn
  double nextSample = 0;
  long frames = 0;
  std::printf("%10s %10s %10s %9s %10s  %s\n", "show_s", "rss_mb", "account_mb", "textures", "pool_mb", "show");
  std::unique_ptr<Graph> graph;
  size_t turn = 0;
  while (played < s.showSeconds) {
    const std::string& path = s.shows[turn % s.shows.size()];
    Rotation& rotation = rotations.back();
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
      rotation.rssPeak = std::max(rotation.rssPeak, residentMb());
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
      const double rss = residentMb();
      rotation.rssPeak = std::max(rotation.rssPeak, rss);
      if (played + 1e-9 >= nextSample) {
        glFinish();
        nextSample += s.sampleEvery;
        const PoolFigures pool = poolFigures();
        // The memory account's figure beside the resident memory: what the
        // show's buffers hold (GL textures included, which llvmpipe keeps in
        // this process) against everything the process holds.
        std::printf("%10.1f %10.1f %10.1f %9zu %10.1f  %s\n", played, rss, double(memory::used()) / (1024.0 * 1024.0),
                    pool.textures, pool.mb, path.c_str());
        std::fflush(stdout);
      }
    }
    ++turn;
    if (turn % s.shows.size() == 0 || played >= s.showSeconds) {
      glFinish();
      const PoolFigures pool = poolFigures();
      rotation.to = played;
      rotation.rssEnd = residentMb();
      rotation.heapEnd = heapInUseMb();
      rotation.textures = pool.textures;
      rotation.poolMb = pool.mb;
      if (played < s.showSeconds) rotations.push_back(Rotation{played});
    }
  }
  glFinish();

  // The warm-up: the first minute (--warmup), or the first rotation when
  // that is longer, since every show must have been loaded once.
  std::printf("\nframes %ld, show time %.1f s, %zu turns over %zu show(s)\n", frames, played, turn, s.shows.size());
  std::printf("%10s %10s %12s %11s %12s %9s %10s\n", "from_s", "to_s", "rss_peak_mb", "rss_end_mb", "heap_end_mb",
              "textures", "pool_mb");
  double warmPeak = 0, laterPeak = 0, warmEnd = 0, lastEnd = 0, warmHeap = 0, lastHeap = 0;
  size_t warmTextures = 0, laterTextures = 0;
  bool later = false;
  for (const Rotation& r : rotations) {
    std::printf("%10.1f %10.1f %12.1f %11.1f %12.1f %9zu %10.1f\n", r.from, r.to, r.rssPeak, r.rssEnd, r.heapEnd,
                r.textures, r.poolMb);
    if (r.from < s.warmup || &r == &rotations.front()) {
      warmPeak = std::max(warmPeak, r.rssPeak);
      warmEnd = r.rssEnd;
      warmHeap = r.heapEnd;
      warmTextures = std::max(warmTextures, r.textures);
    } else {
      later = true;
      laterPeak = std::max(laterPeak, r.rssPeak);
      laterTextures = std::max(laterTextures, r.textures);
    }
    lastEnd = r.rssEnd;
    lastHeap = r.heapEnd;
  }
  if (later) {
    std::printf(
        "after the warm-up: resident peak %+.1f MB, resident at a rotation's end %+.1f MB, heap in use at "
        "a rotation's end %+.1f MB, pool %+zd textures\n",
        laterPeak - warmPeak, lastEnd - warmEnd, lastHeap - warmHeap, ssize_t(laterTextures) - ssize_t(warmTextures));
  } else {
    std::printf("after the warm-up: nothing played (give more show time)\n");
  }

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
  std::printf("classes used: %d of %d%s%s\n", usedClasses, catalogueSize(),
              unused.empty() ? "" : "; not used: ", unused.c_str());

  // The graph's pooled textures go first, then the shared programs and the
  // pool, while the context is current (as the player ends).
  graph.reset();
  DemoContext::reset();
  gpu::releaseContextObjects();
#ifdef SOAK_LEAK_CHECKER
  // Closing the EGL display unloads Mesa's driver, and the few blocks it
  // never frees then show in the leak check at exit as leaks from an
  // unknown module; the context stays until the process ends instead, so
  // the check sees only what the shows left behind.
  keptWindow = window.release();
#else
  window.reset();
#endif
  return 0;
}
