// GraphLoader: operator tree, links, timeline, settings binding, the graph
// shape check and precalculation.
#include "graph/loader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "base/memory_account.h"
#include "graph/array_base.h"
#include "graph/factory.h"
#include "graph/float_ops.h"
#include "graph/owner_names.h"
#include "graph/precalc.h"
#include "graph/profiler.h"
#include "graph/records.h"

namespace pelmar {

Graph::~Graph() { forgetOwnerTable(&table); }

namespace {

// While the file is read, what the operators allocate is charged but not
// refused: the memory estimate gives the early answer with the whole show in
// view (size records are calloc'd and cost nothing until written; images are
// counted from their headers as they come). The budget is back in force
// before anything is computed.
class ReadingPhase {
 public:
  ReadingPhase() : budget_(memory::budget()) { memory::setBudget(0); }
  ~ReadingPhase() { end(); }
  void end() {
    if (ended_) return;
    ended_ = true;
    memory::setBudget(budget_);
  }

 private:
  uint64_t budget_;
  bool ended_ = false;
};

}  // namespace

namespace {
const char* className(const Operator* op) {
  const ClassInfo* info = classInfo(op->typeId());
  return info ? info->name : "?";
}
}  // namespace

// ---------------------------------------------------------------------------
// GraphLoader

GraphLoader::GraphLoader(const DisplaySettings* settings, ProgressSink* sink)
    : settings_(settings), sink_(sink), graph_(std::make_unique<Graph>()) {
  resetNumbering();
}

GraphLoader::~GraphLoader() = default;

bool GraphLoader::fail(const std::string& message) {
  if (error_.empty()) error_ = message;
  return false;
}

bool GraphLoader::failAt(size_t offset, const std::string& message) {
  return fail(message + " (at byte " + std::to_string(offset) + ")");
}

void GraphLoader::resetNumbering() {
  table_.assign(size_t(kMaxOperators) + 1, nullptr);
  lastNumber_ = 0;
}

float GraphLoader::progress() const {
  LoadProgress p = progress_;
  p.cursor = int32_t(cursor());
  p.rootCount = precalcSteps_ > 0 ? precalcSteps_ : int32_t(roots_.size());
  return progressValue(p);
}

void GraphLoader::progressStep() {
  if (sink_) sink_->progressFrame(*this);
}

bool GraphLoader::openFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return fail("cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    if (bytes.size() + n > kMaxCompressedSize) {
      std::fclose(f);
      return fail(path + " is larger than " + std::to_string(kMaxCompressedSize) + " bytes");
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  bool readError = std::ferror(f) != 0;
  std::fclose(f);
  if (readError) return fail("cannot read " + path);
  if (!openCompressed(bytes.data(), bytes.size())) {
    error_ = path + ": " + error_;
    return false;
  }
  return true;
}

bool GraphLoader::openCompressed(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  std::string err;
  if (!decompressShow(data, size, out, err)) return fail(err);
  return openData(std::move(out));
}

bool GraphLoader::openData(std::vector<uint8_t> decompressed) {
  ReadingPhase reading;
  data_ = std::move(decompressed);
  reader_ = std::make_unique<Reader>(data_.data(), data_.size());
  if (data_.size() >= 4 && reader_->i32() == kLoadingScreenMagic) {
    DemoContext& ctx = DemoContext::instance();
    if (!readTree(nullptr, 0) || !readLinkTable() || !linkPass() || !checkShape()) return false;
    graph_->loadingScreen = roots_.empty() ? nullptr : roots_[0];
    graph_->loadingGlobalTimes = ctx.globalTimeOperators();
    graph_->loadingLocalTimes = ctx.localTimeOperators();
    ctx.globalTimeOperators().clear();
    ctx.localTimeOperators().clear();
    roots_.clear();
    resetNumbering();
  } else {
    reader_->seek(0);
  }
  return true;
}

bool GraphLoader::loadMain(bool precalc) {
  if (!reader_) return fail("no show data opened");
  Reader& r = *reader_;
  ReadingPhase reading;
  progressStep();
  progress_.progressTotal = r.i32();
  progress_.loading = true;
  progress_.finished = false;
  progress_.precalcPhase = false;
  if (r.failed()) return fail(r.error());

  if (!readTree(nullptr, 0)) return false;
  progressStep();
  if (!readLinkTable()) return false;
  progressStep();
  if (!linkPass() || !checkShape()) return false;
  progressStep();
  if (!readTimeline()) return false;
  if (!readSettingsBinding()) return false;
  if (!checkMemory()) return false;
  progressStep();

  graph_->table = table_;
  graph_->table.resize(size_t(lastNumber_) + 1);
  graph_->roots = roots_;
  // From here on a refused allocation names its operator by number, and the
  // budget holds.
  nameOwnersBy(&graph_->table);
  reading.end();

  if (precalc && !precalculate()) return false;
  progress_.loading = false;
  progress_.finished = true;
  progressStep();
  return true;
}

// Sets the show time to 0 and updates every root. The bitmap and mesh
// subtrees go first, on worker threads (graph/precalc.h), while this thread
// draws a progress frame as each group finishes; then the roots are pulled
// in order on this thread, which now finds those subtrees clean and does the
// GL work alone. The progress counts the groups and the roots as steps.
// With the profiler recording, one core, nothing worth a thread, or a
// loading screen (updated here for each progress frame) that draws on
// process-wide state, all of it runs here.
bool GraphLoader::precalculate() {
  DemoContext::instance().setTime(0);
  progress_.precalcIndex = 0;
  progress_.precalcPhase = true;
  std::vector<SubtreeGroup> groups;
  const int threads = precalcThreads_ > 0 ? precalcThreads_ : precalcThreads();
  if (threads > 1 && !profile::recording() && !reachesProcessState(graph_->loadingScreen, graph_->owned))
    groups = cpuSubtrees(roots_, graph_->owned);
  precalcSteps_ = int32_t(groups.size() + roots_.size());
  if (!groups.empty()) {
    progressStep();
    const SubtreeFault fault = runSubtrees(groups, threads, [this] {
      progress_.precalcIndex += 1;
      progressStep();
    });
    if (fault.error) {
      try {
        std::rethrow_exception(fault.error);
      } catch (const std::bad_alloc&) {
        const auto& table = graph_->table;
        const size_t number = size_t(std::find(table.begin(), table.end(), fault.top) - table.begin());
        return fail("out of memory while precalculating operator " +
                    (number < table.size() ? std::to_string(number) + " " : std::string()) + "(" +
                    className(fault.top) + ") and its inputs");
      }
    }
  }
  const int32_t done = int32_t(groups.size());
  for (size_t i = 0; i < roots_.size(); ++i) {
    progress_.precalcIndex = done + int32_t(i);
    progressStep();
    try {
      pullUpdate(roots_[i]);
    } catch (const std::bad_alloc&) {
      // The estimate did not foresee it (an animated count, a driver's
      // own allocation): end with a message, not an abort.
      return fail("out of memory while precalculating top-level operator " + std::to_string(i + 1) + " (" +
                  className(roots_[i]) + ") and its inputs");
    }
  }
  return true;
}

// An image is decoded while it is read, so its buffer counts against the
// budget from its header, before the decoder allocates it.
bool GraphLoader::checkImageHeader(TypeId id) {
  if (id != TypeIds::ExternalBitmap || memoryBudget_ == UINT64_MAX) return true;
  const size_t at = reader_->cursor();
  int32_t w = 0, h = 0;
  const uint64_t bytes = pngImageBytes(data_.data() + at, data_.size() - at, &w, &h);
  if (bytes == 0) return true;  // the decoder reports what is wrong with it
  images_.add("ExternalBitmap of " + std::to_string(w) + " \u00d7 " + std::to_string(h), bytes);
  if (images_.total <= memoryBudget_) return true;
  images_.sort();
  return failAt(at, memoryRefusal(images_, memoryBudget_));
}

bool GraphLoader::checkMemory() {
  std::vector<Operator*> all;
  all.reserve(graph_->owned.size());
  for (const auto& op : graph_->owned) all.push_back(op.get());
  const DemoContext& ctx = DemoContext::instance();
  estimate_ = estimateMemory(all, ctx.screenWidth(), ctx.screenHeight());
  return estimate_.total <= memoryBudget_ || fail(memoryRefusal(estimate_, memoryBudget_));
}

Operator* GraphLoader::numbered(int32_t number, const char* what, size_t at) {
  if (number < 1 || number > lastNumber_ || !table_[size_t(number)]) {
    failAt(at, std::string(what) + ": operator number " + std::to_string(number) + " is outside 1.." +
                   std::to_string(lastNumber_));
    return nullptr;
  }
  return table_[size_t(number)];
}

bool GraphLoader::readTree(Operator* parent, int depth) {
  Reader& r = *reader_;
  if (depth > kMaxTreeDepth)
    return failAt(r.cursor(), "operator tree nested deeper than " + std::to_string(kMaxTreeDepth) + " levels");
  int32_t n = r.i32();
  if (r.failed()) return fail(r.error());
  for (int32_t i = 0; i < n; ++i) {
    const size_t at = r.cursor();
    if (lastNumber_ >= kMaxOperators) return failAt(at, "more than " + std::to_string(kMaxOperators) + " operators");
    TypeId id = r.i32();
    if (r.failed()) return fail(r.error());
    std::unique_ptr<Operator> op = create(id);
    if (!op) {
      if (const ClassInfo* info = classInfo(id))
        return failAt(
            at, std::string(info->name) + " (type id " + std::to_string(id) + ") is not supported by this player");
      return failAt(at, "unknown type id " + std::to_string(id));
    }
    Operator* raw = op.get();
    graph_->owned.push_back(std::move(op));
    table_[size_t(++lastNumber_)] = raw;
    if (!checkImageHeader(id)) return false;
    try {
      raw->load(r);
    } catch (const std::bad_alloc&) {
      return failAt(
          at, "out of memory while loading operator " + std::to_string(lastNumber_) + " (" + className(raw) + ")");
    }
    if (r.failed()) {
      const ClassInfo* info = classInfo(id);
      return fail("operator " + std::to_string(lastNumber_) + " (" + (info ? info->name : "?") + "): " + r.error());
    }
    if (parent) {
      parent->addInput(raw);
    } else {
      progressStep();
      roots_.push_back(raw);
    }
    if (!readTree(raw, depth + 1)) return false;
  }
  return true;
}

bool GraphLoader::keepLoading() {
  if (--pollCountdown_ > 0) return true;
  pollCountdown_ = kPollInterval;
  return !sink_ || sink_->keepLoading() || fail("loading was stopped");
}

// Every entry is checked, in file order, before any is applied, so the first
// bad one is reported as it always was; a file refused here leaves no links.
bool GraphLoader::readLinkTable() {
  Reader& r = *reader_;
  const size_t at = r.cursor();
  int32_t n = r.i32();
  if (r.failed()) return fail(r.error());
  if (n <= 0) return true;
  if (!r.checkCount(n, records::kLinkBytes, "link table", at)) return fail(r.error());
  std::vector<records::LinkEntry> links(static_cast<size_t>(n));
  for (records::LinkEntry& e : links) {
    const size_t entry = r.cursor();
    e = records::readLinkEntry(r);
    Operator* t = numbered(e.target, "link table target", entry);
    Operator* s = t ? numbered(e.source, "link table source", entry) : nullptr;
    if (!t || !s) return false;
    if (e.position < 0) return failAt(entry, "link table position " + std::to_string(e.position) + " is negative");
    if (!keepLoading()) return false;
  }
  applyLinks(links);
  return error_.empty();
}

namespace {

// Free slots of a list being filled, as a Fenwick tree of ones: take(k) finds
// the k-th free slot (from 1) and takes it, in O(log n).
class FreeSlots {
 public:
  explicit FreeSlots(size_t n) : tree_(n + 1) {
    for (size_t i = 1; i <= n; ++i) tree_[i] = int32_t(i & (~i + 1));  // every slot free
    while (top_ * 2 <= n) top_ *= 2;
  }
  size_t take(int32_t k) {
    size_t pos = 0;
    for (size_t step = top_; step > 0; step /= 2)
      if (pos + step < tree_.size() && tree_[pos + step] < k) {
        pos += step;
        k -= tree_[pos];
      }
    for (size_t i = pos + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] -= 1;
    return pos;  // slot index from 0
  }

 private:
  std::vector<int32_t> tree_;
  size_t top_ = 1;
};

}  // namespace

// Applies the link table as if each entry, in file order, inserted its source
// into the target's inputs at min(position, inputs so far) and appended the
// target to the source's dependents. Inserting one by one shifts the list
// every time (quadratic in the links of one target); instead each target's
// final list is built at once: walking its links backwards, the link made
// when the list had k0 + j inputs ends in the (min(position, k0 + j) + 1)-th
// slot still free, since the links after it took theirs already and every
// one of them that landed before it moved it one place on. The inputs the
// tree gave fill the slots left over, in their order.
void GraphLoader::applyLinks(const std::vector<records::LinkEntry>& links) {
  // The links of each target, in file order (counting sort by target).
  std::vector<uint32_t> first(size_t(lastNumber_) + 2, 0);
  for (const records::LinkEntry& e : links) first[size_t(e.target) + 1]++;
  for (size_t i = 1; i < first.size(); ++i) first[i] += first[i - 1];
  std::vector<uint32_t> byTarget(links.size());
  {
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (size_t i = 0; i < links.size(); ++i) byTarget[next[size_t(links[i].target)]++] = uint32_t(i);
  }
  for (int32_t number = 1; number <= lastNumber_; ++number) {
    const uint32_t begin = first[size_t(number)], end = first[size_t(number) + 1];
    if (begin == end) continue;
    Operator* target = table_[size_t(number)];
    const size_t k0 = target->inputs.size(), m = end - begin;
    std::vector<Operator*> slots(k0 + m, nullptr);
    std::vector<bool> linked(k0 + m, false);
    FreeSlots free(k0 + m);
    for (size_t j = m; j-- > 0;) {
      const records::LinkEntry& e = links[byTarget[begin + j]];
      const size_t slot = free.take(int32_t(std::min(size_t(e.position), k0 + j) + 1));
      slots[slot] = table_[size_t(e.source)];
      linked[slot] = true;
      if (!keepLoading()) return;
    }
    for (size_t i = 0, k = 0; i < slots.size(); ++i)
      if (!linked[i]) slots[i] = target->inputs[k++];
    target->inputs = std::move(slots);
  }
  for (const records::LinkEntry& e : links) table_[size_t(e.source)]->dependents.push_back(table_[size_t(e.target)]);
}

bool GraphLoader::linkPass() {
  LinkTable links(table_);
  for (int32_t i = 0; i <= lastNumber_; ++i) {
    if (table_[size_t(i)]) table_[size_t(i)]->resolveLinks(links);
    if (links.failed()) {
      const ClassInfo* info = classInfo(table_[size_t(i)]->typeId());
      return fail("operator " + std::to_string(i) + " (" + (info ? info->name : "?") + "): " + links.error());
    }
  }
  return true;
}

bool GraphLoader::readTimeline() {
  Reader& r = *reader_;
  DemoContext& ctx = DemoContext::instance();
  // The timeline is this show's alone: clips kept from an earlier load in the
  // same process would name operators of a graph that no longer exists.
  ctx.timeline().clear();
  ClipAnalyser analyser;
  for (;;) {
    const size_t at = r.cursor();
    int32_t c = r.i32();
    if (r.failed()) return fail(r.error());
    if (c == 0) return true;
    // A negative count is an empty track.
    if (c > 0 && !r.checkCount(c, records::kClipBytes, "timeline clip", at)) return fail(r.error());
    TimelineTrack track;
    for (int32_t i = 0; i < c; ++i) {
      const size_t clipAt = r.cursor();
      auto clip = std::make_unique<TimelineClip>();
      const records::ClipEntry e = records::readClipEntry(r);
      clip->start = e.start;
      clip->end = e.end;
      clip->offset = e.offset;
      clip->scale = e.scale;
      clip->op = numbered(e.number, "timeline clip", clipAt);
      if (!clip->op) return false;
      if (!analyser.analyse(*clip))
        return failAt(clipAt, "timeline clip: the clips reach more than " + std::to_string(kMaxClipAnalysisSteps) +
                                  " operators and links in all; finding their local times would take too long");
      if (!keepLoading()) return false;
      track.push_back(std::move(clip));
    }
    ctx.timeline().push_back(std::move(track));
    progressStep();
  }
}

bool GraphLoader::readSettingsBinding() {
  Reader& r = *reader_;
  const size_t at = r.cursor();
  int32_t n = r.i32();
  if (r.failed()) return fail(r.error());
  if (n == 0) return true;
  if (!r.checkCount(n, records::kSettingBytes, "settings binding", at)) return fail(r.error());
  DisplaySettings defaults;
  const DisplaySettings& s = settings_ ? *settings_ : defaults;
  const float values[5] = {float(s.samples), s.aspectRatio, float(s.msLinear), float(s.quality),
                           float(s.vertexTextures)};
  static const char* const kNames[6] = {"samples", "aspect ratio",    "multisample linear",
                                        "quality", "vertex textures", "sample source"};
  for (int32_t i = 0; i < n; ++i) {
    const size_t entry = r.cursor();
    int32_t number = r.i32();
    if (i >= 6) continue;
    Operator* op = numbered(number, "settings binding", entry);
    if (!op) return false;
    if (i < 5) {
      auto* f = dynamic_cast<FloatOperator*>(op);
      if (!f)
        return failAt(entry, std::string("settings binding: the ") + kNames[i] + " operator " + std::to_string(number) +
                                 " is not a float operator");
      f->setValue(values[i]);
    } else {
      if (!dynamic_cast<ArrayOperator*>(op))
        return failAt(entry,
                      "settings binding: the sample source " + std::to_string(number) + " is not an array operator");
      graph_->sampleSource = op;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Shape of the dependency graph. Invalidation walks every path downstream,
// updates and the clip analysis walk every path upstream, all recursively;
// graph/graph_shape.h judges both directions before anything runs.

namespace {

// Where invalidate() goes from an operator: its dependents, except for the
// adapters, which invalidate their component outputs instead.
template <class F>
void forEachDownstream(Operator* op, F&& f) {
  if (auto* a2 = dynamic_cast<Float2Adapter*>(op)) {
    for (int k = 0; k < 2; ++k) f(static_cast<Operator*>(a2->component(k)));
    return;
  }
  if (auto* a3 = dynamic_cast<Float3Adapter*>(op)) {
    for (int k = 0; k < 3; ++k) f(static_cast<Operator*>(a3->component(k)));
    return;
  }
  for (Operator* d : op->dependents)
    if (d) f(d);
}

// What update() and the clip analysis read from an operator: its inputs and
// its parameters.
template <class F>
void forEachUpstream(Operator* op, F&& f) {
  for (Operator* in : op->inputs)
    if (in) f(in);
  for (int k = 0; k < op->paramCount(); ++k)
    if (op->param(k)) f(op->param(k));
}

// The loader's wording of a shape problem.
std::string describe(const ShapeProblem& p, const char* cycleMessage) {
  switch (p.kind) {
    case ShapeProblem::None: return {};
    case ShapeProblem::Cycle: return cycleMessage;
    case ShapeProblem::LongChain:
      return "the operator graph has a chain of more than " + std::to_string(kMaxDependencyDepth) +
             " dependent operators";
    case ShapeProblem::ManyPaths:
      return "the operator graph has more than " + std::to_string(kMaxInvalidationWalk) +
             " dependency paths from one operator; updating it would take too long";
    case ShapeProblem::ManyPathsInAll:
      return "the operator graph has more than " + std::to_string(kMaxTotalWalk) +
             " dependency paths in all; updating it would take too long";
  }
  return {};
}

}  // namespace

bool GraphLoader::checkShape() {
  // Every operator reachable from the numbered ones through any edge.
  std::unordered_map<Operator*, int> index;
  std::vector<Operator*> nodes;
  std::vector<Operator*> stack;
  auto discover = [&](Operator* op) {
    if (op && index.emplace(op, int(nodes.size())).second) {
      nodes.push_back(op);
      stack.push_back(op);
    }
  };
  for (int32_t i = 1; i <= lastNumber_; ++i) discover(table_[size_t(i)]);
  while (!stack.empty()) {
    Operator* op = stack.back();
    stack.pop_back();
    forEachUpstream(op, discover);
    forEachDownstream(op, discover);
  }

  std::vector<std::vector<int>> down(nodes.size()), up(nodes.size());
  for (size_t v = 0; v < nodes.size(); ++v) {
    forEachDownstream(nodes[v], [&](Operator* s) { down[v].push_back(index.at(s)); });
    forEachUpstream(nodes[v], [&](Operator* s) { up[v].push_back(index.at(s)); });
  }
  std::string problem = describe(analyseShape(down), "the operator graph is cyclic: an operator depends on itself");
  if (problem.empty())
    problem = describe(analyseShape(up), "the operator graph is cyclic: an operator reads its own result");
  return problem.empty() || fail(problem);
}

}  // namespace pelmar
