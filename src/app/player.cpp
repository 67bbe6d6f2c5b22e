// The player's main routine: processor check, settings, window, GL entry
// points, card check, loading, music and sync points, frame loop or --shot.
#include "app/player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "base/memory_account.h"
#include "app/capture.h"
#include "app/dev_loop.h"
#include "app/watch.h"
#include "app/frame.h"
#include "app/frame_loop.h"
#include "app/profile_session.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "gpu/program.h"
#include "graph/array_base.h"
#include "graph/loader.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/png_write.h"
#include "platform/thread_fault.h"
#include "platform/window.h"
#include "render/show_frame.h"

namespace pelmar {

namespace {

// A JSON text where a compiled show was expected: it opens with "{" or a
// comment after white space (a zlib stream never does).
bool looksLikeShowSource(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[256];
  const size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  for (size_t i = 0; i < n; ++i) {
    const char c = head[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    return c == '{' || (c == '/' && i + 1 < n && (head[i + 1] == '/' || head[i + 1] == '*'));
  }
  return false;
}

// Draws a progress frame at each loading step.
class WindowProgress : public ProgressSink {
 public:
  WindowProgress(GLWindow& window, int w, int h) : window_(window), w_(w), h_(h) {}
  void progressFrame(const GraphLoader& loader) override {
    window_.pumpMessages();
    drawProgressFrame(loader.graph(), loader.progress(), w_, h_);
    window_.swapBuffers();
  }
  // Between progress frames, in the loader's long loops: Escape and the
  // close button end the process from here too.
  bool keepLoading() override {
    window_.pumpMessages();
    return true;
  }

 private:
  GLWindow& window_;
  int w_, h_;
};

bool cpuHasSse2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse") && __builtin_cpu_supports("sse2");
#else
  return true;  // other processors run the portable code paths
#endif
}

// Writes the music samples that end at time t into the sample source, as the
// audio hand-over does while playing, so headless frames see the same sound.
void feedSamplesAt(const MusicStream* music, SampleHandOver& handOver, double t) {
  int n = handOver.wanted();
  if (!music || n <= 0) return;
  std::vector<float> block(size_t(2 * n));
  music->samplesAt(t, block.data(), n);
  handOver.deposit(block.data(), n);
  handOver.apply();
}

int renderShots(const Options& o, GLWindow& window, const MusicStream* music, SampleHandOver& handOver) {
  std::error_code ec;
  std::filesystem::create_directories(o.outDir, ec);
  std::vector<TimelineClip*> clips;
  setFrameLoopState();
  // Whatever paces itself by wall time sees the shot's time instead, so a
  // shot comes out the same on every run and every machine.
  ManualClock shotClock;
  ClockScope clockScope(shotClock);
  // In time order, so the clock never runs backwards (the file names carry
  // the times, so the order changes no file).
  std::vector<double> times = o.shotTimes;
  std::sort(times.begin(), times.end());
  for (double t : times) {
    shotClock.set(t);
    window.pumpMessages();
    feedSamplesAt(music, handOver, t);
    // Each shot starts from black, whatever the previous one left as the
    // clear colour, so a frame does not depend on the shots before it.
    clearToBlack(window.width(), window.height());
    drawShowFrame(float(t), clips);
    glFinish();
    std::vector<uint8_t> rgba = readPixels(window.width(), window.height());
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(std::llround(t * 1000.0)));
    std::string path = (std::filesystem::path(o.outDir) / name).string();
    std::string error;
    if (!writePng(path, window.width(), window.height(), rgba, error)) {
      window.close();  // the desktop gets its mode back before the message
      showError("Cannot write " + path + ": " + error, false);
      return 1;
    }
    std::printf("%s\n", path.c_str());
    window.swapBuffers();
  }
  return 0;
}

}  // namespace

int runPlayer(const Options& o) {
  const bool windowSystem = !o.headless;
  // 1. Processor check.
  if (!cpuHasSse2()) {
    showError("Sorry, sse/sse2 is required to run this demo.", windowSystem);
    return 1;
  }
  // A video needs ffmpeg: say so before the show is loaded, not after.
  if (!o.videoPath.empty() && findOnPath("ffmpeg").empty()) {
    showError(
        "--video needs ffmpeg, which is not on PATH: install it (scripts/install-deps does), "
        "or use --capture DIR for PNG frames",
        false);
    return 1;
  }
  // 2-3. Settings: the setup dialog, preselected with the command line's
  // choices; --no-dialog and --headless take those choices as they are.
  DisplaySettings settings = o.settings;
  if (!o.noDialog) {
    std::string why;
    switch (SetupDialog().run(settings, why)) {
      case SetupDialogResult::Exit: return 0;
      case SetupDialogResult::NoDisplay:
        std::fprintf(stderr, "pelmar: no setup dialog (%s); using the command line's settings\n", why.c_str());
        break;
      case SetupDialogResult::Start: break;
    }
  }

  // 5. Screen size, then 6. the window and its context.
  DemoContext::instance().setScreenSize(settings.width, settings.height);
  std::string error;
  std::unique_ptr<GLWindow> window;
  if (o.headless) {
    window = createHeadless(settings.width, settings.height, error);
  } else {
    window = createWindow(settings, error);
  }
  if (!window) {
    showError("Cannot open the " + std::string(o.headless ? "offscreen OpenGL context" : "window") + ": " + error +
                  (o.headless ? "" : "\n(Without a display, try --headless.)"),
              false);
    return 1;
  }
  DemoContext::instance().setScreenSize(window->width(), window->height());
  // Should an error escape a thread all the same, the window leaves full
  // screen before the process ends.
  TerminateGuard terminateGuard([](void* w) { static_cast<GLWindow*>(w)->close(); }, window.get());

  // 7. OpenGL entry points.
  std::vector<std::string> missing;
  loadGLEntryPoints(missing, window->procAddress());
  if (!missing.empty()) {
    std::string text = "The following needed opengl extensions were not available:\n";
    for (const std::string& name : missing) text += name + "\n";
    window->close();
    showError(text, windowSystem);
    return 1;
  }
  // 8. Vertex texture units.
  GLint vertexUnits = 0;
  glGetIntegerv(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
  settings.vertexTextures = vertexUnits > 0;
  if (vertexUnits == 0) {
    window->close();
    showError(
        "Sorry, your graphics card is not OpenGL 2.0 compatible. \n(No vertex texture image units are available.)",
        windowSystem);
    return 1;
  }

  // 9. The graph, behind the loading screen: from data.bin, or built from
  // the source that --watch names.
  WindowProgress progress(*window, window->width(), window->height());
  const uint64_t memoryBudget = o.memoryLimit ? *o.memoryLimit : defaultMemoryBudget();
  // The same budget holds while the show plays: every buffer is charged to
  // the memory account where it is allocated.
  memory::setBudget(memoryBudget);
  std::unique_ptr<Graph> graph;
  std::unique_ptr<ShowWatch> watch;
  if (!o.watchSource.empty()) {
    watch = std::make_unique<ShowWatch>(o.watchSource, &settings, memoryBudget);
    std::string problem;
    bool loaded = false;
    try {
      loaded = watch->loadFirst(graph, &progress, problem);
    } catch (const std::bad_alloc&) {
      problem = o.watchSource + ": out of memory while loading the show";
    } catch (const std::exception& e) {
      problem = o.watchSource + ": error while loading the show: " + e.what();
    }
    if (!loaded) {
      window->close();
      showError(problem, windowSystem);
      return 1;
    }
  } else {
    GraphLoader loader(&settings, &progress);
    loader.setMemoryBudget(memoryBudget);
    // openFile's messages name the file; loadMain's name the byte offset. The
    // loader reports running out of memory in an operator itself; anything
    // else that runs out, or fails, while loading ends here.
    bool opened = false, loaded = false;
    std::string failure;
    try {
      opened = loader.openFile(o.dataPath);
      loaded = opened && loader.loadMain();
    } catch (const std::bad_alloc&) {
      failure = "out of memory while loading the show";
    } catch (const std::exception& e) {
      failure = std::string("error while loading the show: ") + e.what();
    }
    if (!failure.empty()) {
      window->close();
      showError(o.dataPath + ": " + failure, windowSystem);
      return 1;
    }
    if (!loaded) {
      window->close();
      if (!opened && looksLikeShowSource(o.dataPath))
        showError(o.dataPath + ": this is a show source: build it with pelmar-show build " + o.dataPath +
                      " -o data.bin, or play it with --watch " + o.dataPath,
                  windowSystem);
      else
        showError(opened ? o.dataPath + ": " + loader.error() : loader.error(), windowSystem);
      return 1;
    }
    graph = loader.takeGraph();
  }
  SampleHandOver handOver;
  handOver.setSource(graph->sampleSource);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  window->swapBuffers();

  // 10. The music: played on a device, or decoded only when there is none.
  auto music = std::make_unique<MusicStream>();
  std::string audioDetail;
  AudioInit audio = o.headless ? AudioInit::NoDevice : MusicStream::initAudio(&audioDetail);
  if (audio != AudioInit::Ok && !o.headless)
    std::fprintf(stderr, "pelmar: no sound output (%s); the show runs on the counter clock\n", audioDetail.c_str());
  bool haveMusic = music->open(o.musicPath, audio != AudioInit::Ok, error);
  if (!haveMusic) {
    // Headless, nothing plays anyway: what is missing is the samples the
    // spectrum would see.
    std::fprintf(stderr, "pelmar: %s; %s\n", error.c_str(),
                 o.headless ? "the frames see silence where the music's samples would be" : "playing without music");
    music.reset();
  } else if (music->audibleLength() < music->length()) {
    std::fprintf(stderr, "pelmar: %s: cut short: %.3f s of the %.3f s it declares; the rest plays in silence\n",
                 o.musicPath.c_str(), music->bytesToSeconds(music->audibleLength()),
                 music->bytesToSeconds(music->length()));
  }

  // --profile, --trace: the profiler records from the first frame on, and
  // reports before the graph goes.
  ProfileSession profiling;
  if (!profiling.start(o, *graph, window->procAddress(), error)) {
    window->close();
    showError(error, windowSystem);
    return 1;
  }

  // The graph's operators hold pooled textures: they go first, then the
  // programs and textures shared per context, while the context is current.
  auto releaseGraph = [&] {
    profiling.finish();
    music.reset();
    graph.reset();
    gpu::releaseContextObjects();
  };

  // Running out of memory while drawing (a count animated beyond what the
  // estimate saw, a driver's own allocation), or any other error, of this
  // thread or handed over by another, ends the show: the window leaves full
  // screen first, then the message.
  std::string failure;  // what went wrong, when something did
  try {
    if (!o.shotTimes.empty() || capturing(o) || o.frameCount) {
      const int rc = capturing(o) || o.frameCount ? runCapture(o, *window, music.get(), handOver)
                                                  : renderShots(o, *window, music.get(), handOver);
      if (rc == 0) releaseGraph();  // on failure the window, and its context, are already gone
      return rc;
    }

    // 11-12. Rewind (or start later) and install a sync point every 20 ms.
    if (music) {
      music->setAudioOffsetMs(o.audioOffsetMs);
      music->setPosition(music->secondsToBytes(o.start));
      installSyncPoints(*music, handOver);
    }

    // 13. The frame loop, then 14. the music stops and the process ends.
    if (o.dev)
      runDevLoop(*window, music.get(), handOver, graph, watch.get(), o.start, counterClockLimit(music.get()),
                 &profiling);
    else
      runFrameLoop(*window, music.get(), handOver, o.start, counterClockLimit(music.get()));
    releaseGraph();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = std::string("error (") + e.what() + ")";
  }
  if (failure.empty()) return 0;
  if (music) music->stop();
  window->close();
  char at[64];
  std::snprintf(at, sizeof at, " while drawing the show at %.3f s", double(DemoContext::instance().time()));
  failure += at;
  showError(failure, windowSystem);
  return 1;
}

}  // namespace pelmar
