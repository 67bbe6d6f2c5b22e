// Parameter operators: tagged loading (constant, animation, link), link
// resolution to adapters, and the component accessors.
#include "graph/params.h"

#include "graph/animation.h"
#include "graph/demo_context.h"
#include "graph/float_ops.h"

namespace pelmar {

namespace {
// These tag values are the first byte of every parameter record. StringOperator::load accepts only
// tags 0 and 2, so a string record with tag 1 is consumed and ignored.
constexpr uint8_t kTagConstant = 0;
constexpr uint8_t kTagAnimation = 1;
constexpr uint8_t kTagLink = 2;

// Wires `from` as an input of `to` and `to` as a dependent of `from`.
void wire(Operator* from, Operator* to) {
  // The edge is recorded on both ends, so the graph can be walked from a target to its sources
  // through inputs, and from a source to its readers through dependents.
  to->inputs.push_back(from);
  from->dependents.push_back(to);
}

// A tagged parameter record: tag 0 a constant (read by `constant`), tag 1 one
// animation record per target, tag 2 a link number; any other tag keeps the
// current value and consumes only the tag.
template <class Constant>
void loadTagged(Reader& reader, std::unique_ptr<AnimationSet>& animation, Operator* const* targets, int count,
                int32_t& linkIndex, Constant&& constant) {
  // The tag byte is consumed in every case. An unknown tag reads nothing more, so the bytes after
  // it are read by whatever load comes next.
  switch (reader.u8()) {
    case kTagConstant: constant(); break;
    case kTagAnimation:
      // The set is created on the first tag-1 record only. A later tag-1 load reuses it and adds
      // more curves.
      if (!animation) animation = std::make_unique<AnimationSet>();
      animation->load(reader, targets, count);
      break;
    case kTagLink: linkIndex = reader.i32(); break;
    default: break;
  }
}
}  // namespace

// ---------------------------------------------------------------------------
// AnimationSet

AnimationSet::~AnimationSet() {
  // This undoes load's push into the local-time list, so the demo context keeps no pointer to the
  // time source that is freed with this set.
  if (timeSource_) DemoContext::instance().removeTimeOperator(timeSource_.get());
}

void AnimationSet::load(Reader& reader, Operator* const* targets, int count) {
  // A set has only one time source, made on the first load and shared by every curve it ever
  // holds.
  if (!timeSource_) {
    timeSource_ = std::make_unique<FloatOperator>(0.0f);
    DemoContext::instance().localTimeOperators().push_back(timeSource_.get());
  }
  // The failed() check runs before each record. A curve whose own record fails is still wired and
  // kept, and the loop then stops.
  for (int k = 0; k < count && !reader.failed(); ++k) {
    auto curve = std::make_unique<AnimationOperator>();
    curve->load(reader);
    // The chain is time source → curve → target: the curve is an input of target k, and the time
    // source is an input of the curve.
    wire(curve.get(), targets[k]);
    wire(timeSource_.get(), curve.get());
    curves_.push_back(std::move(curve));
  }
}

// ---------------------------------------------------------------------------
// FloatOperator

float floatInput(const Operator* op, size_t i) {
  FloatOperator* in = inputAs<FloatOperator>(op, i);
  // A null result from inputAs gives 0.
  return in ? in->getValue() : 0.0f;
}

void FloatOperator::update() {
  // When beginUpdate reports no work, value_ stays as it is.
  if (!beginUpdate()) return;
  // Only a lone input is copied. With no inputs, several inputs, or an input that is not a
  // FloatOperator, value_ keeps its constant. getValue on the input pulls that input up to date
  // first.
  if (inputs.size() == 1) {
    if (auto* in = dynamic_cast<FloatOperator*>(inputs[0])) value_ = in->getValue();
  }
}

void FloatOperator::load(Reader& reader) {
  // The pointer is held in a local so that its address can serve as a one-element target array.
  Operator* self = this;
  loadTagged(reader, animation_, &self, 1, linkIndex_, [&] { setValue(reader.f32()); });
}

void FloatOperator::resolveLinks(LinkTable& table) {
  // -1 means no tag-2 record was loaded, so there is nothing to wire.
  if (linkIndex_ == -1) return;
  // If the lookup yields null, the parameter stays unwired.
  if (auto* src = table.lookupAs<FloatOperator>(linkIndex_, "float parameter link")) wire(src, this);
}

// ---------------------------------------------------------------------------
// IntOperator

void IntOperator::update() {
  if (!beginUpdate()) return;
  if (inputs.size() == 1) {
    // The int follows the float input through roundToInt. A linked or animated int therefore
    // always comes from a FloatOperator.
    if (auto* in = dynamic_cast<FloatOperator*>(inputs[0])) value_ = roundToInt(in->getValue());
  }
}

void IntOperator::load(Reader& reader) {
  Operator* self = this;
  loadTagged(reader, animation_, &self, 1, linkIndex_, [&] { setValue(reader.i32()); });
}

void IntOperator::resolveLinks(LinkTable& table) {
  if (linkIndex_ == -1) return;
  if (auto* src = table.lookupAs<FloatOperator>(linkIndex_, "int parameter link")) wire(src, this);
}

// ---------------------------------------------------------------------------
// BasicOperator

void BasicOperator::initComponents(int count, bool floats) {
  floatComponents_ = floats;
  static constexpr ParamSpec kFloatComponents[] = {floatParam("x"), floatParam("y"), floatParam("z"), floatParam("w"),
                                                   kEndOfParams};
  static constexpr ParamSpec kIntComponents[] = {intParam("x"), intParam("y"), intParam("z"), intParam("w"),
                                                 kEndOfParams};
  const ParamSpec* table = floats ? kFloatComponents : kIntComponents;
  // The component tables hold four entries; take the first `count`.
  ParamSpec entries[5];
  // Only `count` entries are copied, and the terminator is placed right after them. For count 2:
  // entries[0]=x, entries[1]=y, entries[2]=kEndOfParams.
  for (int i = 0; i < count; ++i) entries[i] = table[i];
  entries[count] = kEndOfParams;
  initParams(entries);
}

void BasicOperator::load(Reader& reader) {
  Operator* targets[4];
  // Animation record k drives component k. For a colour, the four records drive R, G, B and A in
  // turn.
  for (int k = 0; k < paramCount(); ++k) targets[k] = param(k);
  loadTagged(reader, animation_, targets, paramCount(), linkIndex_, [&] { loadConstant(reader); });
}

void BasicOperator::resolveLinks(LinkTable& table) {
  if (linkIndex_ == -1) return;
  const int n = paramCount();
  // The component count picks the adapter class: 2 for Float2Adapter, 3 for Float3Adapter. Adapter
  // component k feeds parameter component k. Int components round what they receive in
  // IntOperator::update.
  if (n == 2) {
    if (auto* a = table.lookupAs<Float2Adapter>(linkIndex_, "2-component parameter link"))
      for (int k = 0; k < 2; ++k) wire(a->component(k), param(k));
  } else if (n == 3) {
    if (auto* a = table.lookupAs<Float3Adapter>(linkIndex_, "3-component parameter link"))
      for (int k = 0; k < 3; ++k) wire(a->component(k), param(k));
  } else {
    // No operator offers four component outputs, so a colour or 4-float
    // parameter cannot be linked: the file is rejected rather than guessed at.
    table.fail("a " + std::string(typeId() == TypeIds::ColorOperator ? "colour" : "4-float") +
               " parameter carries link " + std::to_string(linkIndex_) + ", but such parameters cannot be linked");
  }
}

// Component setters write through the components, so an owner attached to
// them is invalidated once per component, as with any parameter change.
namespace {
// These casts rely on initComponents having made components of the matching class: ints for
// ColorOperator and Vector*IntOperator, floats for the rest.
void setInt(Operator* p, int32_t v) { static_cast<IntOperator*>(p)->setValue(v); }
void setFloat(Operator* p, float v) { static_cast<FloatOperator*>(p)->setValue(v); }
int32_t getInt(Operator* p) { return static_cast<IntOperator*>(p)->getValue(); }
float getFloat(Operator* p) { return static_cast<FloatOperator*>(p)->getValue(); }
}  // namespace

// The constant is one packed u32, split by setColor.
void ColorOperator::loadConstant(Reader& reader) { setColor(reader.u32()); }

void ColorOperator::getColor(uint8_t out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = static_cast<uint8_t>(getInt(param(k)));
}

uint32_t ColorOperator::getPacked() {
  uint8_t c[4];
  getColor(c);
  // R is the lowest byte. For example, c = {0x11, 0x22, 0x33, 0x44} packs to 0x44332211.
  return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

void ColorOperator::setColor(uint32_t packed) {
  // Byte k goes into component k, the inverse of getPacked. Each setInt invalidates, so one
  // setColor invalidates four times.
  for (int k = 0; k < 4; ++k) setInt(param(k), int32_t((packed >> (8 * k)) & 255));
}

void Vector2FloatOperator::loadConstant(Reader& reader) {
  // The values are read into locals before the call, because C++ leaves the order of argument
  // evaluation unspecified. This keeps x read before y.
  float x = reader.f32();
  float y = reader.f32();
  set(x, y);
}
void Vector2FloatOperator::get(float out[2]) {
  for (int k = 0; k < 2; ++k) out[k] = getFloat(param(k));
}
void Vector2FloatOperator::set(float x, float y) {
  setFloat(param(0), x);
  setFloat(param(1), y);
}

void Vector2IntOperator::loadConstant(Reader& reader) {
  int32_t x = reader.i32();
  int32_t y = reader.i32();
  set(x, y);
}
void Vector2IntOperator::get(int32_t out[2]) {
  for (int k = 0; k < 2; ++k) out[k] = getInt(param(k));
}
void Vector2IntOperator::set(int32_t x, int32_t y) {
  setInt(param(0), x);
  setInt(param(1), y);
}

void Vector3FloatOperator::loadConstant(Reader& reader) {
  // Each field gets its own statement, so the x, y, z order is fixed.
  Vec3 v;
  v.x = reader.f32();
  v.y = reader.f32();
  v.z = reader.f32();
  set(v);
}
void Vector3FloatOperator::get(Vec3& out) {
  out.x = getFloat(param(0));
  out.y = getFloat(param(1));
  out.z = getFloat(param(2));
}
// This is a by-value convenience over get(Vec3&).
Vec3 Vector3FloatOperator::get() {
  Vec3 v;
  get(v);
  return v;
}
void Vector3FloatOperator::set(const Vec3& v) {
  setFloat(param(0), v.x);
  setFloat(param(1), v.y);
  setFloat(param(2), v.z);
}

void Vector3IntOperator::loadConstant(Reader& reader) {
  int32_t x = reader.i32();
  int32_t y = reader.i32();
  int32_t z = reader.i32();
  set(x, y, z);
}
void Vector3IntOperator::get(int32_t out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = getInt(param(k));
}
void Vector3IntOperator::set(int32_t x, int32_t y, int32_t z) {
  setInt(param(0), x);
  setInt(param(1), y);
  setInt(param(2), z);
}

void Vector4FloatOperator::loadConstant(Reader& reader) {
  float v[4];
  // The range loop reads the four floats in x, y, z, w order.
  for (float& c : v) c = reader.f32();
  set(v[0], v[1], v[2], v[3]);
}
void Vector4FloatOperator::get(float out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = getFloat(param(k));
}
void Vector4FloatOperator::set(float x, float y, float z, float w) {
  setFloat(param(0), x);
  setFloat(param(1), y);
  setFloat(param(2), z);
  setFloat(param(3), w);
}

// ---------------------------------------------------------------------------
// StringOperator

// Marks itself clean after copying the text, as the text classes' rules
// have it for this one class.
void StringOperator::update() {
  // A clean operator keeps its text.
  if (!isDirty()) return;
  if (inputs.size() == 1) {
    // getText on the input updates the input before its text is copied into text_.
    if (auto* in = dynamic_cast<StringOperator*>(inputs[0])) text_ = SimpleString(in->getText());
  }
  markClean();
}

void StringOperator::load(Reader& reader) {
  // No animation case exists here. Tag 1, like any unknown tag, consumes only the tag byte.
  switch (reader.u8()) {
    case kTagConstant: setText(reader.str()); break;
    case kTagLink: linkIndex_ = reader.i32(); break;
    default: break;
  }
}

void StringOperator::resolveLinks(LinkTable& table) {
  if (linkIndex_ == -1) return;
  // Only another StringOperator can be linked. If the lookup yields null, the constant text stays.
  if (auto* src = table.lookupAs<StringOperator>(linkIndex_, "string link")) wire(src, this);
}

}  // namespace pelmar
