// Parameter values of the show source: constants of every kind, animation
// curves (shared keys or one curve per component), links and bare tags.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "show/compile_state.h"
#include "show/suggest.h"
#include "show/value_names.h"

namespace pelmar::show {

// A short rendering of a source value for error messages. A float keeps its source text as
// written. A string over 40 characters is cut to 37 characters plus "...", so the quoted body
// stays at 40.
std::string brief(const SourceValue& v) {
  switch (v.type) {
    case SourceValue::Type::Null: return "null";
    case SourceValue::Type::Bool: return v.boolean ? "true" : "false";
    case SourceValue::Type::Int: return std::to_string(v.integer);
    case SourceValue::Type::Float: return v.text;
    case SourceValue::Type::String:
      return v.text.size() > 40 ? quoteString(v.text.substr(0, 37) + "...") : quoteString(v.text);
    case SourceValue::Type::Array: return "an array of " + std::to_string(v.items.size());
    case SourceValue::Type::Object: return "an object";
  }
  return "?";
}

// Both ints and floats take the default, so the value reads the same whichever component array a
// kind uses. The int conversion truncates, so 2.7 gives 2. A null text gives an empty string.
Value defaultValue(const ParamSpec& paramEntry) {
  Value v;
  v.tag = uint8_t(Tag::Constant);
  for (int k = 0; k < 4; ++k) {
    v.ints[k] = int32_t(paramEntry.def[k]);
    v.floats[k] = paramEntry.def[k];
  }
  if (paramEntry.kind == ParamKind::String) v.text = paramEntry.text ? paramEntry.text : "";
  return v;
}

namespace {

// Error context for one parameter. fail always returns false, so callers can write `return
// c.fail(...)` or `readInt(...) || c.fail(...)`. An `at` of 0 falls back to the line of the value
// passed to readValue.
struct Ctx {
  CompileState& st;
  const OpNode& owner;
  const std::string& what;
  int line;
  bool fail(const std::string& msg, int at = 0) {
    st.error(at ? at : line, describeOperator(owner), what + ": " + msg);
    return false;
  }
};

bool readInt(const SourceValue& v, int32_t& out) {
  // Only source integers are accepted: a float such as 3.0 fails, and so does any value outside
  // the int32 range.
  if (v.type != SourceValue::Type::Int || v.integer < INT32_MIN || v.integer > INT32_MAX) return false;
  out = int32_t(v.integer);
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parseHex(const std::string& s, std::string& out) {
  // An odd length cannot form whole bytes. For example, "0aff" gives two bytes, 10 and 255.
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
  }
  return true;
}

// "#RRGGBBAA", "#RRGGBB" (opaque) or [r, g, b(, a)] as four numbers.
bool readColor(const SourceValue& v, float out[4], bool integral) {
  if (v.isString()) {
    const std::string& s = v.text;
    // With 9 characters the loop reads four pairs; with 7 it reads three, and alpha keeps the 255
    // set just before.
    if ((s.size() != 9 && s.size() != 7) || s[0] != '#') return false;
    out[3] = 255;
    for (size_t k = 0; k * 2 + 1 < s.size(); ++k) {
      const int hi = hexDigit(s[1 + 2 * k]), lo = hexDigit(s[2 + 2 * k]);
      if (hi < 0 || lo < 0) return false;
      out[k] = float(hi * 16 + lo);
    }
    return true;
  }
  if (!v.isArray() || (v.items.size() != 3 && v.items.size() != 4)) return false;
  out[3] = 255;
  for (size_t k = 0; k < v.items.size(); ++k) {
    // Constants need whole numbers from 0 to 255. Key values (integral false) take any number.
    if (integral) {
      int32_t i;
      if (!readInt(v.items[k], i) || i < 0 || i > 255) return false;
      out[k] = float(i);
    } else {
      auto f = floatFromValue(v.items[k]);
      if (!f) return false;
      out[k] = *f;
    }
  }
  return true;
}

const char* expectation(ParamKind kind) {
  switch (kind) {
    case ParamKind::Int: return "an integer";
    case ParamKind::Float: return "a number";
    case ParamKind::Color: return "a colour \"#RRGGBBAA\" or [r, g, b, a] of 0..255";
    case ParamKind::Vector2Int: return "[x, y] of integers";
    case ParamKind::Vector3Int: return "[x, y, z] of integers";
    case ParamKind::Vector2Float: return "[x, y] of numbers";
    case ParamKind::Vector3Float: return "[x, y, z] of numbers";
    case ParamKind::Vector4Float: return "[x, y, z, w] of numbers";
    case ParamKind::String: return "a string";
  }
  return "?";
}

bool isIntKind(ParamKind k) { return k == ParamKind::Int || k == ParamKind::Vector2Int || k == ParamKind::Vector3Int; }

// "linear, nearest, ..." (flag sets: "color|depth, ...").
std::string choiceList(const ValueNames& names) {
  std::string s;
  for (int i = 0; i < names.count; ++i) s += (i ? ", " : "") + std::string(names.values[i].name);
  return s;
}

// An int given by name among the parameter's choices.
bool readNamedInt(Ctx& c, const SourceValue& v, const ValueNames& names, int32_t& out) {
  // The whole text is tried first; for flag sets it is presumably a '|'-joined combination.
  if (valueFromName(names, v.text, out)) return true;
  std::vector<std::string_view> candidates;
  for (int i = 0; i < names.count; ++i) candidates.push_back(names.values[i].name);
  std::string hint = names.flags ? "" : didYouMean(v.text, candidates);
  if (names.flags) {
    // The first part that is not a name gets the suggestion.
    std::string_view text = v.text;
    size_t start = 0;
    // Each '|'-separated part is checked in turn. For "color|deph", "color" resolves and "deph"
    // gets the suggestion. The `<=` also visits the empty part after a trailing bar.
    while (start <= text.size()) {
      const size_t bar = std::min(text.find('|', start), text.size());
      const std::string_view part = text.substr(start, bar - start);
      int32_t ignored;
      if (!valueFromName(names, part, ignored)) {
        hint = didYouMean(part, candidates);
        break;
      }
      start = bar + 1;
    }
  }
  // The message offers numbers as well, because a non-string value never reaches this function:
  // readConstant sends it to readInt instead.
  return c.fail(std::string("unknown name ") + quoteString(v.text) + "; the choices are " + choiceList(names) +
                    (names.flags ? " (combined with |)" : "") + ", or a number" + hint,
                v.line);
}

bool readConstant(Ctx& c, const SourceValue& v, ParamKind kind, Value& out, const ValueNames* names) {
  // The tag is set before any check, so a failed read still leaves out tagged as a constant.
  out.tag = uint8_t(Tag::Constant);
  const int n = kindComponents(kind);
  std::string bad = std::string("expected ") + expectation(kind) + ", got " + brief(v);
  // With named choices, the error lists those names instead of the kind's general description.
  if (names) bad = std::string("expected an integer or one of ") + choiceList(*names) + ", got " + brief(v);
  switch (kind) {
    case ParamKind::Int:
      if (names && v.isString()) return readNamedInt(c, v, *names, out.ints[0]);
      return readInt(v, out.ints[0]) || c.fail(bad, v.line);
    case ParamKind::Float: {
      auto f = floatFromValue(v);
      if (!f) return c.fail(bad, v.line);
      out.floats[0] = *f;
      return true;
    }
    case ParamKind::Color: {
      float col[4];
      if (!readColor(v, col, true)) return c.fail(bad, v.line);
      // The colour is stored as four ints, with alpha set to 255 when the source omits it.
      for (int k = 0; k < 4; ++k) out.ints[k] = int32_t(col[k]);
      return true;
    }
    case ParamKind::String:
      // A lone {"hex": ...} member gives arbitrary bytes. Either text form is then refused if it
      // holds a zero byte.
      if (v.isObject() && v.members.size() == 1 && v.find("hex") && v.find("hex")->isString()) {
        if (!parseHex(v.find("hex")->text, out.text)) return c.fail("\"hex\" needs pairs of hex digits", v.line);
      } else if (v.isString()) {
        out.text = v.text;
      } else {
        return c.fail(bad, v.line);
      }
      if (out.text.find('\0') != std::string::npos) return c.fail("a text cannot hold a zero byte", v.line);
      return true;
    default:
      // The vector kinds need exactly n items. Each item is read as an int or a float according to
      // the kind, so Vector3Int takes [1, 2, 3].
      if (!v.isArray() || int(v.items.size()) != n) return c.fail(bad, v.line);
      for (int k = 0; k < n; ++k) {
        if (isIntKind(kind)) {
          if (!readInt(v.items[size_t(k)], out.ints[k])) return c.fail(bad, v.line);
        } else {
          auto f = floatFromValue(v.items[size_t(k)]);
          if (!f) return c.fail(bad, v.line);
          out.floats[k] = *f;
        }
      }
      return true;
  }
}

bool readMapper(Ctx& c, const SourceValue* v, int32_t& out) {
  // An absent field leaves the caller's value, 0 in readCurveKeys. A name maps to its index 0..3,
  // and any int32 is accepted as is.
  if (!v) return true;
  if (v->isString()) {
    for (int k = 0; k < 4; ++k)
      if (v->text == kMapperNames[k]) {
        out = k;
        return true;
      }
  } else if (readInt(*v, out)) {
    return true;
  }
  return c.fail("\"before\"/\"after\" must be constant, cycle, cycleWithOffset or oscillate, got " + brief(*v),
                v->line);
}

// The value of a key: n floats (a colour may use "#RRGGBBAA").
bool readKeyValue(Ctx& c, const SourceValue& v, ParamKind kind, int n, float out[4]) {
  // A single-component kind takes a bare number. A colour key may be "#RRGGBB(AA)" or an array of
  // any numbers, not limited to 0..255.
  if (n == 1) {
    auto f = floatFromValue(v);
    if (!f) return c.fail("a key value must be a number, got " + brief(v), v.line);
    out[0] = *f;
    return true;
  }
  if (kind == ParamKind::Color) {
    if (readColor(v, out, false)) return true;
  } else if (v.isArray() && int(v.items.size()) == n) {
    bool ok = true;
    // The loop stops at the first item that is not a number.
    for (int k = 0; k < n && ok; ++k) {
      auto f = floatFromValue(v.items[size_t(k)]);
      ok = bool(f);
      if (f) out[k] = *f;
    }
    if (ok) return true;
  }
  return c.fail("a key value must have " + std::to_string(n) + " components, got " + brief(v), v.line);
}

// One key, as {"time", "value", "interpolation", "tension", "continuity",
// "bias", "flag"} or [time, value(, interpolation)]; writes one Key per curve.
bool readKey(Ctx& c, const SourceValue& k, ParamKind kind, int n, std::vector<Curve>& curves) {
  Key key;
  float values[4] = {0, 0, 0, 0};
  const SourceValue *time = nullptr, *value = nullptr, *interp = nullptr;
  if (k.isArray() && (k.items.size() == 2 || k.items.size() == 3)) {
    time = &k.items[0];
    value = &k.items[1];
    if (k.items.size() == 3) interp = &k.items[2];
  } else if (k.isObject()) {
    time = k.find("time");
    value = k.find("value");
    interp = k.find("interpolation");
    // Optional key shape fields are read only in the object form. Each must be a number if
    // present.
    static const char* const kFloats[] = {"tension", "continuity", "bias"};
    float* fields[] = {&key.tension, &key.continuity, &key.bias};
    for (int i = 0; i < 3; ++i)
      if (const SourceValue* f = k.find(kFloats[i])) {
        auto x = floatFromValue(*f);
        if (!x) return c.fail(std::string("key ") + kFloats[i] + " must be a number, got " + brief(*f), f->line);
        *fields[i] = *x;
      }
    if (const SourceValue* f = k.find("flag")) {
      int32_t b;
      if (!readInt(*f, b) || b < 0 || b > 255) return c.fail("key flag must be 0..255", f->line);
      key.flag = uint8_t(b);
    }
    // Unknown field names are checked only after the known fields have been read. A bad tension is
    // therefore reported before a misspelt field.
    for (const auto& m : k.members) {
      static const char* const kKnown[] = {"time", "value", "interpolation", "tension", "continuity", "bias", "flag"};
      bool known = false;
      for (const char* name : kKnown) known = known || m.first == name;
      if (!known) return c.fail("unknown key field \"" + m.first + "\"", m.second.line);
    }
  } else {
    return c.fail("a key is {\"time\": t, \"value\": v, ...} or [t, v], got " + brief(k), k.line);
  }
  // This check covers both forms. In the object form either field may be missing, and the array
  // form always sets both.
  if (!time || !value) return c.fail("a key needs a time and a value", k.line);
  auto t = floatFromValue(*time);
  if (!t) return c.fail("key time must be a number, got " + brief(*time), time->line);
  key.time = *t;
  if (!readKeyValue(c, *value, kind, n, values)) return false;
  if (interp) {
    int32_t i = -1;
    if (interp->isString()) {
      for (int m = 0; m < 4; ++m)
        if (interp->text == kInterpolationNames[m]) i = m;
    } else if (readInt(*interp, i) && (i < 0 || i > 255)) {
      i = -1;
    }
    if (i < 0) return c.fail("interpolation must be linear, smooth, step or flat, got " + brief(*interp), interp->line);
    key.interpolation = uint8_t(i);
  }
  for (int comp = 0; comp < int(curves.size()); ++comp) {
    Key kk = key;
    // When there is one curve per component, curve comp takes values[comp]; otherwise each curve
    // takes values[0].
    kk.value = values[curves.size() == size_t(n) ? comp : 0];
    curves[size_t(comp)].keys.push_back(kk);
  }
  return true;
}

bool readCurveKeys(Ctx& c, const SourceValue& obj, ParamKind kind, int n, std::vector<Curve>& curves) {
  const SourceValue* keys = obj.find("keys");
  if (!keys || !keys->isArray()) return c.fail("an animation needs \"keys\": [...]", obj.line);
  int32_t before = 0, after = 0;
  // Both mappers are read before the keys, and every curve takes the same before/after.
  if (!readMapper(c, obj.find("before"), before) || !readMapper(c, obj.find("after"), after)) return false;
  for (Curve& cv : curves) {
    cv.before = before;
    cv.after = after;
  }
  for (const SourceValue& k : keys->items)
    if (!readKey(c, k, kind, n, curves)) return false;
  // Unknown fields are checked after the keys, so a bad key is reported first.
  for (const auto& m : obj.members)
    if (m.first != "keys" && m.first != "before" && m.first != "after")
      return c.fail("unknown animation field \"" + m.first + "\"", m.second.line);
  return true;
}

bool readAnimation(Ctx& c, const SourceValue& v, ParamKind kind, Value& out) {
  if (kind == ParamKind::String) return c.fail("a text cannot be animated", v.line);
  const int n = kindComponents(kind);
  out.tag = uint8_t(Tag::Animation);
  // One empty curve per component; the form read below fills them.
  out.curves.assign(size_t(n), Curve{});
  if (const SourceValue* comps = v.find("components")) {
    // The components form gives each component its own animation object with its own keys and
    // mappers.
    if (v.members.size() != 1) return c.fail("\"components\" stands alone in its animation", v.line);
    if (!comps->isArray() || int(comps->items.size()) != n)
      return c.fail("\"components\" needs " + std::to_string(n) + " animations", comps->line);
    for (int k = 0; k < n; ++k) {
      std::vector<Curve> one(1);
      if (!comps->items[size_t(k)].isObject())
        return c.fail("each component is an animation object", comps->items[size_t(k)].line);
      // With n of 1, each key of a component is a single number. The kind passed only changes how
      // the component's keys are read when n exceeds 1.
      if (!readCurveKeys(c, comps->items[size_t(k)], kind == ParamKind::Color ? ParamKind::Int : ParamKind::Float, 1,
                         one))
        return false;
      out.curves[size_t(k)] = std::move(one[0]);
    }
    return true;
  }
  return readCurveKeys(c, v, kind, n, out.curves);
}

}  // namespace

bool readValue(CompileState& st, const SourceValue& v, ParamKind kind, Value& out, const OpNode& owner, int graph,
               const std::string& what, const ValueNames* names) {
  Ctx c{st, owner, what, v.line};
  out.line = v.line;
  // A link is recognised first. An object holding "link" together with "keys" is therefore
  // reported as a malformed link, not read as an animation.
  if (v.isObject() && v.find("link")) {
    const SourceValue* id = v.find("link");
    if (v.members.size() != 1) return c.fail("a link is {\"link\": \"id\"} alone");
    if (!id->isString() || id->text.empty()) return c.fail("a link names an operator id, got " + brief(*id));
    if (kind == ParamKind::Color || kind == ParamKind::Vector4Float)
      return c.fail(std::string(kind == ParamKind::Color ? "colour" : "4-float") +
                    " parameters cannot be linked: no operator offers four component outputs");
    out.tag = uint8_t(Tag::Link);
    out.linkId = id->text;
    // st.links keeps the address of out, so out must stay where it is while the pending link is
    // recorded there.
    st.links.push_back({&out, kind, &owner, graph, what});
    return true;
  }
  if (v.isObject() && (v.find("keys") || v.find("components"))) return readAnimation(c, v, kind, out);
  if (v.isObject() && v.find("tag")) {
    int32_t t;
    if (v.members.size() != 1 || !readInt(*v.find("tag"), t) || t < 0 || t > 255)
      return c.fail("a bare tag is {\"tag\": 0..255} alone");
    // Tags 0 and 2 are refused, and so is tag 1 for any kind other than text. Any other tag from 0
    // to 255 is stored with no data.
    if (t == 0 || t == 2 || (t == 1 && kind != ParamKind::String))
      return c.fail("tag " + std::to_string(t) + " carries data: write the value itself");
    out.tag = uint8_t(t);
    return true;
  }
  // A text kind's {"hex": ...} object is the only object that reaches readConstant.
  if (v.isObject() && !(kind == ParamKind::String && v.find("hex")))
    return c.fail("an object value is a link {\"link\": id}, an animation {\"keys\": [...]} or a bare tag");
  return readConstant(c, v, kind, out, names);
}

}  // namespace pelmar::show
