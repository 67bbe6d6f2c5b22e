// The per-operator profiler.
//
//   the flag and the slice ends
//   names
//   start and stop (GL timestamp queries)
//   frames (recording, waiting for the GPU, resolving own times)
//   totals and the last second
//   the trace file
//   the table
#include "graph/profiler.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstring>

#include "base/gl.h"
#include "base/gl_entry.h"
#include "graph/catalogue.h"
#include "graph/demo_context.h"
#include "graph/operator.h"

namespace pelmar::profile {

// Every Slice reads this when it is built. It is set only at the end of a successful start and
// cleared at the start of stop, so a slice open across either keeps the state it saw.
bool gRecording = false;

const char* kindName(Kind kind) {
  switch (kind) {
    case Kind::Update: return "update";
    case Kind::Draw: return "draw";
    case Kind::Lights: return "lights pass";
    case Kind::Shadow: return "shadow pass";
    case Kind::Pass: return "draw pass";
    case Kind::Clip: return "clip";
    case Kind::Frame: return "frame";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

namespace {

// Nanoseconds on the steady clock. Every CPU time here is a difference of two of these, so the
// epoch never matters.
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Frame and clip slices are not operators: they get no cost row and no held bytes, and are never
// cast to Operator.
bool isOperatorKind(Kind k) { return k != Kind::Clip && k != Kind::Frame; }

// Frames ended but not yet resolved before the oldest is read with a wait
// (a GPU a few frames behind is normal; more would only hold memory).
constexpr size_t kMaxWaitingFrames = 3;

}  // namespace

// Both go to the one process-wide Profiler, and only run when a Slice saw gRecording set.
void beginSlice(const void* subject, Kind kind) { Profiler::instance().begin(subject, kind); }
void endSlice() { Profiler::instance().end(); }

Profiler& Profiler::instance() {
  // A function-local static, built once on first use.
  static Profiler p;
  return p;
}

// ---- names ----------------------------------------------------------------------

void Profiler::nameOperators(const std::vector<Operator*>& table, const std::map<int32_t, std::string>& ids) {
  // Names are rebuilt from scratch, so names that noteSubject added for unnumbered operators are
  // dropped as well.
  names_.clear();
  // Starts at 1 because entry 0 of the loader's table is null and number 0 means "not numbered".
  // Example: table[7] gets number 7 and, when ids has key 7, that id.
  for (size_t i = 1; i < table.size(); ++i) {
    const Operator* op = table[i];
    if (!op) continue;
    OperatorName n;
    n.number = int32_t(i);
    const ClassInfo* info = classInfo(op->typeId());
    n.className = info ? info->name : "?";
    auto id = ids.find(int32_t(i));
    if (id != ids.end()) n.id = id->second;
    names_[op] = std::move(n);
  }
}

OperatorName Profiler::nameOf(const void* op) const {
  auto it = names_.find(op);
  // An unknown subject gets number 0 and class "?", which the table prints as "-" and "?".
  return it != names_.end() ? it->second : OperatorName{0, "?", ""};
}

// Names what a slice is about while it is alive: an operator outside the
// numbered table by its class, a clip by its place in the timeline and root.
void Profiler::noteSubject(const void* subject, Kind kind) {
  // Frame slices have no subject to name, and a null subject is skipped rather than cast.
  if (kind == Kind::Frame || !subject) return;
  if (kind == Kind::Clip) {
    const auto* clip = static_cast<const TimelineClip*>(subject);
    // Each clip is located once; later slices of the same clip stop here.
    if (clipCosts_.count(clip)) return;
    ClipCost c;
    c.clip = clip;
    c.begin = clip->start;
    c.end = clip->end;
    const auto& tracks = DemoContext::instance().timeline();
    // The outer loop stops once c.track is set; the inner break only ends the scan of one track. A
    // clip found in no track keeps track and index -1, which the table prints as "?".
    for (size_t t = 0; t < tracks.size() && c.track < 0; ++t)
      for (size_t i = 0; i < tracks[t].size(); ++i)
        if (tracks[t][i].get() == clip) {
          c.track = int32_t(t);
          c.index = int32_t(i);
          break;
        }
    if (clip->op) {
      // The clip's root may be outside the numbered table, so it is given a class name first;
      // nameOf then returns that name or its numbered one.
      noteSubject(clip->op, Kind::Draw);
      c.root = nameOf(clip->op);
    }
    clipCosts_[clip] = std::move(c);
    return;
  }
  // An operator already named, numbered or not, keeps its first name.
  if (names_.count(subject)) return;
  const ClassInfo* info = classInfo(static_cast<const Operator*>(subject)->typeId());
  names_[subject] = OperatorName{0, info ? info->name : "?", ""};
}

// ---- start and stop ---------------------------------------------------------------

bool Profiler::start(void* (*getProc)(const char*), const std::string& tracePath, std::string& error) {
  // Any earlier run is ended first, so its waiting frames are resolved and its trace closed before
  // the totals below are reset.
  stop();
  costs_.clear();
  clipCosts_.clear();
  secondCosts_.clear();
  lastSecondCosts_.clear();
  cpuFrames_ = gpuFrames_ = periods_ = 0;
  secondStart_ = -1;
  secondCpu_ = secondGpu_ = lastSecondCpu_ = lastSecondGpu_ = 0;
  secondFrames_ = lastSecondFrames_ = 0;
  framesDone_ = nextFrame_ = 0;
  lastFrameBeginNs_ = -1;
  // An empty path means no trace. A failed open returns before gRecording is set, so nothing
  // records.
  if (!tracePath.empty()) {
    trace_ = std::fopen(tracePath.c_str(), "wb");
    if (!trace_) {
      error = "cannot write the trace " + tracePath + ": " + std::strerror(errno);
      return false;
    }
    std::fputs("{\"displayTimeUnit\":\"ms\",\"traceEvents\":[\n", trace_);
    // These metadata events name the two tracks that writeTrace uses: tid 1 for CPU times and tid
    // 2 for GPU times. No comma follows the last one; each later event starts with one, so the
    // array never ends in a comma when stop closes it.
    std::fputs(
        "{\"ph\":\"M\",\"pid\":1,\"name\":\"process_name\",\"args\":{\"name\":\"pelmar\"}},\n"
        "{\"ph\":\"M\",\"pid\":1,\"tid\":1,\"name\":\"thread_name\",\"args\":{\"name\":\"CPU (main thread)\"}},\n"
        "{\"ph\":\"M\",\"pid\":1,\"tid\":2,\"name\":\"thread_name\",\"args\":{\"name\":\"GPU (timestamps)\"}}",
        trace_);
    traceFirst_ = false;
  }

  // Timestamp queries: GL 3.3 or ARB_timer_query, and a counter with bits.
  gpu_ = GpuTimer{};
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const GLContextStrings context{version, extensions};
  // The first check wants GL 3.3 or the timer-query extension, for glQueryCounter and 64-bit
  // results; the second wants GL 1.5 for the query object calls. Any entry point missing below
  // turns GPU timing off.
  if (getProc && version && glRequirementMet(GLRequirement{3, 3, "GL_ARB_timer_query"}, context) &&
      glRequirementMet(GLRequirement{1, 5, nullptr}, context)) {
    gpu_.genQueries = reinterpret_cast<decltype(gpu_.genQueries)>(getProc("glGenQueries"));
    gpu_.deleteQueries = reinterpret_cast<decltype(gpu_.deleteQueries)>(getProc("glDeleteQueries"));
    gpu_.queryCounter = reinterpret_cast<decltype(gpu_.queryCounter)>(getProc("glQueryCounter"));
    gpu_.getQueryObjectiv = reinterpret_cast<decltype(gpu_.getQueryObjectiv)>(getProc("glGetQueryObjectiv"));
    gpu_.getQueryObjectui64v = reinterpret_cast<decltype(gpu_.getQueryObjectui64v)>(getProc("glGetQueryObjectui64v"));
    gpu_.getInteger64v = reinterpret_cast<decltype(gpu_.getInteger64v)>(getProc("glGetInteger64v"));
    gpu_.available = gpu_.genQueries && gpu_.deleteQueries && gpu_.queryCounter && gpu_.getQueryObjectiv &&
                     gpu_.getQueryObjectui64v && gpu_.getInteger64v;
    if (gpu_.available) {
      // GL_QUERY_COUNTER_BITS of the timestamp target: 0 means no timer.
      using GetQueryiv = void (*)(uint32_t, uint32_t, int*);
      auto getQueryiv = reinterpret_cast<GetQueryiv>(getProc("glGetQueryiv"));
      int bits = 0;
      if (getQueryiv) getQueryiv(GL_TIMESTAMP, GL_QUERY_COUNTER_BITS, &bits);
      // A driver may expose the calls but report zero counter bits, meaning its timestamps carry
      // no time.
      gpu_.available = bits > 0;
    }
  }
  // Both clocks are sampled at nearly the same moment. resolve subtracts gpuOffsetNs_ and
  // originNs_ from each GPU timestamp, which puts GPU times on the same seconds-since-start axis
  // as CPU times. Example: GPU reads 5,000,000,000 ns while steady reads 1,000,000,000, so the
  // offset is 4e9; a later GPU stamp of 5,002,000,000 lands at 0.002 s when originNs_ is also 1e9.
  originNs_ = steadyNs();
  if (gpu_.available) {
    int64_t gpuNow = 0;
    gpu_.getInteger64v(GL_TIMESTAMP, &gpuNow);
    gpuOffsetNs_ = gpuNow - steadyNs();
  }
  gRecording = true;
  return true;
}

void Profiler::stop(bool contextAlive) {
  // A second stop, or a stop without a start, does nothing.
  if (!gRecording && !trace_) return;
  gRecording = false;
  // With the context gone, no GL call may follow. Clearing availability here makes end skip its
  // query, frameReady answer at once, and the deletes below be skipped.
  if (!contextAlive) {
    // Nothing more is asked of a context that is gone: frames waiting for
    // their GPU times are dropped, a frame being drawn keeps its CPU times.
    waiting_.clear();
    gpu_.available = false;
    pairs_.clear();
  }
  // An open frame is ended first so its CPU times join the totals.
  if (inFrame_) endFrame();
  // Once glFinish returns, every waiting query's result can be read below without a wait per
  // frame.
  if (!waiting_.empty() && gpu_.available) glFinish();
  while (!waiting_.empty()) {
    resolve(waiting_.front());
    waiting_.pop_front();
  }
  // Every pair is free once the waiting frames are resolved.
  if (gpu_.available)
    for (const auto& [first, second] : pairs_) {
      const uint32_t q[2] = {first, second};
      gpu_.deleteQueries(2, q);
    }
  // The maps are emptied even when the names could not be deleted because there was no context.
  pairs_.clear();
  freeQueries_.clear();
  if (trace_) {
    std::fputs("\n]}\n", trace_);
    std::fclose(trace_);
    trace_ = nullptr;
  }
}

// Two query names made together; they are not always consecutive, so a pair
// is kept as its first name and a lookup of the second.
uint32_t Profiler::takeQueryPair() {
  // Fresh names are made only when no freed pair is left. The pool therefore grows only to the
  // most slices in flight across the waiting frames.
  if (freeQueries_.empty()) {
    uint32_t q[2];
    gpu_.genQueries(2, q);
    // Only the first name is returned; end and resolve find the second through pairs_.
    pairs_[q[0]] = q[1];
    return q[0];
  }
  const uint32_t q = freeQueries_.back();
  freeQueries_.pop_back();
  return q;
}

// ---- frames ------------------------------------------------------------------------

void Profiler::begin(const void* subject, Kind kind) {
  // end is skipped the same way when no frame is open, which keeps begin and end matched.
  if (!inFrame_) return;  // an update outside a show frame (loading) is not a frame's
  // Past 1,048,576 names, new subjects go unnamed and show as "?", which bounds the map.
  if (names_.size() < 1u << 20) noteSubject(subject, kind);
  // The parent is the index of the innermost open slice in this frame's events. cpuEnd and query
  // stay 0 until end and the query below.
  Event e{subject, kind, stack_.empty() ? -1 : stack_.back(), steadyNs(), 0, 0};
  if (gpu_.available) {
    e.query = takeQueryPair();
    gpu_.queryCounter(e.query, GL_TIMESTAMP);
  }
  // The index is taken before the push, so it equals the new event's position.
  stack_.push_back(int32_t(current_.events.size()));
  current_.events.push_back(e);
}

void Profiler::end() {
  if (!inFrame_ || stack_.empty()) return;
  // Slices close innermost first, so the top of the stack is the event this end belongs to. An end
  // with nothing open is ignored.
  Event& e = current_.events[size_t(stack_.back())];
  stack_.pop_back();
  if (gpu_.available) gpu_.queryCounter(pairs_[e.query], GL_TIMESTAMP);
  e.cpuEnd = steadyNs();
}

void Profiler::beginFrame(double showTime) {
  if (!gRecording) return;
  // A frame never ended is closed here, so each frame starts with empty events and an empty stack.
  if (inFrame_) endFrame();
  current_ = Frame{};
  current_.index = nextFrame_++;
  current_.showTime = showTime;
  stack_.clear();
  inFrame_ = true;
  const int64_t now = steadyNs();
  // The first frame after start has no predecessor and adds no period, so periods_ covers one
  // period fewer than there are frames.
  if (lastFrameBeginNs_ >= 0) periods_ += double(now - lastFrameBeginNs_) * 1e-9;
  current_.periodNs = lastFrameBeginNs_ >= 0 ? now - lastFrameBeginNs_ : 0;
  lastFrameBeginNs_ = now;
  // The frame slice is opened last and with an empty stack, so it becomes events[0] with parent
  // -1, the slice every other slice nests in.
  begin(nullptr, Kind::Frame);
}

void Profiler::noteTextures(uint64_t poolBytes, const std::unordered_map<const void*, uint64_t>& byOwner) {
  if (!inFrame_) return;
  current_.poolBytes = poolBytes;
  current_.poolByOwner = byOwner;
}

void Profiler::endFrame() {
  if (!inFrame_) return;
  while (!stack_.empty()) end();
  inFrame_ = false;
  // What operators hold by their own state, read while they are alive.
  for (const Event& e : current_.events)
    if (isOperatorKind(e.kind) && !current_.heldBytes.count(e.subject))
      current_.heldBytes[e.subject] = static_cast<const Operator*>(e.subject)->heldBytes();
  waiting_.push_back(std::move(current_));
  current_ = Frame{};
  // Frames resolve oldest first: a ready newer frame waits behind an unready older one. Beyond
  // kMaxWaitingFrames the oldest is resolved anyway, and reading its results then waits for the
  // GPU.
  while (!waiting_.empty() && (waiting_.size() > kMaxWaitingFrames || frameReady(waiting_.front()))) {
    resolve(waiting_.front());
    waiting_.pop_front();
  }
}

bool Profiler::frameReady(const Frame& f) const {
  // Without GPU timing only CPU times are needed, and those are already complete.
  if (!gpu_.available || f.events.empty()) return true;
  // The frame's own end is the last timestamp it asked for.
  int ready = 0;
  // events[0]'s second query was issued after every other slice of the frame closed, so once it is
  // available, all of the frame's results are.
  gpu_.getQueryObjectiv(pairs_.at(f.events[0].query), GL_QUERY_RESULT_AVAILABLE, &ready);
  return ready != 0;
}

void Profiler::resolve(Frame& f) {
  const size_t n = f.events.size();
  if (n == 0) return;
  // gpuBegin, gpuSpan and gpuOwn stay zero without GPU timing, so GPU totals then add nothing.
  std::vector<double> cpuOwn(n), gpuBegin(n, 0), gpuSpan(n, 0), gpuOwn(n, 0);
  for (size_t i = 0; i < n; ++i) cpuOwn[i] = double(f.events[i].cpuEnd - f.events[i].cpuBegin) * 1e-9;
  if (gpu_.available) {
    for (size_t i = 0; i < n; ++i) {
      uint64_t b = 0, e = 0;
      const uint32_t q = f.events[i].query;
      gpu_.getQueryObjectui64v(q, GL_QUERY_RESULT, &b);
      gpu_.getQueryObjectui64v(pairs_[q], GL_QUERY_RESULT, &e);
      // The pair is free once both results are read, and takeQueryPair reuses it.
      freeQueries_.push_back(q);
      gpuBegin[i] = double(int64_t(b) - gpuOffsetNs_ - originNs_) * 1e-9;
      // A reversed or equal pair gives a zero span rather than a wrapped unsigned difference.
      gpuSpan[i] = e > b ? double(e - b) * 1e-9 : 0.0;
      // A timestamp is taken when the GPU reaches it; a slice inside another
      // is kept inside it, whatever the counter's resolution did.
      const int32_t p = f.events[i].parent;
      if (p >= 0) {
        const double pb = gpuBegin[size_t(p)], pe = pb + gpuSpan[size_t(p)];
        // A parent always comes before its children in events, so it is already clamped. Example:
        // parent from 1.000 to 1.004 s, child read at 0.999 with span 0.006; the child becomes
        // 1.000 to 1.004, span 0.004.
        double b2 = std::clamp(gpuBegin[i], pb, pe), e2 = std::clamp(gpuBegin[i] + gpuSpan[i], b2, pe);
        gpuBegin[i] = b2;
        gpuSpan[i] = e2 - b2;
      }
    }
    gpuOwn = gpuSpan;
  }
  // The frame slice spans the whole frame, so its spans are the frame's CPU and GPU time; frameGpu
  // is 0 without GPU timing.
  const double frameCpu = double(f.events[0].cpuEnd - f.events[0].cpuBegin) * 1e-9, frameGpu = gpuSpan[0];
  // Own time: the span minus the spans of the slices directly inside.
  for (size_t i = 1; i < n; ++i) {
    const int32_t p = f.events[i].parent;
    if (p < 0) continue;
    cpuOwn[size_t(p)] -= double(f.events[i].cpuEnd - f.events[i].cpuBegin) * 1e-9;
    gpuOwn[size_t(p)] -= gpuSpan[i];
  }
  for (size_t i = 0; i < n; ++i) {
    // Clock granularity or GPU clamping can leave an own time slightly negative, so it is floored
    // at 0.
    cpuOwn[i] = std::max(0.0, cpuOwn[i]);
    gpuOwn[i] = std::max(0.0, gpuOwn[i]);
  }

  cpuFrames_ += frameCpu;
  gpuFrames_ += frameGpu;
  ++framesDone_;
  addTo(costs_, f, cpuOwn, gpuOwn, gpuSpan);
  for (size_t i = 0; i < n; ++i) {
    const Event& e = f.events[i];
    // A clip adds its whole span, inputs included, and the spans of the frames it appears in;
    // report uses these for the clip's share.
    if (e.kind != Kind::Clip) continue;
    auto it = clipCosts_.find(static_cast<const TimelineClip*>(e.subject));
    if (it == clipCosts_.end()) continue;
    ++it->second.frames;
    it->second.cpu += double(e.cpuEnd - e.cpuBegin) * 1e-9;
    it->second.gpu += gpuSpan[i];
    it->second.frameCpu += frameCpu;
    it->second.frameGpu += frameGpu;
  }

  // The last second: by the frames' starts on the steady clock.
  const double at = double(f.events[0].cpuBegin - originNs_) * 1e-9;
  if (secondStart_ < 0) secondStart_ = at;
  if (at - secondStart_ >= 1.0) {
    // The maps are swapped, not copied; the old last second is then cleared.
    lastSecondCosts_.swap(secondCosts_);
    secondCosts_.clear();
    lastSecondCpu_ = secondCpu_;
    lastSecondGpu_ = secondGpu_;
    lastSecondFrames_ = secondFrames_;
    secondCpu_ = secondGpu_ = 0;
    secondFrames_ = 0;
    secondStart_ = at;
  }
  addTo(secondCosts_, f, cpuOwn, gpuOwn, gpuSpan);
  secondCpu_ += frameCpu;
  secondGpu_ += frameGpu;
  ++secondFrames_;

  // Trace events are written as each frame resolves, so the file grows in frame order.
  if (trace_) writeTrace(f, gpuBegin, gpuSpan);
}

// ---- totals and the last second ------------------------------------------------------

void Profiler::addTo(std::unordered_map<const void*, OperatorCost>& costs, const Frame& f,
                     const std::vector<double>& cpuOwn, const std::vector<double>& gpuOwn,
                     const std::vector<double>& gpuSpan) const {
  for (size_t i = 0; i < f.events.size(); ++i) {
    const Event& e = f.events[i];
    if (!isOperatorKind(e.kind)) continue;
    // A new row takes its operator's name as it stands the first time the operator appears.
    OperatorCost& c = costs[e.subject];
    if (!c.op) {
      c.op = e.subject;
      c.name = nameOf(e.subject);
    }
    // Every operator kind other than Update, that is draws and the three scene passes, counts as a
    // draw.
    if (e.kind == Kind::Update) {
      ++c.updateCalls;
      c.cpuUpdateOwn += cpuOwn[i];
    } else {
      ++c.drawCalls;
      c.cpuDrawOwn += cpuOwn[i];
    }
    c.gpuOwn += gpuOwn[i];
    // With the inputs: only the outermost slice of an operator counts, so a
    // draw that pulls its own update is not counted twice.
    bool outermost = true;
    // Walks every ancestor: if any enclosing slice has the same subject, this slice adds no
    // inclusive time. Example: a 5 ms draw of X containing a 2 ms update of X gives cpuTotal 5,
    // not 7.
    for (int32_t p = e.parent; p >= 0 && outermost; p = f.events[size_t(p)].parent)
      outermost = f.events[size_t(p)].subject != e.subject;
    if (outermost) {
      c.cpuTotal += double(e.cpuEnd - e.cpuBegin) * 1e-9;
      c.gpuTotal += gpuSpan[i];
    }
    uint64_t held = 0;
    if (auto h = f.heldBytes.find(e.subject); h != f.heldBytes.end()) held += h->second;
    if (auto h = f.poolByOwner.find(e.subject); h != f.poolByOwner.end()) held += h->second;
    // Keeps the largest per-frame sum seen, not a total over frames.
    c.heldBytes = std::max(c.heldBytes, held);
  }
}

namespace {

// The larger of an operator's shares of the CPU and the GPU frame.
double shareOf(const OperatorCost& c, double cpuFrames, double gpuFrames) {
  // A zero frame total, with nothing resolved or no GPU timing, gives a zero share instead of a
  // division by zero.
  const double cpu = cpuFrames > 0 ? c.cpuOwn() / cpuFrames : 0;
  const double gpu = gpuFrames > 0 ? c.gpuOwn / gpuFrames : 0;
  return std::max(cpu, gpu);
}

std::vector<OperatorCost> sorted(const std::unordered_map<const void*, OperatorCost>& costs, double cpuFrames,
                                 double gpuFrames) {
  std::vector<OperatorCost> v;
  v.reserve(costs.size());
  for (const auto& [op, c] : costs) {
    v.push_back(c);
    v.back().share = shareOf(c, cpuFrames, gpuFrames);
  }
  // Equal shares fall back to number and then class name, which gives a fixed order out of an
  // unordered map. Among equals, unnumbered operators (0) come first.
  std::sort(v.begin(), v.end(), [&](const OperatorCost& a, const OperatorCost& b) {
    if (a.share != b.share) return a.share > b.share;
    if (a.name.number != b.name.number) return a.name.number < b.name.number;
    return a.name.className < b.name.className;
  });
  return v;
}

}  // namespace

std::vector<OperatorCost> Profiler::operators() const { return sorted(costs_, cpuFrames_, gpuFrames_); }

Profiler::Second Profiler::lastSecond(size_t n) const {
  // Until a whole second has passed, the second being filled stands in for it.
  const bool whole = lastSecondFrames_ > 0;
  Second s;
  s.top =
      whole ? sorted(lastSecondCosts_, lastSecondCpu_, lastSecondGpu_) : sorted(secondCosts_, secondCpu_, secondGpu_);
  s.frames = whole ? lastSecondFrames_ : secondFrames_;
  // An n of 0 gives an empty top but still the frame count.
  if (s.top.size() > n) s.top.resize(n);
  return s;
}

std::vector<ClipCost> Profiler::clips() const {
  std::vector<ClipCost> v;
  for (const auto& [clip, c] : clipCosts_)
    if (c.frames > 0) v.push_back(c);
  std::sort(v.begin(), v.end(), [](const ClipCost& a, const ClipCost& b) {
    const double ca = std::max(a.cpu, a.gpu), cb = std::max(b.cpu, b.gpu);
    if (ca != cb) return ca > cb;
    // Equal costs are ordered by track and then index.
    return std::make_pair(a.track, a.index) < std::make_pair(b.track, b.index);
  });
  return v;
}

// ---- the trace file ----------------------------------------------------------------

namespace {

// A JSON string: the show's ids are outside input, so everything below a
// space and the quote and backslash are escaped.
void putJsonString(std::FILE* f, const std::string& s) {
  std::fputc('"', f);
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      std::fputc('\\', f);
      std::fputc(c, f);
    } else if (c < 0x20) {
      std::fprintf(f, "\\u%04x", c);
    } else {
      std::fputc(c, f);
    }
  }
  std::fputc('"', f);
}

}  // namespace

std::string Profiler::sliceName(const Event& e) const {
  if (e.kind == Kind::Frame) return "frame";
  if (e.kind == Kind::Clip) {
    auto it = clipCosts_.find(static_cast<const TimelineClip*>(e.subject));
    if (it == clipCosts_.end()) return "clip";
    const ClipCost& c = it->second;
    // Example: the third clip of track 1 whose root is numbered 12 is named "clip 1.2 <class>
    // #12"; an unnumbered root drops the " #12".
    return "clip " + std::to_string(c.track) + "." + std::to_string(c.index) + " " + c.root.className +
           (c.root.number ? " #" + std::to_string(c.root.number) : "");
  }
  const OperatorName n = nameOf(e.subject);
  std::string s = n.className;
  if (n.number) s += " #" + std::to_string(n.number);
  if (!n.id.empty()) s += " " + n.id;
  return s;
}

void Profiler::writeTrace(const Frame& f, const std::vector<double>& gpuBegin, const std::vector<double>& gpuSpan) {
  std::FILE* out = trace_;
  for (size_t i = 0; i < f.events.size(); ++i) {
    const Event& e = f.events[i];
    const std::string name = sliceName(e);
    // Each slice is written once on the CPU track and, with GPU timing, again on the GPU track.
    for (int track = 1; track <= (gpu_.available ? 2 : 1); ++track) {
      // Trace times are in microseconds from the profiler's start: CPU nanoseconds times 1e-3, GPU
      // seconds times 1e6.
      const double ts = track == 1 ? double(e.cpuBegin - originNs_) * 1e-3 : gpuBegin[i] * 1e6;
      const double dur = track == 1 ? double(e.cpuEnd - e.cpuBegin) * 1e-3 : gpuSpan[i] * 1e6;
      std::fputs(",\n{\"ph\":\"X\",\"pid\":1,\"tid\":", out);
      std::fprintf(out, "%d,\"ts\":%.3f,\"dur\":%.3f,\"name\":", track, ts, dur);
      putJsonString(out, name);
      std::fprintf(out, ",\"cat\":\"%s\",\"args\":{\"frame\":%" PRId64 ",\"time\":%.4f}}", kindName(e.kind), f.index,
                   f.showTime);
    }
  }
  const double ts = double(f.events[0].cpuBegin - originNs_) * 1e-3;
  // The first frame has no period, so it writes no frame-time counter; the texture pool counter is
  // written for every frame.
  if (f.periodNs > 0)
    std::fprintf(out, ",\n{\"ph\":\"C\",\"pid\":1,\"ts\":%.3f,\"name\":\"frame time\",\"args\":{\"ms\":%.3f}}", ts,
                 double(f.periodNs) * 1e-6);
  std::fprintf(out,
               ",\n{\"ph\":\"C\",\"pid\":1,\"ts\":%.3f,\"name\":\"texture pool\",\"args\":{\"bytes\":%" PRIu64 "}}", ts,
               f.poolBytes);
}

// ---- the table ---------------------------------------------------------------------

std::string Profiler::report() const {
  std::string out;
  char line[512];
  // At least 1, so an empty run prints zeros instead of dividing by zero.
  const double frames = double(std::max<int64_t>(framesDone_, 1));
  char gpu[96] = "not measured (the context has no timer queries)";
  // GPU times are printed if they were measured at any point in the run, even when the context was
  // lost before stop.
  if (gpu_.available || gpuFrames_ > 0)
    std::snprintf(gpu, sizeof gpu, "%.3f ms (timestamp queries)", gpuFrames_ / frames * 1e3);
  std::snprintf(line, sizeof line,
                "profile: %" PRId64
                " frames; per frame: CPU %.3f ms drawing the show (%.3f ms frame start to "
                "frame start), GPU %s\n",
                framesDone_, cpuFrames_ / frames * 1e3, periods_ / std::max(frames - 1, 1.0) * 1e3, gpu);
  out += line;
  out +=
      "\nper operator, costliest first (times in ms per frame; own = without the inputs' slices; "
      "share = the larger of CPU own / CPU frame and GPU own / GPU frame):\n";
  std::snprintf(line, sizeof line, "%6s  %-22s %-16s %8s %8s %9s %9s %9s %9s %9s %7s %10s\n", "number", "class", "id",
                "updates", "draws", "cpu upd", "cpu draw", "cpu incl", "gpu own", "gpu incl", "share", "tex bytes");
  out += line;
  for (const OperatorCost& c : operators()) {
    const std::string number = c.name.number ? std::to_string(c.name.number) : "-";
    std::string id = c.name.id.empty() ? "-" : c.name.id;
    // Ids longer than 16 characters are cut to 15 plus "~" so the column keeps its width; the
    // class column is not cut.
    if (id.size() > 16) id = id.substr(0, 15) + "~";
    std::snprintf(line, sizeof line,
                  "%6s  %-22s %-16s %8" PRId64 " %8" PRId64 " %9.3f %9.3f %9.3f %9.3f %9.3f %6.1f%% %10" PRIu64 "\n",
                  number.c_str(), c.name.className.c_str(), id.c_str(), c.updateCalls, c.drawCalls,
                  c.cpuUpdateOwn / frames * 1e3, c.cpuDrawOwn / frames * 1e3, c.cpuTotal / frames * 1e3,
                  c.gpuOwn / frames * 1e3, c.gpuTotal / frames * 1e3, 100 * c.share, c.heldBytes);
    out += line;
  }
  out += "\nper clip (times in ms per frame the clip was drawn in; share of those frames):\n";
  std::snprintf(line, sizeof line, "%8s %17s  %-30s %8s %9s %9s %7s\n", "clip", "span (s)", "root", "frames", "cpu",
                "gpu", "share");
  out += line;
  for (const ClipCost& c : clips()) {
    // Every listed clip has frames above 0; the max only guards the division.
    const double n = double(std::max<int64_t>(c.frames, 1));
    const std::string where = c.track >= 0 ? std::to_string(c.track) + "." + std::to_string(c.index) : "?";
    std::string root = c.root.className + (c.root.number ? " #" + std::to_string(c.root.number) : "");
    if (!c.root.id.empty()) root += " " + c.root.id;
    if (root.size() > 30) root = root.substr(0, 29) + "~";
    // The clip's share of the frames it was drawn in.
    const double cpuShare = c.frameCpu > 0 ? c.cpu / c.frameCpu : 0;
    const double gpuShare = c.frameGpu > 0 ? c.gpu / c.frameGpu : 0;
    std::snprintf(line, sizeof line, "%8s %8.2f-%8.2f  %-30s %8" PRId64 " %9.3f %9.3f %6.1f%%\n", where.c_str(),
                  double(c.begin), double(c.end), root.c_str(), c.frames, c.cpu / n * 1e3, c.gpu / n * 1e3,
                  100 * std::max(cpuShare, gpuShare));
    out += line;
  }
  return out;
}

}  // namespace pelmar::profile
