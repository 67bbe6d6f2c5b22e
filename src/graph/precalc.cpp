#include "graph/precalc.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "graph/catalogue.h"
#include "graph/float_ops.h"

namespace pelmar {
namespace {

// Whether the class's own update stays on the CPU and in the operator
// (parameter operators, ids below the catalogue's, are floats, ints, colours,
// vectors, strings and animation curves).
bool cpuFamily(const Operator* op) {
  const TypeId id = op->typeId();
  if (id >= 1 && id < kFirstTypeId) return true;
  const ClassInfo* info = classInfo(id);
  if (!info) return false;  // unknown here: keep it on the main thread
  switch (info->family) {
    case Family::Float:
    case Family::Bitmap:
    case Family::Mesh:
    case Family::Array:
    case Family::Spline:
    case Family::Text: return true;
    case Family::Scene:
    case Family::Render: return false;
  }
  return false;
}

// Classes whose update draws on state of the whole process, not of the
// operator: MeshMultiplyRandom reseeds and draws from the one generator
// (mesh/modifiers.h). Their operators all go into one group, so no two of
// them ever run side by side; each reseeds before it draws, so the order
// among them changes nothing.
bool sharesProcessState(const Operator* op) { return op->typeId() == TypeIds::MeshMultiplyRandom; }

bool worthAThread(const Operator* op) {
  const ClassInfo* info = classInfo(op->typeId());
  return info && (info->family == Family::Bitmap || info->family == Family::Mesh);
}

// The graph as the updates read it: what each operator may update or read
// while it updates. Besides inputs and parameters, an adapter's component
// reads its adapter's inputs.
class Reads {
 public:
  explicit Reads(const std::vector<std::unique_ptr<Operator>>& all) {
    for (const auto& owned : all) {
      Operator* op = owned.get();
      if (auto* a2 = dynamic_cast<Float2Adapter*>(op)) {
        for (int k = 0; k < 2; ++k) adapterOf_[a2->component(k)] = op;
      } else if (auto* a3 = dynamic_cast<Float3Adapter*>(op)) {
        for (int k = 0; k < 3; ++k) adapterOf_[a3->component(k)] = op;
      }
    }
  }

  template <class F>
  void forEach(Operator* op, F&& f) const {
    for (Operator* in : op->inputs)
      if (in) f(in);
    for (int k = 0; k < op->paramCount(); ++k)
      if (Operator* p = op->param(k)) f(p);
    if (!adapterOf_.empty())
      if (auto it = adapterOf_.find(op); it != adapterOf_.end()) f(it->second);
  }

 private:
  std::unordered_map<const Operator*, Operator*> adapterOf_;
};

// Union-find over group indices.
struct Groups {
  std::vector<size_t> parent;
  size_t add() {
    parent.push_back(parent.size());
    return parent.size() - 1;
  }
  size_t find(size_t g) {
    while (parent[g] != g) g = parent[g] = parent[parent[g]];
    return g;
  }
  void join(size_t a, size_t b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
};

}  // namespace

std::vector<SubtreeGroup> cpuSubtrees(const std::vector<Operator*>& roots,
                                      const std::vector<std::unique_ptr<Operator>>& all) {
  const Reads reads(all);

  // Post-order walk (explicit stack: the loader bounds the depth, but a
  // thread's stack need not hold it) in the serial pull's order: whether
  // each operator and all it reads stay on the CPU, and the tops, the
  // CPU-only operators read by a GL operator or standing as roots.
  enum : uint8_t { kOpen = 1, kCpu = 2, kGl = 3 };
  std::unordered_map<Operator*, uint8_t> state;
  std::vector<Operator*> tops;
  struct Frame {
    Operator* op;
    std::vector<Operator*> reads;
    size_t next = 0;
  };
  auto noteTop = [&](Operator* op) {
    if (state[op] == kCpu && worthAThread(op)) tops.push_back(op);
  };
  for (Operator* root : roots) {
    if (!root || state.count(root)) continue;
    std::vector<Frame> stack;
    auto open = [&](Operator* op) {
      state[op] = kOpen;
      Frame f{op, {}, 0};
      reads.forEach(op, [&](Operator* r) { f.reads.push_back(r); });
      stack.push_back(std::move(f));
    };
    open(root);
    while (!stack.empty()) {
      Frame& f = stack.back();
      if (f.next < f.reads.size()) {
        Operator* r = f.reads[f.next++];
        if (!state.count(r)) open(r);
        // An operator still open reads itself through a loop the shape check
        // let through (it sees itself clean): nothing to decide there.
        continue;
      }
      bool cpu = cpuFamily(f.op);
      for (Operator* r : f.reads)
        if (state[r] == kGl) cpu = false;
      state[f.op] = cpu ? kCpu : kGl;
      if (!cpu)
        for (Operator* r : f.reads) noteTop(r);
      stack.pop_back();
    }
    noteTop(root);
  }
  // A top reached from several GL operators counts once, where first met.
  {
    std::unordered_map<Operator*, bool> seen;
    std::vector<Operator*> unique;
    for (Operator* t : tops)
      if (seen.emplace(t, true).second) unique.push_back(t);
    tops = std::move(unique);
  }

  // Each top takes what it reads; a top that meets another's operator joins
  // its group. Everything under a taken operator was taken with it.
  Groups groups;
  std::unordered_map<Operator*, size_t> takenBy;
  std::vector<size_t> groupOf(tops.size());
  std::vector<size_t> reach(tops.size(), 0);
  std::vector<Operator*> stack;
  size_t sharer = SIZE_MAX;  // the group holding the process-state classes
  for (size_t t = 0; t < tops.size(); ++t) {
    const size_t g = groups.add();
    groupOf[t] = g;
    stack.assign(1, tops[t]);
    while (!stack.empty()) {
      Operator* op = stack.back();
      stack.pop_back();
      auto [it, fresh] = takenBy.emplace(op, g);
      if (!fresh) {
        groups.join(it->second, g);
        continue;
      }
      ++reach[g];
      if (sharesProcessState(op)) {
        if (sharer == SIZE_MAX) sharer = g;
        groups.join(sharer, g);
      }
      reads.forEach(op, [&](Operator* r) { stack.push_back(r); });
    }
  }

  std::vector<SubtreeGroup> out;
  std::unordered_map<size_t, size_t> slot;  // group root -> index in out
  for (size_t t = 0; t < tops.size(); ++t) {
    const size_t g = groups.find(groupOf[t]);
    auto [it, fresh] = slot.emplace(g, out.size());
    if (fresh) out.emplace_back();
    out[it->second].tops.push_back(tops[t]);
  }
  for (size_t g = 0; g < reach.size(); ++g) out[slot.at(groups.find(g))].reach += reach[g];
  return out;
}

bool reachesProcessState(Operator* root, const std::vector<std::unique_ptr<Operator>>& all) {
  const Reads reads(all);
  std::unordered_map<Operator*, bool> seen;
  std::vector<Operator*> stack;
  if (root) stack.push_back(root);
  while (!stack.empty()) {
    Operator* op = stack.back();
    stack.pop_back();
    if (!seen.emplace(op, true).second) continue;
    if (sharesProcessState(op)) return true;
    reads.forEach(op, [&](Operator* r) { stack.push_back(r); });
  }
  return false;
}

int precalcThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

SubtreeFault runSubtrees(const std::vector<SubtreeGroup>& groups, int threads, const std::function<void()>& finished) {
  if (groups.empty()) return {};
  // The largest first, so a long one does not start last.
  std::vector<size_t> queue(groups.size());
  std::iota(queue.begin(), queue.end(), size_t(0));
  std::stable_sort(queue.begin(), queue.end(), [&](size_t a, size_t b) { return groups[a].reach > groups[b].reach; });

  std::mutex mutex;
  std::condition_variable doneSignal;
  size_t next = 0, done = 0;
  std::vector<SubtreeFault> faults(groups.size());

  auto work = [&] {
    for (;;) {
      size_t g;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (next == queue.size()) return;
        g = queue[next++];
      }
      SubtreeFault fault;
      for (Operator* top : groups[g].tops) {
        try {
          if (top->isDirty()) pullUpdate(top);
        } catch (...) {
          fault = {top, std::current_exception()};
          break;
        }
      }
      {
        std::lock_guard<std::mutex> lock(mutex);
        faults[g] = fault;
        ++done;
      }
      doneSignal.notify_one();
    }
  };

  const size_t count = std::min(groups.size(), size_t(std::max(threads, 1)));
  // Joined however this function ends (the progress frame may throw): the
  // workers finish the queue first.
  struct Workers {
    std::vector<std::thread> threads;
    ~Workers() {
      for (std::thread& t : threads) t.join();
    }
  } pool;
  std::vector<std::thread>& workers = pool.threads;
  workers.reserve(count);
  try {
    for (size_t i = 0; i < count; ++i) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those started share the queue; with none,
    // this thread does it all.
  }
  if (workers.empty()) work();

  size_t reported = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      doneSignal.wait(lock, [&] { return done > reported; });
    }
    // Outside the lock: the progress frame may take a while.
    while (true) {
      size_t nowDone;
      {
        std::lock_guard<std::mutex> lock(mutex);
        nowDone = done;
      }
      if (reported == nowDone) break;
      ++reported;
      if (finished) finished();
    }
    if (reported == groups.size()) break;
  }

  for (size_t g : queue)
    if (faults[g].error) return faults[g];
  return {};
}

}  // namespace pelmar
