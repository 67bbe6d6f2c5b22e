// The editor's commands: each builds its changes of the source tree through a
// ChangeList and commits them (compile, effect, undo step).
//
//   helpers (operators, parameters, key values)
//   values
//   keys and curves
//   operators and links
//   clips and tempo
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "show/editor_changes.h"
#include "show/editor_model.h"
#include "show/value_names.h"

namespace pelmar::show {

namespace {

// ---- helpers --------------------------------------------------------------------

std::string refText(const OpRef& op) {
  // Renders an operator path for messages and gesture names: {2, 0} gives "graph[2].inputs[0]",
  // and an empty path gives just "graph".
  std::string s = "graph";
  for (size_t i = 0; i < op.size(); ++i) s += (i ? ".inputs[" : "[") + std::to_string(op[i]) + "]";
  return s;
}

// A linear search over the object's ordered members. SIZE_MAX means the key is absent; callers
// either clamp it (beforeInputs) or add one to it, where it wraps to 0 and the new member goes
// first.
size_t memberIndex(const SourceValue& obj, std::string_view key) {
  for (size_t i = 0; i < obj.members.size(); ++i)
    if (obj.members[i].first == key) return i;
  return SIZE_MAX;
}

// Where a new member of an operator goes: before its inputs, so the
// parameters read above the operators they feed.
size_t beforeInputs(const SourceValue& op) { return std::min(memberIndex(op, "inputs"), op.members.size()); }

// How a parameter name resolves against an operator's class: either as the operator's own tagged
// record or as an entry of the class parameter table.
struct ParamInfo {
  int index = -1;  // -1: the own tagged value ("value" / "text")
  ParamKind kind = ParamKind::Float;
  // True when the value is written as a member of the operator object itself rather than inside
  // its "params" object.
  bool ownRecord = false;
};

// The own record is checked first, so "value" or "text" only name it for classes with that record.
// Otherwise the class table is scanned up to its entry with a null name, and the index returned is
// the entry's position there.
std::optional<ParamInfo> findParam(const ClassInfo& cls, const std::string& name) {
  if (name == "value" && cls.record == OwnRecord::TaggedFloat) return ParamInfo{-1, ParamKind::Float, true};
  if (name == "text" && cls.record == OwnRecord::String) return ParamInfo{-1, ParamKind::String, true};
  for (int i = 0; cls.params[i].name; ++i)
    if (name == cls.params[i].name) return ParamInfo{i, cls.params[i].kind, false};
  return std::nullopt;
}

// The parameter `param` of an operator: its source object, its node, its
// class entry and its value as the source writes it (null when it does not);
// `error` says why there is none.
struct ParamAt {
  const SourceValue* src = nullptr;
  const OpNode* node = nullptr;
  ParamInfo info;
  // Points into root_, so it is only good until the tree is next edited; the commands copy it
  // before changing anything.
  const SourceValue* written = nullptr;
  std::string error;
};

// src comes from the source tree and node from the compiled model, both for the same OpRef, so a
// gap in either one reports that there is no operator.
ParamAt paramAt(const SourceValue* src, const OpNode* node, const OpRef& op, const std::string& param) {
  ParamAt p;
  if (!src || !node) {
    p.error = "no operator at " + refText(op);
    return p;
  }
  const std::optional<ParamInfo> info = findParam(*node->cls, param);
  if (!info) {
    p.error = std::string(node->cls->name) + " has no parameter " + quoteString(param);
    return p;
  }
  p.src = src;
  p.node = node;
  p.info = *info;
  // Own-record values sit directly on the operator object and the rest under its "params" member,
  // which may be missing when no parameter is written yet.
  const SourceValue* params = info->ownRecord ? src : src->find("params");
  p.written = params ? params->find(param) : nullptr;
  return p;
}

// Integers round half away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
SourceValue numberValue(float v, bool integer) {
  return integer ? SourceValue::makeInt(std::lround(v)) : SourceValue::makeFloat(v);
}

// Each channel is rounded and clamped to a byte: {255, 128.4, -3, 300} gives "#FF8000FF".
std::string colourText(const float c[4]) {
  char buf[16];
  auto byte = [](float f) { return int(std::clamp(std::lround(f), 0L, 255L)); };
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
  return buf;
}

// Accepts only "#RRGGBB" or "#RRGGBBAA"; channels come back as floats from 0 to 255, not from 0 to
// 1.
bool parseColour(const std::string& s, float out[4]) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // A six-digit colour has no alpha pair, so it reads as opaque.
  out[3] = 255;
  // Reads one hex pair per step: three steps for 7 characters and four for 9.
  for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
    unsigned v = 0;
    if (std::sscanf(s.c_str() + 1 + 2 * k, "%2x", &v) != 1) return false;
    out[k] = float(v);
  }
  return true;
}

// Component `c` of a key's value as the source writes it: a number, an array
// of numbers, or a colour "#RRGGBBAA".
std::optional<float> componentOf(const SourceValue& v, int c) {
  // An index past the array's end, a colour channel above 3, or any component but 0 of a plain
  // number gives no value, which callers read as 0.
  if (v.isArray()) return size_t(c) < v.items.size() ? floatFromValue(v.items[size_t(c)]) : std::nullopt;
  if (v.isString() && !v.text.empty() && v.text[0] == '#') {
    float rgba[4];
    return parseColour(v.text, rgba) && c < 4 ? std::optional<float>(rgba[c]) : std::nullopt;
  }
  return c == 0 ? floatFromValue(v) : std::nullopt;
}

// Writes one component in place and keeps the value's written form: an array item, a colour
// channel, or the whole value when it is a plain number.
void setComponent(SourceValue& v, int c, float x, bool integer) {
  if (v.isArray() && size_t(c) < v.items.size()) {
    // An item already written as an integer stays one even when the caller asks for a float, so
    // integer vectors keep their form when keys move.
    const bool wasInt = v.items[size_t(c)].type == SourceValue::Type::Int;
    v.items[size_t(c)] = numberValue(x, integer || wasInt);
  } else if (v.isString() && !v.text.empty() && v.text[0] == '#') {
    float rgba[4];
    if (parseColour(v.text, rgba) && c < 4) {
      rgba[c] = x;
      v = SourceValue::makeString(colourText(rgba));
    }
  } else {
    v = numberValue(x, integer);
  }
}

// A key is written either as an array [time, value, ...] or as an object with "time" and "value"
// members; both accessors return null when that part is missing.
SourceValue* keyTime(SourceValue& key) {
  if (key.isArray()) return key.items.empty() ? nullptr : &key.items[0];
  for (auto& m : key.members)
    if (m.first == "time") return &m.second;
  return nullptr;
}
SourceValue* keyValue(SourceValue& key) {
  if (key.isArray()) return key.items.size() < 2 ? nullptr : &key.items[1];
  for (auto& m : key.members)
    if (m.first == "value") return &m.second;
  return nullptr;
}
// A key without a readable time counts as time 0 for ordering and clamping.
float timeOf(SourceValue& key) {
  SourceValue* t = keyTime(key);
  return t ? floatFromValue(*t).value_or(0) : 0;
}

// The constant of a model value as a source value of its kind.
SourceValue constantSource(const Value& v, ParamKind kind) {
  // Integer kinds read the model's ints and the rest read its floats. A colour's four ints become
  // one "#RRGGBBAA" string, and any other multi-component kind becomes an array of kindComponents
  // entries.
  const int n = kindComponents(kind);
  switch (kind) {
    case ParamKind::Int: return SourceValue::makeInt(v.ints[0]);
    case ParamKind::Float: return SourceValue::makeFloat(v.floats[0]);
    case ParamKind::String: return SourceValue::makeString(v.text);
    case ParamKind::Color: {
      const float c[4] = {float(v.ints[0]), float(v.ints[1]), float(v.ints[2]), float(v.ints[3])};
      return SourceValue::makeString(colourText(c));
    }
    case ParamKind::Vector2Int:
    case ParamKind::Vector3Int: {
      SourceValue a = SourceValue::makeArray();
      for (int k = 0; k < n; ++k) a.push(SourceValue::makeInt(v.ints[k]));
      return a;
    }
    default: {
      SourceValue a = SourceValue::makeArray();
      for (int k = 0; k < n; ++k) a.push(SourceValue::makeFloat(v.floats[k]));
      return a;
    }
  }
}

// Color counts here because its channels are stored as ints in the model; addKey still treats
// colour keys as non-integer, since they are written as a string.
bool intKind(ParamKind k) {
  return k == ParamKind::Int || k == ParamKind::Vector2Int || k == ParamKind::Vector3Int || k == ParamKind::Color;
}

// The keys and options of one component's curve inside an animation value.
struct CurveAt {
  SourceValue* object = nullptr;  // holds "keys", "before", "after"
  SourceValue* keys = nullptr;
  int component = 0;  // within each key's value (0 for per-component curves)
  // True when a single keys list carries every component, with each key's value holding all of
  // them.
  bool shared = false;
};

// With a "components" array, each component has its own curve object and the component index
// inside it is 0. Otherwise the animation object is the curve, and the component selects within
// each key's value. A missing component entry or a non-array "keys" leaves keys null, which
// callers report as not animated.
CurveAt curveAt(SourceValue& anim, int component, ParamKind kind) {
  CurveAt at;
  if (!anim.isObject()) return at;
  // find is const, so the cast gives write access into anim, which the caller owns as a copy.
  if (SourceValue* comps = const_cast<SourceValue*>(anim.find("components"))) {
    if (!comps->isArray() || size_t(component) >= comps->items.size()) return at;
    at.object = &comps->items[size_t(component)];
  } else {
    at.object = &anim;
    at.shared = kindComponents(kind) > 1;
    at.component = component;
  }
  at.keys = const_cast<SourceValue*>(at.object->find("keys"));
  if (at.keys && !at.keys->isArray()) at.keys = nullptr;
  return at;
}

}  // namespace

// ---- values ---------------------------------------------------------------------

CommandResult EditorDocument::setValue(const OpRef& op, const std::string& param, SourceValue value, bool merge) {
  // The gesture names the operator and the parameter, so repeated merged edits of one value
  // collapse into a single undo step, while an edit of another value starts a new one.
  return writeValue(op, param, std::move(value), "value " + refText(op) + " " + param, merge);
}

// Every value command ends here. The whole value is replaced in one member change, so undo
// restores the previous value exactly.
CommandResult EditorDocument::writeValue(const OpRef& op, const std::string& param, SourceValue value,
                                         const std::string& gesture, bool merge) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  ChangeList e(root_);
  const SourcePath opPath = operatorPath(op);
  if (found.info.ownRecord) {
    // A new own-record member goes before "inputs"; an existing one is replaced where it stands.
    e.member(opPath, param, std::move(value), beforeInputs(*found.src));
  } else {
    // The "params" object is created first in the same ChangeList, so the next member call can
    // write into it and one undo removes both.
    if (!found.src->find("params")) {
      size_t at = beforeInputs(*found.src);
      e.member(opPath, "params", SourceValue::makeObject(), at);
    }
    e.member(pathPlus(opPath, "params"), param, std::move(value));
  }
  return commit(e.take(), gesture, merge);
}

// Removes the written value. When nothing is written under "params", no change is recorded.
CommandResult EditorDocument::resetValue(const OpRef& op, const std::string& param) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  ChangeList e(root_);
  const SourcePath opPath = operatorPath(op);
  if (found.info.ownRecord)
    e.member(opPath, param, std::nullopt);
  else if (found.src->find("params"))
    e.member(pathPlus(opPath, "params"), param, std::nullopt);
  return commit(e.take());
}

// ---- keys and curves ------------------------------------------------------------

CommandResult EditorDocument::addKey(const OpRef& op, const std::string& param, int component, float time,
                                     float value) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  // The compiled node, not the source, decides whether the parameter is constant, animated or
  // linked, since an unwritten parameter still has a value in the model.
  const Value& current = found.info.index < 0 ? found.node->value : found.node->params[size_t(found.info.index)];
  const int n = kindComponents(found.info.kind);
  if (found.info.kind == ParamKind::String) return {false, "a text cannot be animated", {}};
  if (component < 0 || component >= n) return {false, "no component " + std::to_string(component), {}};
  // Integer kinds round the component when a key is built from a constant; Color is left out
  // because its channels live in a string.
  const bool integer = intKind(found.info.kind) && found.info.kind != ParamKind::Color;

  // Example: a Vector3 constant (1, 2, 3) with component 1 set to 5 at time 2 becomes {"keys":
  // [[2, [1, 5, 3]]]}, while a single-component parameter gets just [2, 5].
  if (current.tag == uint8_t(Tag::Constant)) {
    // A constant becomes an animation with one key: the constant, with the
    // component given.
    SourceValue keyValueSrc = n == 1 ? SourceValue::makeFloat(value) : constantSource(current, found.info.kind);
    if (n > 1) setComponent(keyValueSrc, component, value, integer);
    SourceValue key = SourceValue::makeArray();
    key.push(SourceValue::makeFloat(time));
    key.push(std::move(keyValueSrc));
    SourceValue anim = SourceValue::makeObject();
    anim.add("keys", SourceValue::makeArray()).push(std::move(key));
    return setValue(op, param, std::move(anim));
  }
  if (current.tag != uint8_t(Tag::Animation)) return {false, "a linked parameter has no keys", {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the animation is not in the source", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys) return {false, "the animation has no keys", {}};
  std::vector<SourceValue>& keys = at.keys->items;
  // Finds the first key that is not earlier than time, which keeps the list sorted by time.
  size_t pos = 0;
  while (pos < keys.size() && timeOf(keys[pos]) < time) ++pos;
  // A key at exactly the same time is edited rather than duplicated.
  if (pos < keys.size() && timeOf(keys[pos]) == time) {
    if (SourceValue* v = keyValue(keys[pos])) setComponent(*v, at.component, value, false);
  } else {
    // The new key copies its neighbour's form (and so its interpolation).
    SourceValue key = keys.empty() ? SourceValue::makeArray() : keys[pos > 0 ? pos - 1 : 0];
    // Example: with keys at 0 and 4, a new key at 2 gives pos 1 and copies the key at 0, including
    // any interpolation item. A key before all others copies key 0.
    if (keys.empty()) {
      key.push(SourceValue::makeFloat(time));
      key.push(SourceValue::makeFloat(value));
    } else {
      *keyTime(key) = SourceValue::makeFloat(time);
      if (SourceValue* v = keyValue(key)) setComponent(*v, at.component, value, false);
    }
    keys.insert(keys.begin() + std::ptrdiff_t(pos), std::move(key));
  }
  return setValue(op, param, std::move(anim));
}

// The edited animation is a copy of the source value and is written back whole through writeValue.
CommandResult EditorDocument::moveKey(const OpRef& op, const std::string& param, int component, size_t key, float time,
                                      float value, bool merge) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the parameter is not animated", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys || key >= at.keys->items.size()) return {false, "no key " + std::to_string(key), {}};
  std::vector<SourceValue>& keys = at.keys->items;
  // A key stays between its neighbours, so the keys stay in time order.
  if (key > 0) time = std::max(time, timeOf(keys[key - 1]));
  // Example: with keys at 1, 3 and 5, moving key 1 to time 6 clamps it to 5. Equal times with a
  // neighbour are allowed.
  if (key + 1 < keys.size()) time = std::min(time, timeOf(keys[key + 1]));
  SourceValue* t = keyTime(keys[key]);
  SourceValue* v = keyValue(keys[key]);
  if (!t || !v) return {false, "the key has no time or value", {}};
  *t = SourceValue::makeFloat(time);
  setComponent(*v, at.component, value, false);
  // The key index is part of the gesture, so a drag of one key merges into one undo step, and
  // dragging another key starts a new one.
  const std::string gesture =
      "key " + refText(op) + " " + param + " " + std::to_string(component) + " " + std::to_string(key);
  return writeValue(op, param, std::move(anim), gesture, merge);
}

CommandResult EditorDocument::moveKeys(const OpRef& op, const std::string& param, int component,
                                       const std::vector<size_t>& keys, float dt, float dv, bool merge) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the parameter is not animated", {}};
  if (keys.empty()) return {false, "no keys selected", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys) return {false, "the parameter is not animated", {}};
  std::vector<SourceValue>& all = at.keys->items;
  // A duplicate index in the selection just marks the same key twice.
  std::vector<bool> chosen(all.size(), false);
  for (size_t k : keys) {
    if (k >= all.size()) return {false, "no key " + std::to_string(k), {}};
    chosen[k] = true;
  }
  // The group moves as far as its nearest unselected neighbours allow.
  for (size_t k = 0; k < all.size(); ++k) {
    if (!chosen[k]) continue;
    // Example: keys at 0, 2, 4 and 6, with 1 and 2 chosen and dt 3. Key 2 may reach 6, so dt
    // becomes 2; key 1 may go back to 0, which allows down to -2, so dt stays 2. Only the time
    // shift is limited, not dv.
    if (k > 0 && !chosen[k - 1]) dt = std::max(dt, timeOf(all[k - 1]) - timeOf(all[k]));
    if (k + 1 < all.size() && !chosen[k + 1]) dt = std::min(dt, timeOf(all[k + 1]) - timeOf(all[k]));
  }
  std::string gesture = "keys " + refText(op) + " " + param + " " + std::to_string(component);
  for (size_t k = 0; k < all.size(); ++k) {
    if (!chosen[k]) continue;
    SourceValue* t = keyTime(all[k]);
    SourceValue* v = keyValue(all[k]);
    if (!t || !v) return {false, "the key has no time or value", {}};
    const float time = timeOf(all[k]) + dt;
    // dv is added to the component's current value; a component that cannot be read starts from 0.
    const float value = componentOf(*v, at.component).value_or(0) + dv;
    *t = SourceValue::makeFloat(time);
    setComponent(*v, at.component, value, false);
    // The gesture lists the selected indices, so only a drag of the same selection merges.
    gesture += " " + std::to_string(k);
  }
  return writeValue(op, param, std::move(anim), gesture, merge);
}

// The times of the selected keys after the first chosen one scale away from it by factor; keys
// that are not selected stay where they are.
CommandResult EditorDocument::stretchKeys(const OpRef& op, const std::string& param, int component,
                                          const std::vector<size_t>& keys, float factor, bool merge) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  // The negated comparison also rejects NaN.
  if (!(factor > 0) || !std::isfinite(factor)) return {false, "keys stretch by a factor above 0", {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the parameter is not animated", {}};
  if (keys.empty()) return {false, "no keys selected", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys) return {false, "the parameter is not animated", {}};
  std::vector<SourceValue>& all = at.keys->items;
  std::vector<bool> chosen(all.size(), false);
  for (size_t k : keys) {
    if (k >= all.size()) return {false, "no key " + std::to_string(k), {}};
    chosen[k] = true;
  }
  // Times are read once into doubles, so keys rewritten in the loop below do not change the
  // distances used for later ones.
  std::vector<double> times(all.size());
  for (size_t k = 0; k < all.size(); ++k) times[k] = timeOf(all[k]);
  const size_t first = size_t(std::find(chosen.begin(), chosen.end(), true) - chosen.begin());
  // The earliest selected key is the anchor and never moves.
  const double anchor = times[first];
  // Each neighbouring pair with a stretched key keeps its order: a stretched
  // key after the anchor moves toward the next unselected key (growing) or
  // back toward the previous one (shrinking), and stops there.
  double f = factor;
  // Example: times 0, 1, 2 and 4, with keys 0 to 2 chosen and factor 3. The anchor is 0. Key 2 (d
  // = 2) is followed by unselected key 3 at 4, so f becomes 4 / 2 = 2. Key 1 then moves to 2 and
  // key 2 to 4.
  for (size_t k = first + 1; k < all.size(); ++k) {
    if (!chosen[k]) continue;
    const double d = times[k] - anchor;
    // Keys at the anchor's time (d = 0) cannot move by scaling and set no limit.
    if (d <= 0) continue;
    if (k + 1 < all.size() && !chosen[k + 1]) f = std::min(f, (times[k + 1] - anchor) / d);
    // When shrinking, f may not go below the ratio that puts the key on its unselected
    // predecessor.
    if (!chosen[k - 1]) f = std::max(f, (times[k - 1] - anchor) / d);
  }
  std::string gesture = "stretch " + refText(op) + " " + param + " " + std::to_string(component);
  for (size_t k = first; k < all.size(); ++k) {
    if (!chosen[k]) continue;
    gesture += " " + std::to_string(k);
    // The anchor still goes into the gesture, so the same selection merges across drags.
    if (k == first) continue;
    SourceValue* t = keyTime(all[k]);
    if (!t) return {false, "the key has no time", {}};
    *t = SourceValue::makeFloat(float(anchor + (times[k] - anchor) * f));
  }
  return writeValue(op, param, std::move(anim), gesture, merge);
}

CommandResult EditorDocument::deleteKey(const OpRef& op, const std::string& param, int component, size_t key) {
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the parameter is not animated", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys || key >= at.keys->items.size()) return {false, "no key " + std::to_string(key), {}};
  // This applies only when the animation itself holds the keys. A per-component curve that loses
  // its last key is left with an empty keys list.
  if (at.keys->items.size() == 1 && at.object == &anim) {
    // The last key of the animation: the parameter keeps its value as a constant.
    SourceValue* v = keyValue(at.keys->items[0]);
    if (!v) return {false, "the key has no value", {}};
    SourceValue constant = *v;
    // Integer kinds have their components rounded, so a key value written as floats becomes an
    // integer constant; colour strings and float kinds are kept as written.
    if (found.info.kind == ParamKind::Int || found.info.kind == ParamKind::Vector2Int ||
        found.info.kind == ParamKind::Vector3Int) {
      const int n = kindComponents(found.info.kind);
      for (int k = 0; k < n; ++k) setComponent(constant, k, componentOf(*v, k).value_or(0), true);
    }
    return setValue(op, param, std::move(constant));
  }
  at.keys->items.erase(at.keys->items.begin() + std::ptrdiff_t(key));
  return setValue(op, param, std::move(anim));
}

// Sets the named behaviour before the first key or after the last, depending on after. A
// per-component curve gets it on its own object.
CommandResult EditorDocument::setCurveBehaviour(const OpRef& op, const std::string& param, int component, bool after,
                                                const std::string& name) {
  // The name is checked against the known list before anything else, so an unknown name changes
  // nothing.
  if (std::find_if(std::begin(kMapperNames), std::end(kMapperNames), [&](const char* m) { return name == m; }) ==
      std::end(kMapperNames))
    return {false, "no behaviour " + quoteString(name), {}};
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the parameter is not animated", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys) return {false, "the parameter is not animated", {}};
  const char* key = after ? "after" : "before";
  // An existing member is replaced in place, so the member order stays.
  if (SourceValue* m = const_cast<SourceValue*>(at.object->find(key)))
    *m = SourceValue::makeString(name);
  else
    at.object->add(key, SourceValue::makeString(name));
  return setValue(op, param, std::move(anim));
}

// The interpolation is stored on the key itself: as the third item of an array key, or as an
// "interpolation" member of an object key.
CommandResult EditorDocument::setKeyInterpolation(const OpRef& op, const std::string& param, int component, size_t key,
                                                  const std::string& name) {
  if (std::find_if(std::begin(kInterpolationNames), std::end(kInterpolationNames),
                   [&](const char* m) { return name == m; }) == std::end(kInterpolationNames))
    return {false, "no interpolation " + quoteString(name), {}};
  const ParamAt found = paramAt(operatorSource(op), operatorNode(op), op, param);
  if (!found.error.empty()) return {false, found.error, {}};
  const SourceValue* old = found.written;
  if (!old) return {false, "the parameter is not animated", {}};
  SourceValue anim = *old;
  CurveAt at = curveAt(anim, component, found.info.kind);
  if (!at.keys || key >= at.keys->items.size()) return {false, "no key " + std::to_string(key), {}};
  SourceValue& k = at.keys->items[key];
  if (k.isArray()) {
    // A key array of three items already names an interpolation and is overwritten; otherwise the
    // name is appended.
    if (k.items.size() == 3)
      k.items[2] = SourceValue::makeString(name);
    else
      k.push(SourceValue::makeString(name));
  } else if (SourceValue* m = const_cast<SourceValue*>(k.find("interpolation"))) {
    *m = SourceValue::makeString(name);
  } else {
    k.add("interpolation", SourceValue::makeString(name));
  }
  return setValue(op, param, std::move(anim));
}

// ---- operators and links --------------------------------------------------------

CommandResult EditorDocument::addOperator(const OpRef& parent, size_t index, const std::string& cls, OpRef* made) {
  // The class must be known, and its name from the class table, not the given string, is written
  // as "type".
  const ClassInfo* info = classInfo(cls);
  if (!info) return {false, "no class " + quoteString(cls), {}};
  ChangeList e(root_);
  SourcePath list;
  // An empty parent means the top level, the root's "graph" list, which must already exist.
  if (parent.empty()) {
    if (!root_.find("graph")) return {false, "the source has no graph", {}};
    list = {{"graph", 0}};
  } else {
    const SourceValue* p = operatorSource(parent);
    if (!p) return {false, "no operator at " + refText(parent), {}};
    list = pathPlus(operatorPath(parent), "inputs");
    // A parent without inputs gets an empty list first, in the same change list, so one undo
    // removes both.
    if (!p->find("inputs")) e.member(operatorPath(parent), "inputs", SourceValue::makeArray());
  }
  const SourceValue* arr = nodeAt(root_, list);
  if (!arr || !arr->isArray()) {
    // revert drops what the ChangeList already did, such as the "inputs" just added.
    e.revert();
    return {false, "inputs of " + refText(parent) + " are not a list", {}};
  }
  // An index past the end appends.
  index = std::min(index, arr->items.size());
  SourceValue op = SourceValue::makeObject();
  op.add("type", SourceValue::makeString(info->name));
  op.add("id", SourceValue::makeString(freshId(info->name)));
  e.insert(list, index, std::move(op));
  CommandResult r = commit(e.take());
  // made receives the new operator's reference: the parent path followed by the clamped index.
  if (r.ok && made) {
    *made = parent;
    made->push_back(index);
  }
  return r;
}

CommandResult EditorDocument::deleteOperator(const OpRef& op) {
  if (!operatorSource(op)) return {false, "no operator at " + refText(op), {}};
  ChangeList e(root_);
  SourcePath list = operatorPath(op);
  list.pop_back();
  e.erase(list, op.back());
  CommandResult r = commit(e.take());
  if (!r.ok) r.error = "cannot delete " + refText(op) + ":\n" + r.error;
  // The selection is cleared when it is the deleted operator or any operator below it, which a
  // prefix comparison of the paths finds.
  if (r.ok && selection_ && selection_->size() >= op.size() && std::equal(op.begin(), op.end(), selection_->begin()))
    selection_.reset();
  return r;
}

CommandResult EditorDocument::moveOperator(const OpRef& op, const OpRef& parent, size_t index) {
  const SourceValue* src = operatorSource(op);
  if (!src) return {false, "no operator at " + refText(op), {}};
  // Refuses to move an operator under itself or under any of its own inputs, since parent would
  // then start with op.
  if (parent.size() >= op.size() && std::equal(op.begin(), op.end(), parent.begin()))
    return {false, "an operator cannot become an input of itself", {}};
  if (!parent.empty() && !operatorSource(parent)) return {false, "no operator at " + refText(parent), {}};
  // A copy is taken before the erase, which removes the source object from the tree.
  const SourceValue moved = *src;
  const OpRef from(op.begin(), op.end() - 1);
  const size_t i = op.back();
  // Positions behind the removed operator move up by one.
  OpRef to = parent;
  // Example: when moving [0, 2] into parent [0, 3], removing index 2 of list [0] shifts the parent
  // to [0, 2].
  if (to.size() > from.size() && std::equal(from.begin(), from.end(), to.begin()) && to[from.size()] > i)
    --to[from.size()];
  // Within the same list, a target index after the old place also shifts down: moving index 1 to
  // index 4 of the same list inserts at 3.
  if (to == from && index > i) --index;
  ChangeList e(root_);
  SourcePath fromList = operatorPath(op);
  fromList.pop_back();
  // The erase comes first, so the paths computed after it are valid for the shortened tree.
  e.erase(fromList, i);
  SourcePath toList{{"graph", 0}};
  if (!to.empty()) {
    if (!operatorSource(to)) {
      e.revert();
      return {false, "no operator at " + refText(parent), {}};
    }
    if (!operatorSource(to)->find("inputs")) e.member(operatorPath(to), "inputs", SourceValue::makeArray());
    toList = pathPlus(operatorPath(to), "inputs");
  }
  const SourceValue* arr = nodeAt(root_, toList);
  if (!arr || !arr->isArray()) {
    e.revert();
    return {false, "inputs of " + refText(parent) + " are not a list", {}};
  }
  // The index is clamped, so a position past the end appends.
  e.insert(toList, std::min(index, arr->items.size()), moved);
  CommandResult r = commit(e.take());
  if (r.ok) {
    selection_ = to;
    // The moved operator becomes the selection at its new place.
    selection_->push_back(std::min(index, arr->items.size() - 1));
  }
  return r;
}

// Links name operators by id, so each end gets an id first when it has none.
CommandResult EditorDocument::linkInput(const OpRef& target, const OpRef& source, int position) {
  if (!operatorSource(target) || !operatorSource(source)) return {false, "no such operator", {}};
  ChangeList e(root_);
  std::string ids[2];
  const OpRef* refs[2] = {&target, &source};
  for (int k = 0; k < 2; ++k) {
    const SourceValue* src = operatorSource(*refs[k]);
    if (const SourceValue* id = src->find("id"); id && id->isString()) {
      ids[k] = id->text;
      continue;
    }
    const SourceValue* type = src->find("type");
    ids[k] = freshId(type && type->isString() ? type->text : "operator");
    // A missing id is written right after "type"; without a "type" member the index wraps to 0 and
    // the id goes first.
    e.member(operatorPath(*refs[k]), "id", SourceValue::makeString(ids[k]), memberIndex(*src, "type") + 1);
  }
  // A new "links" list goes right after "graph" in the root.
  if (!root_.find("links")) e.member({}, "links", SourceValue::makeArray(), memberIndex(root_, "graph") + 1);
  const SourceValue* links = root_.find("links");
  if (!links || !links->isArray()) {
    e.revert();
    return {false, "\"links\" is not a list", {}};
  }
  SourceValue link = SourceValue::makeObject();
  link.add("target", SourceValue::makeString(ids[0]));
  link.add("source", SourceValue::makeString(ids[1]));
  if (position >= 0) link.add("position", SourceValue::makeInt(position));
  // New links are appended, so the indices that unlink takes keep their meaning for existing
  // links.
  e.insert({{"links", 0}}, links->items.size(), std::move(link));
  return commit(e.take());
}

CommandResult EditorDocument::unlink(size_t linkIndex) {
  const SourceValue* links = root_.find("links");
  if (!links || !links->isArray() || linkIndex >= links->items.size())
    return {false, "no link " + std::to_string(linkIndex), {}};
  ChangeList e(root_);
  e.erase({{"links", 0}}, linkIndex);
  return commit(e.take());
}

// ---- clips and tempo ------------------------------------------------------------

namespace {
// A track is written either as a bare array of clips or as an object holding a "clips" array. The
// path follows whichever form the track uses, and the clip itself must be an object.
std::optional<SourcePath> clipPath(const SourceValue& root, size_t track, size_t clip) {
  const SourceValue* tl = root.find("timeline");
  if (!tl || !tl->isArray() || track >= tl->items.size()) return std::nullopt;
  const SourceValue& t = tl->items[track];
  // An empty key marks an index step.
  SourcePath p{{"timeline", 0}, {"", track}};
  const SourceValue* clips = &t;
  if (t.isObject()) {
    clips = t.find("clips");
    p.push_back({"clips", 0});
  }
  if (!clips || !clips->isArray() || clip >= clips->items.size() || !clips->items[clip].isObject()) return std::nullopt;
  p.push_back({"", clip});
  return p;
}
}  // namespace

// The clip's length comes from the compiled model and is kept: a clip from 2 to 5 moved to start
// 10 ends at 13.
CommandResult EditorDocument::moveClip(size_t track, size_t clip, float start, bool merge) {
  if (track >= model_->timeline.size() || clip >= model_->timeline[track].clips.size())
    return {false, "no clip " + std::to_string(clip) + " on track " + std::to_string(track), {}};
  const Clip& c = model_->timeline[track].clips[clip];
  return resizeClip(track, clip, start, start + (c.end - c.start), merge);
}

CommandResult EditorDocument::resizeClip(size_t track, size_t clip, float start, float end, bool merge) {
  auto path = clipPath(root_, track, clip);
  if (!path) return {false, "no clip " + std::to_string(clip) + " on track " + std::to_string(track), {}};
  // Also rejects NaN bounds.
  if (!(end > start)) return {false, "a clip ends after it starts", {}};
  ChangeList e(root_);
  const SourceValue& obj = *nodeAt(root_, *path);
  // start goes after "operator" and end after "start", so new members read in that order.
  e.member(*path, "start", SourceValue::makeFloat(start), memberIndex(obj, "operator") + 1);
  e.member(*path, "end", SourceValue::makeFloat(end), memberIndex(obj, "start") + 1);
  // The gesture names the clip, so a drag of one clip is one undo step.
  return commit(e.take(), "clip " + std::to_string(track) + " " + std::to_string(clip), merge);
}

CommandResult EditorDocument::setTempo(Tempo tempo) {
  if (!(tempo.bpm > 0) || !std::isfinite(tempo.bpm) || !std::isfinite(tempo.offset))
    return {false, "the tempo is a positive number of beats per minute", {}};
  ChangeList e(root_);
  const SourceValue* ed = root_.find("editor");
  // An "editor" member that is not an object is replaced by a new one holding both values.
  if (ed && ed->isObject()) {
    e.member({{"editor", 0}}, "bpm", SourceValue::makeFloat(float(tempo.bpm)));
    e.member({{"editor", 0}}, "offset", SourceValue::makeFloat(float(tempo.offset)));
  } else {
    SourceValue v = SourceValue::makeObject();
    v.add("bpm", SourceValue::makeFloat(float(tempo.bpm)));
    v.add("offset", SourceValue::makeFloat(float(tempo.offset)));
    e.member({}, "editor", std::move(v));
  }
  return commit(e.take());
}

}  // namespace pelmar::show
