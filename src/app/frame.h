// One frame of the show and one progress frame of the loader, shared by the
// frame loop, --shot and the tests.
#pragma once
#include <mutex>
#include <vector>

#include "base/containers.h"
#include "graph/demo_context.h"
#include "graph/loader.h"

namespace pelmar {

class GLWindow;

// GL state the frame loop sets once before the first frame.
void setFrameLoopState();

// Sets the show time and draws every active clip, then binds framebuffer 0.
// `clips` is a scratch list reused across frames.
void drawShowFrame(float t, std::vector<TimelineClip*>& clips);

// Draws a loading frame: the loading-screen graph at progress p, or the
// built-in bar.
void drawProgressFrame(const Graph& graph, float p, int screenWidth, int screenHeight);

// Hands the newest music samples from the audio thread to the sample-source
// operator on the main thread: the audio thread deposits a block, the main
// thread applies it at the start of a frame.
class SampleHandOver {
 public:
  void setSource(Operator* source);
  // Audio thread: samples as interleaved stereo floats; fewer than the
  // source's element count leave it untouched.
  void deposit(const float* interleaved, int frames);
  // Main thread: writes a pending block (left + right per element) into the
  // source, then invalidates it and marks it clean. True when it did. The
  // lock is held only to copy the block, never during the write or the
  // invalidation, so deposit() does not wait on the graph.
  bool apply();
  // Elements the source wants (read by the audio thread).
  int wanted() const;

 private:
  mutable std::mutex mutex_;
  Operator* source_ = nullptr;
  int wanted_ = 0;
  std::vector<float> pending_;
  bool hasPending_ = false;
  std::vector<float> applying_;  // main thread only: the block being written
};

}  // namespace pelmar
