// DemoContext: time distribution, clip selection and mapping, clip analysis,
// camera registry and the loading progress value.
#include "graph/demo_context.h"

#include <algorithm>
#include <cmath>

#include "base/containers.h"
#include "graph/float_ops.h"
#include "graph/operator.h"

namespace pelmar {

namespace {
std::unique_ptr<DemoContext>& contextSlot() {
  static std::unique_ptr<DemoContext> slot;
  return slot;
}
}  // namespace

DemoContext& DemoContext::instance() {
  auto& slot = contextSlot();
  if (!slot) slot = std::make_unique<DemoContext>();
  return *slot;
}

void DemoContext::reset() { contextSlot() = std::make_unique<DemoContext>(); }

void DemoContext::setTime(float t) {
  time_ = t;
  for (size_t i = 0; i < globalTimes_.size(); ++i) globalTimes_[i]->setValue(t);
  for (size_t i = 0; i < localTimes_.size(); ++i) localTimes_[i]->setValue(t);
}

void DemoContext::removeTimeOperator(FloatOperator* op) {
  for (auto* list : {&globalTimes_, &localTimes_})
    list->erase(std::remove(list->begin(), list->end(), op), list->end());
}

void DemoContext::activeClips(float t, std::vector<TimelineClip*>& out) const {
  out.clear();
  const int32_t m = roundToInt(float(double(t) * 1000.0));
  const float tq = float(m / 1000.0);
  for (const TimelineTrack& track : timeline_) {
    for (const auto& clip : track) {
      if (double(clip->start) <= double(tq) && double(tq) < double(clip->end)) {
        out.push_back(clip.get());
        break;
      }
    }
  }
}

std::vector<TimelineClip*> DemoContext::activeClips(float t) const {
  std::vector<TimelineClip*> out;
  activeClips(t, out);
  return out;
}

void DemoContext::setCameraMatrices(int32_t id, const Matrix4& viewProjection, const Matrix4& inverseViewProjection) {
  currentCameraId_ = id;
  auto it = cameras_.find(id);
  if (it == cameras_.end()) {
    // A camera seen for the first time has not moved: its earlier pair is
    // its current one (identities would make the first frame's motion blur
    // smear the whole picture).
    cameras_.emplace(
        id, CameraRecord{viewProjection, inverseViewProjection, viewProjection, inverseViewProjection, frame_});
    return;
  }
  CameraRecord& r = it->second;
  if (r.frame != frame_) {
    r.previousViewProjection = r.viewProjection;
    r.previousInverseViewProjection = r.inverseViewProjection;
    r.frame = frame_;
  }
  r.viewProjection = viewProjection;
  r.inverseViewProjection = inverseViewProjection;
}

void DemoContext::cameraMatrices(int32_t id, Matrix4& viewProjection, Matrix4& inverseViewProjection) const {
  auto it = cameras_.find(id);
  viewProjection = it == cameras_.end() ? kIdentity : it->second.viewProjection;
  inverseViewProjection = it == cameras_.end() ? kIdentity : it->second.inverseViewProjection;
}

void DemoContext::previousCameraMatrices(int32_t id, Matrix4& viewProjection, Matrix4& inverseViewProjection) const {
  auto it = cameras_.find(id);
  viewProjection = it == cameras_.end() ? kIdentity : it->second.previousViewProjection;
  inverseViewProjection = it == cameras_.end() ? kIdentity : it->second.previousInverseViewProjection;
}

// ---------------------------------------------------------------------------
// TimelineClip

void TimelineClip::mapTime(float t) const {
  const float local = float((double(t) - double(start)) / double(scale) + double(offset));
  if (!times) return;
  for (FloatOperator* op : times->timeSources) op->setValue(local);
  for (FloatOperator* op : times->localTimes) op->setValue(local);
}

namespace {

// Time sources of the animations feeding `op` and (recursively) its
// parameters. Parameter nesting is at most two deep (vector -> component).
void collectTimeSources(Operator* op, std::vector<FloatOperator*>& out) {
  if (!op) return;
  if (op->inputs.size() == 1 && op->inputs[0] && op->inputs[0]->typeId() == TypeIds::AnimationOperator &&
      !op->inputs[0]->inputs.empty())
    if (auto* source = dynamic_cast<FloatOperator*>(op->inputs[0]->inputs[0])) out.push_back(source);
  for (int i = 0; i < op->paramCount(); ++i) collectTimeSources(op->param(i), out);
}

}  // namespace

void TimelineClip::analyse() {
  ClipAnalyser analyser(UINT64_MAX);
  analyser.analyse(*this);
}

// LocalTime operators reachable from the root through parameters and inputs,
// each once, in the order a depth-first walk (parameters, then inputs) first
// meets them. The walk keeps its own stack, so a deep graph cannot overflow
// the call stack; the loader has already rejected cyclic graphs.
bool ClipAnalyser::analyse(TimelineClip& clip) {
  clip.times = nullptr;
  auto known = byRoot_.find(clip.op);
  if (known == byRoot_.end()) {
    auto times = std::make_shared<ClipTimes>();
    collectTimeSources(clip.op, times->timeSources);
    const uint32_t walk = ++walk_;
    std::vector<Operator*> stack{clip.op};
    while (!stack.empty()) {
      Operator* op = stack.back();
      stack.pop_back();
      if (!op) continue;
      uint32_t& mark = seen_[op];
      if (mark == walk) continue;
      mark = walk;
      if (auto* lt = dynamic_cast<LocalTime*>(op)) times->localTimes.push_back(lt);
      const uint64_t steps = op->inputs.size() + uint64_t(op->paramCount()) + 1;
      if (steps > stepsLeft_) {
        stepsLeft_ = 0;
        return false;
      }
      stepsLeft_ -= steps;
      // Pushed in reverse so that parameters, then inputs, are visited in order.
      for (size_t i = op->inputs.size(); i-- > 0;) stack.push_back(op->inputs[i]);
      for (int i = op->paramCount(); i-- > 0;) stack.push_back(op->param(i));
    }
    known = byRoot_.emplace(clip.op, std::move(times)).first;
  }
  clip.times = known->second;
  return true;
}

// ---------------------------------------------------------------------------
// Progress

float progressValue(const LoadProgress& p) {
  if (p.finished) return 1.0f;
  if (!p.loading) return 0.0f;
  float v = p.progressTotal != 0 ? float(double(float(p.cursor)) * 0.3 / double(float(p.progressTotal))) : 0.0f;
  if (p.precalcPhase && p.rootCount > 0) v = float(double(v) + double(p.precalcIndex) * 0.7 / double(p.rootCount));
  if (v >= 1.0f) v = 0.99999f;
  return v;
}

}  // namespace pelmar
