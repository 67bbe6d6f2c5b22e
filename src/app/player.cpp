// The player's main routine: processor check, settings, window, GL entry
// points, card check, loading, music and sync points, frame loop or --shot.
#include "app/player.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/frame.h"
#include "base/gl.h"
#include "base/gl_entry.h"
#include "graph/array_base.h"
#include "graph/loader.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/png_write.h"
#include "platform/window.h"

namespace pelmar {

namespace {

constexpr float kSyncInterval = 0.02f;   // seconds of music between sample hand-overs
constexpr double kFallbackLimit = 284.0;  // seconds the counter clock plays without music

// Draws a progress frame at each loading step.
class WindowProgress : public ProgressSink {
 public:
  WindowProgress(GLWindow& window, int w, int h) : window_(window), w_(w), h_(h) {}
  void progressFrame(const GraphLoader& loader) override {
    window_.pumpMessages();
    drawProgressFrame(loader.graph(), loader.progress(), w_, h_);
    window_.swapBuffers();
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
  for (double t : o.shotTimes) {
    window.pumpMessages();
    feedSamplesAt(music, handOver, t);
    glViewport(0, 0, window.width(), window.height());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawShowFrame(float(t), clips);
    glFinish();
    std::vector<uint8_t> rgba = readPixels(window.width(), window.height());
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(std::llround(t * 1000.0)));
    std::string path = (std::filesystem::path(o.outDir) / name).string();
    std::string error;
    if (!writePng(path, window.width(), window.height(), rgba, error)) {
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
  // 2-3. Settings: the dialog is not part of this program yet, so the
  // command line (or its defaults) stands in for it.
  DisplaySettings settings = o.settings;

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
    showError("Cannot open the " + std::string(o.headless ? "offscreen OpenGL context" : "window") + ": " +
                  error + (o.headless ? "" : "\n(Without a display, try --headless.)"),
              false);
    return 1;
  }
  DemoContext::instance().setScreenSize(window->width(), window->height());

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

  // 9. The graph, behind the loading screen.
  WindowProgress progress(*window, window->width(), window->height());
  GraphLoader loader(&settings, &progress);
  if (!loader.openFile(o.dataPath) || !loader.loadMain()) {
    window->close();
    showError("Cannot play " + o.dataPath + ": " + loader.error(), windowSystem);
    return 1;
  }
  std::unique_ptr<Graph> graph = loader.takeGraph();
  SampleHandOver handOver;
  handOver.setSource(graph->sampleSource);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  window->swapBuffers();

  // 10. The music: played on a device, or decoded only when there is none.
  auto music = std::make_unique<MusicStream>();
  AudioInit audio = o.headless ? AudioInit::NoDevice : MusicStream::initAudio();
  bool haveMusic = music->open(o.musicPath, audio != AudioInit::Ok, error);
  if (!haveMusic) {
    std::fprintf(stderr, "pelmar: %s; playing without music\n", error.c_str());
    music.reset();
  }

  if (!o.shotTimes.empty()) return renderShots(o, *window, music.get(), handOver);

  // 11-12. Rewind (or start later) and install a sync point every 20 ms.
  std::vector<float> syncBlock;
  if (music) {
    music->setAudioOffsetMs(o.audioOffsetMs);
    music->setPosition(music->secondsToBytes(o.start));
    const uint64_t step = music->secondsToBytes(double(kSyncInterval));
    const double n = music->bytesToSeconds(music->length()) * 50.0;
    syncBlock.resize(size_t(2 * 4096));
    MusicStream* stream = music.get();
    for (int64_t i = 0; double(i) < n && step > 0; ++i) {
      uint64_t p = music->secondsToBytes(double(float(i) * kSyncInterval));
      uint64_t position = (p / step + 1) * step;
      music->setSync(position, [stream, &handOver, &syncBlock] {
        int want = handOver.wanted();
        if (want <= 0 || size_t(2 * want) > syncBlock.size()) return;
        uint32_t bytes = stream->getData(syncBlock.data(), uint32_t(want) * 8u);
        handOver.deposit(syncBlock.data(), int(bytes / 8));
      });
    }
  }

  // 13. The frame loop.
  setFrameLoopState();
  bool playing = music && music->play();
  if (playing)
    while (music->isActive() != 1) sleepMilliseconds(1);
  const double startCount = clock().seconds() - o.start;
  std::vector<TimelineClip*> clips;
  clips.reserve(16);
  for (;;) {
    if (music && music->isActive() != 1) break;
    window->pumpMessages();
    handOver.apply();
    float t = music ? float(music->bytesToSeconds(music->position())) : 0.0f;
    if (t <= 0) {
      t = float(clock().seconds() - startCount);
      if (t > kFallbackLimit) break;
    }
    drawShowFrame(t, clips);
    window->swapBuffers();
  }
  // 14.
  if (music) music->stop();
  return 0;
}

}  // namespace pelmar
