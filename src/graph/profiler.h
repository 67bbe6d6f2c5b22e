// The per-operator profiler: where the time of a frame goes, operator by
// operator, on the CPU and (through GL timestamp queries) on the GPU.
//
//   Kind / Slice     - what a slice measures; the scope the engine opens at
//                      the few places operators are updated and drawn
//   Profiler         - recording, per-frame resolution of the GPU times, the
//                      totals per operator and per clip, the trace file
//   OperatorCost     - one row of the table; ClipCost likewise per clip
//
// Off, a Slice is one load of a global flag and a branch: no clock read, no
// virtual call, nothing stored. On, every slice reads the steady clock at
// both ends and, where the context has GL timer queries, records a GL
// timestamp at both ends (GL does not nest time-elapsed queries; timestamps
// nest as the slices do, and a slice's own time is its span minus the spans
// of the slices inside it).
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace pelmar {
class Operator;
struct TimelineClip;
}  // namespace pelmar

namespace pelmar::profile {

// What a slice measures. Update: an operator's update pulled by the graph.
// Draw: a render operator's draw. Lights/Shadow/Pass: a scene operator's
// render in that pass. Clip: the draw of one clip. Frame: one show frame.
enum class Kind : uint8_t { Update, Draw, Lights, Shadow, Pass, Clip, Frame };
const char* kindName(Kind kind);

// The flag every slice checks; only Profiler::start/stop change it, between
// frames.
extern bool gRecording;
inline bool recording() { return gRecording; }

void beginSlice(const void* subject, Kind kind);
void endSlice();

// A slice over the scope, recorded only while the profiler records.
class Slice {
 public:
  Slice(const void* subject, Kind kind) : on_(gRecording) {
    if (on_) [[unlikely]]
      beginSlice(subject, kind);
  }
  ~Slice() {
    if (on_) [[unlikely]]
      endSlice();
  }
  Slice(const Slice&) = delete;
  Slice& operator=(const Slice&) = delete;

 private:
  const bool on_;
};

// How an operator is named in the table and the trace.
struct OperatorName {
  int32_t number = 0;     // in the show's numbered table; 0: not numbered
  std::string className;  // from the catalogue
  std::string id;         // the source's id, when the side table gives it
};

struct OperatorCost {
  const void* op = nullptr;
  OperatorName name;
  int64_t updateCalls = 0;
  int64_t drawCalls = 0;                    // render draws and scene passes
  double cpuUpdateOwn = 0, cpuDrawOwn = 0;  // seconds, summed over the frames
  double cpuTotal = 0;                      // with the inputs (outermost slices of the operator only)
  double gpuOwn = 0, gpuTotal = 0;
  uint64_t heldBytes = 0;  // largest seen: own buffers and pooled textures it owns
  double share = 0;        // of the frames, set when sorted (see Profiler::operators)
  double cpuOwn() const { return cpuUpdateOwn + cpuDrawOwn; }
};

struct ClipCost {
  const TimelineClip* clip = nullptr;
  int32_t track = -1, index = -1;  // position in the timeline; -1: unknown
  float begin = 0, end = 0;
  OperatorName root;
  int64_t frames = 0;
  double cpu = 0, gpu = 0;            // seconds, summed over the frames it was drawn in
  double frameCpu = 0, frameGpu = 0;  // those frames' own CPU and GPU seconds
};

class Profiler {
 public:
  static Profiler& instance();

  // Starts recording. `getProc` (may be null) fetches GL entry points of the
  // current context: with it, GPU times come from timestamp queries when the
  // context has them. `tracePath` non-empty: the trace is written there as
  // frames complete. False with `error` when the trace cannot be opened.
  bool start(void* (*getProc)(const char*), const std::string& tracePath, std::string& error);
  // Resolves what is still waiting for the GPU, closes the trace, stops.
  // The totals stay until the next start. Without the context (the window
  // already gone), frames still waiting for their GPU times are dropped.
  void stop(bool contextAlive = true);
  bool gpuTimes() const { return gpu_.available; }

  // Operator numbers and ids for the names (the loader's table, entry 0
  // null; ids by number). Operators not in it are named by class only.
  void nameOperators(const std::vector<Operator*>& table, const std::map<int32_t, std::string>& ids);
  void beginFrame(double showTime);
  // Bytes the texture pool charges now, and the pooled textures' bytes by
  // owner, for the frame being ended (called before endFrame).
  void noteTextures(uint64_t poolBytes, const std::unordered_map<const void*, uint64_t>& byOwner);
  void endFrame();

  // Totals since start, costliest first (the larger of the operator's
  // shares of the CPU and the GPU frame).
  std::vector<OperatorCost> operators() const;
  std::vector<ClipCost> clips() const;
  int64_t frames() const { return framesDone_; }
  double cpuFrameSeconds() const { return cpuFrames_; }  // summed frame slices
  double gpuFrameSeconds() const { return gpuFrames_; }
  double periodSeconds() const { return periods_; }  // frame start to frame start
  // The costliest `n` operators of the last whole second of frames resolved
  // (the second being filled until one is whole), and its frame count.
  struct Second {
    std::vector<OperatorCost> top;
    int64_t frames = 0;
  };
  Second lastSecond(size_t n) const;

  // The table printed at exit.
  std::string report() const;

  // Internal: the slice scope's ends.
  void begin(const void* subject, Kind kind);
  void end();

 private:
  struct Event {
    const void* subject;
    Kind kind;
    int32_t parent;            // index in the frame's events; -1 for the frame
    int64_t cpuBegin, cpuEnd;  // ns on the steady clock
    uint32_t query = 0;        // first of two timestamp queries; 0: none
  };
  struct Frame {
    int64_t index = 0;
    double showTime = 0;
    std::vector<Event> events;  // events[0] is the frame itself
    int64_t periodNs = 0;       // from the previous frame's start; 0 for the first
    uint64_t poolBytes = 0;
    std::unordered_map<const void*, uint64_t> poolByOwner;
    std::unordered_map<const void*, uint64_t> heldBytes;  // Operator::heldBytes at the end
  };
  struct GpuTimer {
    bool available = false;
    void (*genQueries)(int, uint32_t*) = nullptr;
    void (*deleteQueries)(int, const uint32_t*) = nullptr;
    void (*queryCounter)(uint32_t, uint32_t) = nullptr;
    void (*getQueryObjectiv)(uint32_t, uint32_t, int*) = nullptr;
    void (*getQueryObjectui64v)(uint32_t, uint32_t, uint64_t*) = nullptr;
    void (*getInteger64v)(uint32_t, int64_t*) = nullptr;
  };

  uint32_t takeQueryPair();
  bool frameReady(const Frame& f) const;
  void resolve(Frame& f);
  void addTo(std::unordered_map<const void*, OperatorCost>& costs, const Frame& f, const std::vector<double>& cpuOwn,
             const std::vector<double>& gpuOwn, const std::vector<double>& gpuSpan) const;
  void writeTrace(const Frame& f, const std::vector<double>& gpuBegin, const std::vector<double>& gpuSpan);
  std::string sliceName(const Event& e) const;
  OperatorName nameOf(const void* op) const;
  void noteSubject(const void* subject, Kind kind);

  GpuTimer gpu_;
  std::unordered_map<uint32_t, uint32_t> pairs_;  // first name of a query pair -> second
  std::vector<uint32_t> freeQueries_;             // first names of free pairs
  int64_t originNs_ = 0;                          // steady clock at start
  int64_t gpuOffsetNs_ = 0;                       // GPU timestamp minus steady clock at start
  Frame current_;
  std::vector<int32_t> stack_;  // open events of the current frame
  bool inFrame_ = false;
  std::deque<Frame> waiting_;  // ended, GPU times not yet read
  int64_t nextFrame_ = 0, framesDone_ = 0;
  int64_t lastFrameBeginNs_ = -1;

  std::unordered_map<const void*, OperatorName> names_;
  std::unordered_map<const void*, OperatorCost> costs_;
  std::unordered_map<const TimelineClip*, ClipCost> clipCosts_;
  double cpuFrames_ = 0, gpuFrames_ = 0, periods_ = 0;

  // The last second: the totals of the second being filled and of the one
  // before it, with their frames' CPU and GPU seconds.
  std::unordered_map<const void*, OperatorCost> secondCosts_, lastSecondCosts_;
  double secondStart_ = -1, secondCpu_ = 0, secondGpu_ = 0, lastSecondCpu_ = 0, lastSecondGpu_ = 0;
  int64_t secondFrames_ = 0, lastSecondFrames_ = 0;

  std::FILE* trace_ = nullptr;
  bool traceFirst_ = true;
};

}  // namespace pelmar::profile
