// The editor's running show: loading, edits applied in place, drawing a frame.
#include "app/editor_live.h"

#include <cstring>

#include "base/gl.h"
#include "graph/animation.h"
#include "graph/demo_context.h"
#include "graph/params.h"
#include "graph/reader.h"
#include "graph/records.h"
#include "render/show_frame.h"

namespace pelmar {

LiveShow::LiveShow(const DisplaySettings* settings) : settings_(settings) {}

// The operators go before the context is reset, as in load; the screen size is read before the
// reset and set again after it, so the context keeps the size it had.
LiveShow::~LiveShow() {
  graph_.reset();
  const int32_t w = DemoContext::instance().screenWidth(), h = DemoContext::instance().screenHeight();
  DemoContext::reset();
  DemoContext::instance().setScreenSize(w, h);
}

// The graph is dropped before the reset because its operators give their textures back to the
// pool. The screen size carries over the reset for the same reason as in the destructor.
bool LiveShow::load(const std::vector<uint8_t>& stream, std::string& error) {
  // As ShowWatch does: the operators go first (they give their textures back
  // to the pool), then the context's timeline, time lists and cameras.
  graph_.reset();
  const int32_t w = DemoContext::instance().screenWidth(), h = DemoContext::instance().screenHeight();
  DemoContext::reset();
  DemoContext::instance().setScreenSize(w, h);
  GraphLoader loader(settings_, nullptr);
  if (!loader.openData(stream) || !loader.loadMain()) {
    error = loader.error();
    graph_.reset();
    return false;
  }
  graph_ = loader.takeGraph();
  return true;
}

// Operator numbers run from 1 to table size - 1, so slot 0 never answers. With a table of 5
// entries, numbers 1 to 4 give an operator, and 0, 5 or a negative number give null.
Operator* LiveShow::operatorNumbered(int32_t number) const {
  if (!graph_ || number <= 0 || size_t(number) >= graph_->table.size()) return nullptr;
  return graph_->table[size_t(number)];
}

namespace {

// Writes each value as little-endian bytes. For example, u32(0x01020304) appends 04 03 02 01, and
// f32 appends the float's bit pattern the same way.
struct ByteWriter {
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u32(uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  }
  void f32(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    u32(b);
  }
  void u8(uint8_t v) { out.push_back(v); }
  std::vector<uint8_t> out;
};

// The curve feeding a parameter component: its one input.
AnimationOperator* curveOf(Operator* component) {
  // Only a component fed by exactly one input, which must be an animation, counts as animated. Any
  // other shape returns null, and the caller then reports failure.
  if (!component || component->inputs.size() != 1) return nullptr;
  return dynamic_cast<AnimationOperator*>(component->inputs[0]);
}

}  // namespace

bool LiveShow::applyValue(const show::LiveValue& v) {
  Operator* op = operatorNumbered(v.number);
  if (!op) return false;
  // A negative param addresses the operator itself; otherwise it must be one of the operator's
  // parameter indexes.
  Operator* target = v.param < 0 ? op : (v.param < op->paramCount() ? op->param(v.param) : nullptr);
  if (!target) return false;
  const show::Value& value = v.value;
  const int n = kindComponents(v.kind);
  if (value.tag == uint8_t(show::Tag::Animation)) {
    // A curve edit must bring one curve per component of the kind. A one-component target has its
    // own curve, while a vector target takes the curve of its k-th component parameter.
    if (int(value.curves.size()) != n) return false;
    for (int k = 0; k < n; ++k) {
      AnimationOperator* curve = curveOf(n == 1 ? target : (k < target->paramCount() ? target->param(k) : nullptr));
      if (!curve) return false;
      // The curve reads its new keys as the loader gave it the old ones.
      ByteWriter w;
      const show::Curve& c = value.curves[size_t(k)];
      // The curve is written in the stream's record form and read back through Reader, so it loads
      // exactly as it did from the show file.
      records::writeCurve(w, c.before, c.after, c.keys);
      Reader reader(w.out.data(), w.out.size());
      curve->load(reader);
      if (reader.failed()) return false;
      curve->invalidate();
    }
    return true;
  }
  if (value.tag != uint8_t(show::Tag::Constant)) return false;
  switch (v.kind) {
    case ParamKind::Int:
      if (auto* p = dynamic_cast<IntOperator*>(target)) return p->setValue(value.ints[0]), true;
      return false;
    case ParamKind::Float:
      if (auto* p = dynamic_cast<FloatOperator*>(target)) return p->setValue(value.floats[0]), true;
      return false;
    case ParamKind::Color:
      if (auto* p = dynamic_cast<ColorOperator*>(target)) {
        uint32_t packed = 0;
        // Component k lands in byte k, masked to 0..255. For example, ints {255, 128, 0, 255} pack
        // to 0xFF0080FF.
        for (int k = 0; k < 4; ++k) packed |= uint32_t(value.ints[k] & 255) << (8 * k);
        p->setColor(packed);
        return true;
      }
      return false;
    case ParamKind::Vector2Int:
      if (auto* p = dynamic_cast<Vector2IntOperator*>(target)) return p->set(value.ints[0], value.ints[1]), true;
      return false;
    case ParamKind::Vector3Int:
      if (auto* p = dynamic_cast<Vector3IntOperator*>(target))
        return p->set(value.ints[0], value.ints[1], value.ints[2]), true;
      return false;
    case ParamKind::Vector2Float:
      if (auto* p = dynamic_cast<Vector2FloatOperator*>(target)) return p->set(value.floats[0], value.floats[1]), true;
      return false;
    case ParamKind::Vector3Float:
      if (auto* p = dynamic_cast<Vector3FloatOperator*>(target))
        return p->set(Vec3{value.floats[0], value.floats[1], value.floats[2]}), true;
      return false;
    case ParamKind::Vector4Float:
      if (auto* p = dynamic_cast<Vector4FloatOperator*>(target))
        return p->set(value.floats[0], value.floats[1], value.floats[2], value.floats[3]), true;
      return false;
    case ParamKind::String:
      if (auto* p = dynamic_cast<StringOperator*>(target)) return p->setText(SimpleString(value.text.c_str())), true;
      return false;
  }
  return false;
}

bool LiveShow::apply(const show::EditEffect& effect, const show::EditorDocument& doc, std::string& error,
                     bool* rebuilt) {
  if (rebuilt) *rebuilt = false;
  if (effect.kind == show::EditEffect::Kind::None) return true;
  // A live edit needs a loaded graph. The && stops applying values once one fails, and that
  // failure then routes to a full reload.
  bool live = effect.kind == show::EditEffect::Kind::Live && graph_;
  if (live) {
    for (const show::LiveValue& v : effect.values) live = live && applyValue(v);
    auto& timeline = DemoContext::instance().timeline();
    for (const show::LiveClip& c : effect.clips) {
      // A clip index that no longer exists on the timeline means the document and the loaded show
      // disagree, so the show is rebuilt.
      if (c.track >= timeline.size() || c.clip >= timeline[c.track].size()) {
        live = false;
        break;
      }
      TimelineClip& clip = *timeline[c.track][c.clip];
      clip.start = c.start;
      clip.end = c.end;
      clip.offset = c.offset;
      clip.scale = c.scale;
    }
    if (live) return true;
  }
  // A structural edit (or a value the loaded operators cannot take as they
  // are): the show is loaded again from the edited document.
  if (rebuilt) *rebuilt = true;
  return load(doc.stream(), error);
}

// Any count below 2 returns an empty vector because the spacing divides by count - 1.
std::vector<float> LiveShow::sampleFloat(int32_t number, const TimelineClip* clip, float from, float to, int count,
                                         const std::function<void(double)>& feed, double now) {
  std::vector<float> out;
  auto* f = dynamic_cast<FloatOperator*>(operatorNumbered(number));
  if (!f || count < 2) return out;
  DemoContext& ctx = DemoContext::instance();
  out.resize(size_t(count));
  for (int i = 0; i < count; ++i) {
    // Samples are evenly spaced over the whole range. For example, from 0 to 2 with a count of 5
    // gives times 0, 0.5, 1, 1.5 and 2.
    const float time = from + (to - from) * float(i) / float(count - 1);
    if (feed) feed(time);
    ctx.setTime(time);
    if (clip) clip->mapTime(time);
    out[size_t(i)] = f->getValue();
  }
  // The feed, the context time and the clip mapping are put back at `now`, so the next drawn frame
  // is not left at the last sampled time.
  if (feed) feed(now);
  ctx.setTime(float(now));
  if (clip) clip->mapTime(float(now));
  return out;
}

void LiveShow::drawAt(double t, int width, int height) {
  DemoContext& ctx = DemoContext::instance();
  // The context is resized only when the size differs from the one it already has.
  if (ctx.screenWidth() != width || ctx.screenHeight() != height) ctx.setScreenSize(width, height);
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 0);
  // The clear runs before the graph check, so a show that failed to load still draws black rather
  // than an old picture.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (graph_) drawShowFrame(float(t), clips_);
}

}  // namespace pelmar
