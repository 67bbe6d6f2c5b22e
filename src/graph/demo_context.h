// DemoContext: the process-wide link between the clock and the graph.
//
// It holds the show time and hands it to every global and local time
// operator, keeps the output size, owns the timeline of clips (at most one
// active clip per track), and keeps the camera matrix registry that motion
// effects compare frame to frame. TimelineClip maps the show time to a clip's
// own time.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/math.h"

namespace pelmar {

class Operator;
class FloatOperator;

// The time operators a clip sets: the time sources of its root's animated
// parameters, and every LocalTime reachable from the root, each once.
struct ClipTimes {
  std::vector<FloatOperator*> timeSources;
  std::vector<FloatOperator*> localTimes;
};

struct TimelineClip {
  Operator* op = nullptr;  // the clip's root, normally a render operator
  float start = 0;
  float end = 0;
  float offset = 0;
  float scale = 1.0f;
  // Shared by the clips of one root; null until analysed.
  std::shared_ptr<const ClipTimes> times;

  // Gives the clip's time operators the clip-local time for show time t.
  void mapTime(float t) const;
  // Collects the clip's times from its root (once, when loaded).
  void analyse();
};

using TimelineTrack = std::vector<std::unique_ptr<TimelineClip>>;

// Steps the analysis of one timeline's clips may take in all (operators met
// and links followed). The loader's shape check keeps a file well below it
// (every link walked lies on one of the paths it counts); the bound holds
// whatever that check lets through.
inline constexpr uint64_t kMaxClipAnalysisSteps = uint64_t(1) << 27;

// Analyses the clips of one timeline: each LocalTime once per clip, however
// many paths lead to it (mapTime sets each once, and every set walks all of
// its dependents); the clips of one root share one walk and one list, since
// a file can put hundreds of thousands of clips on one large graph.
class ClipAnalyser {
 public:
  explicit ClipAnalyser(uint64_t maxSteps = kMaxClipAnalysisSteps) : stepsLeft_(maxSteps) {}
  // Sets the clip's times; false (times left null) once the steps have run out.
  bool analyse(TimelineClip& clip);

 private:
  std::unordered_map<const Operator*, std::shared_ptr<const ClipTimes>> byRoot_;
  std::unordered_map<const Operator*, uint32_t> seen_;  // operator -> the walk that met it
  uint32_t walk_ = 0;
  uint64_t stepsLeft_;
};

class DemoContext {
 public:
  static DemoContext& instance();
  // Replaces the process-wide context by a fresh one (tests start from here).
  static void reset();

  void setScreenSize(int32_t w, int32_t h) {
    screenWidth_ = w;
    screenHeight_ = h;
  }
  int32_t screenWidth() const { return screenWidth_; }
  int32_t screenHeight() const { return screenHeight_; }

  void setTime(float t);
  float time() const { return time_; }

  // The first clip of each track active at t (quantised to whole
  // milliseconds), in track order. Fills `out` (cleared first), so the frame
  // loop can reuse one list.
  void activeClips(float t, std::vector<TimelineClip*>& out) const;
  std::vector<TimelineClip*> activeClips(float t) const;

  // Every GlobalTime; every LocalTime and animation time source.
  std::vector<FloatOperator*>& globalTimeOperators() { return globalTimes_; }
  std::vector<FloatOperator*>& localTimeOperators() { return localTimes_; }
  void removeTimeOperator(FloatOperator* op);
  std::vector<TimelineTrack>& timeline() { return timeline_; }

  // Camera registry: per camera id, the view-projection matrix of its latest
  // draw pass in the current frame and the inverse of it (screen back to
  // world), plus the pair of the last earlier frame that registered it (for
  // motion blur). A camera registered more than once in a frame (two scenes,
  // or one drawn twice) replaces only the current pair; a camera registered
  // for the first time has its current pair as its earlier one (no motion).
  // An unknown id gives identities.
  void beginFrame() { ++frame_; }
  void setCameraMatrices(int32_t id, const Matrix4& viewProjection, const Matrix4& inverseViewProjection);
  void cameraMatrices(int32_t id, Matrix4& viewProjection, Matrix4& inverseViewProjection) const;
  void previousCameraMatrices(int32_t id, Matrix4& viewProjection, Matrix4& inverseViewProjection) const;
  int32_t currentCameraId() const { return currentCameraId_; }

 private:
  struct CameraRecord {
    Matrix4 viewProjection, inverseViewProjection, previousViewProjection, previousInverseViewProjection;
    uint64_t frame = 0;  // the frame of the current pair
  };
  uint64_t frame_ = 0;

  std::vector<FloatOperator*> globalTimes_;
  std::vector<FloatOperator*> localTimes_;
  float time_ = 0;
  int32_t screenWidth_ = 640;
  int32_t screenHeight_ = 480;
  std::vector<TimelineTrack> timeline_;
  int32_t currentCameraId_ = 0;
  std::map<int32_t, CameraRecord> cameras_;
};

// The loader's state that the progress value is computed from.
struct LoadProgress {
  int32_t progressTotal = 0;
  bool loading = false;
  bool finished = false;
  bool precalcPhase = false;
  int32_t cursor = 0;
  int32_t precalcIndex = 0;
  int32_t rootCount = 0;
};

// 0..1: reading fills the first 30 %, precalculation the remaining 70 %.
float progressValue(const LoadProgress& p);

}  // namespace pelmar
