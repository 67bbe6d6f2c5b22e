// The author's frame loop: keys, transport, sound, reloads and the title.
#include "app/dev_loop.h"

#include <cstdio>
#include <vector>

#include "app/clip_errors.h"
#include "app/dev_transport.h"
#include "app/frame_loop.h"
#include "app/profile_session.h"
#include "app/watch.h"
#include "base/gl.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/thread_fault.h"
#include "platform/window.h"
#include "render/show_frame.h"

namespace pelmar {

namespace {

constexpr double kWatchInterval = 0.25;  // seconds between looks at the source
constexpr double kTitleInterval = 0.25;  // seconds between title updates

struct KeyPress {
  AuthorKey key;
  bool shift;
};

std::string titleText(double t, double fps, const DevTransport& transport) {
  char text[160];
  int n =
      std::snprintf(text, sizeof text, "Pelmar/Tessik - %d:%06.3f - %.1f fps", int(t / 60), t - 60 * int(t / 60), fps);
  if (transport.paused()) n += std::snprintf(text + n, sizeof text - size_t(n), " - paused");
  if (transport.loop())
    std::snprintf(text + n, sizeof text - size_t(n), " - loop %.2f-%.2f s", transport.loop()->begin,
                  transport.loop()->end);
  return text;
}

}  // namespace

void runDevLoop(GLWindow& window, MusicStream* music, SampleHandOver& handOver, std::unique_ptr<Graph>& graph,
                ShowWatch* watch, double start, double end, ProfileSession* profiling) {
  setFrameLoopState();
  std::vector<KeyPress> keys;
  window.setKeyHandler([&keys](AuthorKey key, bool shift) { keys.push_back({key, shift}); });

  // While paused, the clock stands still too, so whatever paces itself by
  // it (the flood fill) stops with the picture.
  SteadyClock steady;
  PausableClock c(steady);
  ClockScope clockScope(c);
  DevTransport transport(start, end, c.seconds());
  // The sound plays on a device when there is one; otherwise the transport's
  // own clock runs the show and the samples are handed over from it.
  const bool device = music && music->play();
  CounterClockFeed feed(music, handOver);
  auto moveSound = [&](double t) {
    if (!device) return;
    if (transport.paused()) {
      music->stop();
      music->seekTo(MusicStream::secondsToBytes(t));
    } else {
      music->seekTo(MusicStream::secondsToBytes(t));
      music->play();
    }
  };

  std::vector<TimelineClip*> clips;
  ProfileOverlay overlay;
  bool showCosts = false;
  // GL errors a clip's draw raises name its root once, for the author.
  ClipErrorCheck errorCheck;
  // The watch and the title go by the wall clock: they carry on while paused.
  double lastWatch = steady.seconds(), lastTitle = lastWatch;
  int framesSinceTitle = 0;
  double t = start;
  for (;;) {
    window.pumpMessages();
    // Escape and the close button end the process from pumpMessages; should
    // the window be gone all the same (a test that keeps the process), the
    // loop ends.
    if (window.width() <= 0) break;
    rethrowThreadFault();  // an error of the audio thread ends the show here
    const double now = c.seconds(), wall = steady.seconds();
    for (const KeyPress& k : keys) {
      switch (k.key) {
        case AuthorKey::Space:
          if (transport.paused()) {
            c.setPaused(false);
            transport.resume(c.seconds());
          } else {
            transport.pause(now);
          }
          break;
        case AuthorKey::Left:
        case AuthorKey::Right:
          transport.seek(transport.timeAt(now) + (k.key == AuthorKey::Left ? -1 : 1) * (k.shift ? 10.0 : 1.0), now);
          break;
        case AuthorKey::Home: transport.seek(0, now); break;
        case AuthorKey::P:
          showCosts = profiling && !showCosts;
          if (showCosts) profiling->startForOverlay(*graph, window.procAddress());
          break;
        case AuthorKey::L: {
          // Off again, or on over the span of the clip on screen now.
          DemoContext::instance().activeClips(float(transport.timeAt(now)), clips);
          transport.toggleLoop(DevTransport::clipSpan(clips).value_or(DevTransport::Span{}));
          break;
        }
      }
    }
    keys.clear();

    // While the device plays, its heard position is the show time.
    if (device && !transport.paused() && music->isActive() == 1 && music->position() > 0)
      transport.follow(music->bytesToSeconds(music->position()), now);
    t = transport.timeAt(now);
    c.setPaused(transport.paused());
    if (transport.takeJump()) {
      moveSound(t);
      feed.reset();
    } else if (device && transport.paused() && music->isPlaying()) {
      music->stop();
    }

    if (watch && wall - lastWatch >= kWatchInterval) {
      lastWatch = wall;
      std::string message;
      switch (watch->poll(graph, handOver, message)) {
        case ShowWatch::Poll::Reloaded:
          std::fprintf(stderr, "pelmar: %s rebuilt and reloaded at %.3f s\n", watch->sourcePath().c_str(), t);
          setFrameLoopState();
          feed.reset();
          errorCheck.reset();
          if (profiling) profiling->rename(*graph);
          break;
        case ShowWatch::Poll::Failed:
          std::fprintf(stderr, "pelmar: %s does not build; the show before stays:\n%s", watch->sourcePath().c_str(),
                       message.c_str());
          break;
        case ShowWatch::Poll::Unchanged: break;
      }
    }

    // While the device plays, a block waits until its position is heard.
    handOver.apply(device && !transport.paused() && music->isPlaying() ? music->position()
                                                                       : SampleHandOver::kAnyPosition);
    // Without the device's sync points (no device, or paused), the samples
    // of the shown time are handed over from here.
    if (!device || transport.paused()) feed.at(float(t));
    // The author seeks to where no clip may draw: such a frame is black, not
    // an old frame left in the back buffer.
    clearToBlack(window.width(), window.height());
    errorCheck.beginFrame();
    drawShowFrame(float(t), clips,
                  [&](const TimelineClip& clip) { errorCheck.afterClip(clip, graph.get(), float(t)); });
    if (showCosts) overlay.draw(window.width(), window.height(), wall);
    window.swapBuffers();

    ++framesSinceTitle;
    if (wall - lastTitle >= kTitleInterval) {
      window.setTitle(titleText(t, framesSinceTitle / (wall - lastTitle), transport));
      lastTitle = wall;
      framesSinceTitle = 0;
    }
  }
  if (music) music->stop();
}

}  // namespace pelmar
