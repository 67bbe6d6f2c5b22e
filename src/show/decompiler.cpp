// Writes a decoded show as source text: ids, operators with every parameter,
// animation curves, links, timeline and settings; assets as side files.
//
//   [ids]       readable ids and number -> operator maps
//   [values]    constants, curves, links, bare tags
//   [operators] own records, parameters, inputs
//   [show]      the sections in the order the source reads best
#include "show/decompiler.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "show/assets.h"
#include "show/json_source.h"
#include "show/show_binary.h"
#include "show/value_names.h"

namespace pelmar::show {

namespace {

// nlohmann reads only well-formed UTF-8; other text is written as hex.
bool validUtf8(const std::string& s) {
  // Walks the string one encoded character at a time, with n the number of continuation bytes the
  // lead byte c calls for; lead bytes 0x80–0xC1 (stray continuations and two-byte overlong forms)
  // and 0xF5 and up fall to the final else and fail.
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = uint8_t(s[i]);
    size_t n;
    if (c < 0x80)
      n = 0;
    else if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c >= 0xE0 && c <= 0xEF)
      n = 2;
    else if (c >= 0xF0 && c <= 0xF4)
      n = 3;
    else
      return false;
    // A sequence running past the end fails: a lone "\xC3" at the end gives i=0, n=1, size 1, and
    // 1 >= 1.
    if (i + n >= s.size() && n) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((uint8_t(s[i + k]) >> 6) != 2) return false;
    // For three- and four-byte forms the second byte alone decides these cases; E0 80 80 would be
    // an overlong U+0000 and fails d < 0xA0.
    if (n >= 2) {
      // Overlong forms, surrogates and code points past U+10FFFF.
      const unsigned char d = uint8_t(s[i + 1]);
      if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90))
        return false;
    }
    i += n + 1;
  }
  return true;
}

// Two lowercase digits per byte, high nibble first: byte 0x3A gives "3a", and n == 0 gives an
// empty string.
std::string hexOf(const void* data, size_t n) {
  static const char* kDigits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t b = static_cast<const uint8_t*>(data)[i];
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// Keeps letters, digits, '_', '-' and '.', and turns every other byte into '_', so "sun/ray"
// becomes "sun_ray"; an empty result or one starting with a dot gets a leading '_', so "" becomes
// "_" and "..x" becomes "_..x".
std::string fileNameFor(const std::string& id) {
  std::string s;
  for (char c : id) s += (std::isalnum(uint8_t(c)) || c == '_' || c == '-' || c == '.') ? c : '_';
  return s.empty() || s[0] == '.' ? "_" + s : s;
}

// Builds the source tree for one ShowModel in a single run() call; assignIds must fill byNumber_
// for a graph before any idOf lookup, because links, link values, clips and settings name
// operators only by number. Lookup failures do not stop the walk: the first message is kept in
// error_ and run() returns it at the end.
class Decompiler {
 public:
  // Keeps references only; ids may be null, in which case every operator gets a made-up id.
  Decompiler(ShowModel& show, const IdTable* ids) : show_(show), given_(ids) {}

  // [ids] ------------------------------------------------------------------
  void assignIds(GraphModel& g, int graph) {
    // Inverts the id table for this graph into number -> id.
    std::map<int32_t, std::string> named;
    if (given_)
      for (auto& [id, n] : graph == 0 ? given_->main : given_->loading) named[n] = id;
    std::vector<OpNode*> stack;
    // Roots and inputs are pushed in reverse so the pops visit operators depth first in the order
    // they appear, and every visited operator is filed under its number.
    for (auto it = g.roots.rbegin(); it != g.roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      OpNode* op = stack.back();
      stack.pop_back();
      byNumber_[graph][op->number] = op;
      auto n = named.find(op->number);
      // A table id is taken only if no operator of either graph holds it yet; a repeated id leaves
      // the later operator empty so it gets a made-up id below.
      if (n != named.end() && used_.insert(n->second).second) op->id = n->second;
      for (auto it = op->inputs.rbegin(); it != op->inputs.rend(); ++it) stack.push_back(it->get());
    }
    // Made-up ids in number order, skipping any that the table already uses.
    for (auto& [num, op] : byNumber_[graph]) {
      // Made-up ids are the class name with a lowercased first letter plus a per-class counter
      // shared by both graphs: two Radial operators give radial_1 and radial_2, and if the table
      // already used radial_1 the loop moves on to radial_2.
      if (!op->id.empty()) continue;
      std::string base = op->cls->name;
      base[0] = char(std::tolower(uint8_t(base[0])));
      std::string id;
      do id = base + "_" + std::to_string(++counters_[base]);
      while (!used_.insert(id).second);
      op->id = id;
    }
  }

  // The id of operator `number` in a graph, or "" after recording an error.
  std::string idOf(int graph, int32_t number, const std::string& what) {
    // On a miss only the first message is recorded, giving the graph's operator count as the upper
    // end; the empty id lets the walk continue, but run() fails in the end.
    auto it = byNumber_[graph].find(number);
    if (it != byNumber_[graph].end()) return it->second->id;
    if (error_.empty())
      error_ = what + " names operator " + std::to_string(number) + ", but the graph has operators 1.." +
               std::to_string(byNumber_[graph].size());
    return "";
  }

  // [values] ---------------------------------------------------------------
  static SourceValue number(float f) { return SourceValue::makeFloat(f); }

  // A single curve writes the key's value as a plain number; several curves (one per component)
  // give an array holding key `key` of each curve.
  SourceValue keyValue(const std::vector<Curve>& curves, size_t key) {
    if (curves.size() == 1) return number(curves[0].keys[key].value);
    SourceValue a = SourceValue::makeArray();
    for (const Curve& c : curves) a.push(number(c.keys[key].value));
    return a;
  }

  // Numbers inside the table print as names and all others stay numbers so they read back: with
  // count 4, 2 gives names[2] and 7 gives 7.
  static SourceValue nameOr(int32_t v, const char* const* names, int count) {
    return v >= 0 && v < count ? SourceValue::makeString(names[v]) : SourceValue::makeInt(v);
  }

  // Before, after and every key field except the value come from the first curve, so callers pass
  // curves that agree on them; flag is written only when nonzero.
  SourceValue curveObject(const std::vector<Curve>& curves) {
    const Curve& c0 = curves[0];
    SourceValue o = SourceValue::makeObject();
    o.add("before", nameOr(c0.before, kMapperNames, 4));
    o.add("after", nameOr(c0.after, kMapperNames, 4));
    SourceValue& keys = o.add("keys", SourceValue::makeArray());
    for (size_t i = 0; i < c0.keys.size(); ++i) {
      const Key& k = c0.keys[i];
      SourceValue& ko = keys.push(SourceValue::makeObject());
      ko.add("time", number(k.time));
      ko.add("value", keyValue(curves, i));
      ko.add("interpolation", nameOr(k.interpolation, kInterpolationNames, 4));
      ko.add("tension", number(k.tension));
      ko.add("continuity", number(k.continuity));
      ko.add("bias", number(k.bias));
      if (k.flag) ko.add("flag", SourceValue::makeInt(k.flag));
    }
    return o;
  }

  // Curves of a vector value share one key list when everything but the
  // values agrees (what the source's shared form writes).
  static bool shareKeys(const std::vector<Curve>& curves) {
    // Compares bit patterns rather than values, so 0.0 and -0.0 count as different and keys are
    // shared only when the written form reproduces every curve exactly.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, 4) == 0; };
    for (const Curve& c : curves) {
      const Curve& c0 = curves[0];
      if (c.before != c0.before || c.after != c0.after || c.keys.size() != c0.keys.size()) return false;
      for (size_t i = 0; i < c.keys.size(); ++i) {
        const Key &a = c.keys[i], &b = c0.keys[i];
        if (!same(a.time, b.time) || !same(a.tension, b.tension) || !same(a.continuity, b.continuity) ||
            !same(a.bias, b.bias) || a.flag != b.flag || a.interpolation != b.interpolation)
          return false;
      }
    }
    return true;
  }

  SourceValue value(const Value& v, ParamKind kind, int graph, const std::string& what,
                    const ValueNames* names = nullptr) {
    // Order of cases: a link is written first whatever the kind, then an animation (except on
    // strings), then any other non-constant tag as a bare {"tag": n}, and only then constants by
    // kind.
    if (v.tag == uint8_t(Tag::Link)) {
      SourceValue o = SourceValue::makeObject();
      o.add("link", SourceValue::makeString(idOf(graph, v.linkNumber, what)));
      return o;
    }
    if (v.tag == uint8_t(Tag::Animation) && kind != ParamKind::String) {
      if (shareKeys(v.curves)) return curveObject(v.curves);
      SourceValue o = SourceValue::makeObject();
      SourceValue& comps = o.add("components", SourceValue::makeArray());
      // Each curve goes in as a one-element list, so curveObject writes its values as plain
      // numbers.
      for (const Curve& c : v.curves) comps.push(curveObject({c}));
      return o;
    }
    if (v.tag != uint8_t(Tag::Constant)) {
      SourceValue o = SourceValue::makeObject();
      o.add("tag", SourceValue::makeInt(v.tag));
      return o;
    }
    // Component count, used only by the array cases below.
    const int n = kindComponents(kind);
    switch (kind) {
      case ParamKind::Int:
        // A value with a name is written by its name; it reads back to the same number.
        if (names) {
          std::string name = nameOfValue(*names, v.ints[0]);
          if (!name.empty()) return SourceValue::makeString(std::move(name));
        }
        return SourceValue::makeInt(v.ints[0]);
      case ParamKind::Float: return number(v.floats[0]);
      case ParamKind::Color: {
        // Four channels as two uppercase hex digits each: 255,128,0,255 gives "#FF8000FF"; the
        // buffer holds '#', eight digits and the terminator.
        char buf[16];
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", unsigned(v.ints[0]), unsigned(v.ints[1]),
                      unsigned(v.ints[2]), unsigned(v.ints[3]));
        return SourceValue::makeString(buf);
      }
      case ParamKind::String: {
        // Text that is not valid UTF-8 goes into {"hex": ...} so its bytes survive the trip back.
        if (validUtf8(v.text)) return SourceValue::makeString(v.text);
        SourceValue o = SourceValue::makeObject();
        o.add("hex", SourceValue::makeString(hexOf(v.text.data(), v.text.size())));
        return o;
      }
      case ParamKind::Vector2Int:
      case ParamKind::Vector3Int: {
        SourceValue a = SourceValue::makeArray();
        for (int k = 0; k < n; ++k) a.push(SourceValue::makeInt(v.ints[k]));
        return a;
      }
      // Every remaining kind is written as an array of n floats.
      default: {
        SourceValue a = SourceValue::makeArray();
        for (int k = 0; k < n; ++k) a.push(number(v.floats[k]));
        return a;
      }
    }
  }

  // [operators] ------------------------------------------------------------
  SourceValue op(OpNode& o, int graph, int depth) {
    SourceValue out = SourceValue::makeObject();
    out.add("type", SourceValue::makeString(o.cls->name));
    out.add("id", SourceValue::makeString(o.id));
    // Class name and quoted id, used only to name this operator in link error messages.
    const std::string where = std::string(o.cls->name) + " " + quoteString(o.id);
    switch (o.cls->record) {
      case OwnRecord::None: break;
      case OwnRecord::Size: {
        SourceValue& s = out.add("size", SourceValue::makeArray());
        s.push(SourceValue::makeInt(o.size[0]));
        s.push(SourceValue::makeInt(o.size[1]));
        break;
      }
      case OwnRecord::Png: {
        const std::string name = fileNameFor(o.id) + ".png";
        // The image bytes are queued in files_ and returned by run() for the caller to write next
        // to the source.
        files_.push_back({name, o.png});
        out.add("png", SourceValue::makeString(name));
        // An image the player cannot show would be converted by build:
        // keeping its bytes keeps build(dump(x)) equal to x.
        if (!pngKindNotShown(o.png).empty()) out.add("keepBytes", SourceValue::makeBool(true));
        break;
      }
      case OwnRecord::Mesh: {
        const std::string name = fileNameFor(o.id) + ".mesh.json";
        const std::string text = writeSource(meshToSource(o.mesh));
        files_.push_back({name, std::vector<uint8_t>(text.begin(), text.end())});
        out.add("mesh", SourceValue::makeString(name));
        break;
      }
      case OwnRecord::TaggedFloat:
        out.add("value", value(o.value, ParamKind::Float, graph, where + " value link"));
        break;
      case OwnRecord::String: out.add("text", value(o.value, ParamKind::String, graph, where + " text link")); break;
    }
    // The parameter table ends at the entry whose name is null; paramDoc supplies the names so
    // named ints print by name.
    if (o.cls->params[0].name) {
      SourceValue& params = out.add("params", SourceValue::makeObject());
      for (int i = 0; o.cls->params[i].name; ++i) {
        const ParamSpec& paramEntry = o.cls->params[i];
        params.add(paramEntry.name,
                   value(o.params[size_t(i)], paramEntry.kind, graph,
                         where + " parameter " + quoteString(paramEntry.name) + " link", paramDoc(*o.cls, i).names));
      }
    }
    if (!o.inputs.empty()) {
      // The decoder bounds the depth, so this recursion is bounded too.
      SourceValue& inputs = out.add("inputs", SourceValue::makeArray());
      for (auto& in : o.inputs) inputs.push(op(*in, graph, depth + 1));
    } else if (o.negativeChildCount < 0) {
      out.add("childCount", SourceValue::makeInt(o.negativeChildCount));
    }
    return out;
  }

  // Turns each link's target and source numbers into ids; w gives a path such as "links[3] target"
  // for the error message.
  SourceValue links(const GraphModel& g, int graph, const char* what) {
    SourceValue a = SourceValue::makeArray();
    for (size_t i = 0; i < g.links.size(); ++i) {
      const Link& l = g.links[i];
      const std::string w = std::string(what) + "[" + std::to_string(i) + "]";
      SourceValue& o = a.push(SourceValue::makeObject());
      o.add("target", SourceValue::makeString(idOf(graph, l.target, w + " target")));
      o.add("source", SourceValue::makeString(idOf(graph, l.source, w + " source")));
      o.add("position", SourceValue::makeInt(l.position));
    }
    return a;
  }

  SourceValue graphOps(GraphModel& g, int graph) {
    SourceValue a = SourceValue::makeArray();
    for (auto& r : g.roots) a.push(op(*r, graph, 0));
    return a;
  }

  // [show] -----------------------------------------------------------------
  DumpResult run() {
    DumpResult res;
    // The loading screen is given ids before the main graph, so it wins any clash over a table id
    // and its counters start first.
    if (show_.hasLoading) assignIds(show_.loading, 1);
    assignIds(show_.main, 0);
    SourceValue root = SourceValue::makeObject();
    if (show_.hasLoading) {
      SourceValue& ls = root.add("loadingScreen", SourceValue::makeObject());
      ls.add("graph", graphOps(show_.loading, 1));
      // A negative count fails the whole run and everything built so far is dropped.
      if (show_.loading.negativeRootCount < 0 || show_.loading.negativeLinkCount < 0)
        return fail("the loading screen's operator or link count is negative");
      ls.add("links", links(show_.loading, 1, "loadingScreen.links"));
    }
    if (show_.main.negativeRootCount < 0 || show_.main.negativeLinkCount < 0 || show_.negativeSettingsCount < 0)
      return fail("an operator, link or settings count of the main graph is negative");
    root.add("graph", graphOps(show_.main, 0));
    root.add("links", links(show_.main, 0, "links"));
    SourceValue& tl = root.add("timeline", SourceValue::makeArray());
    for (size_t t = 0; t < show_.timeline.size(); ++t) {
      const Track& track = show_.timeline[t];
      // An empty track whose count is anything but -1 is written as an object carrying that count;
      // any other track is a plain array of clips, whose operators are looked up in the main
      // graph.
      if (track.clips.empty() && track.negativeCount != -1) {
        SourceValue& o = tl.push(SourceValue::makeObject());
        o.add("clips", SourceValue::makeArray());
        o.add("count", SourceValue::makeInt(track.negativeCount));
        continue;
      }
      SourceValue& clips = tl.push(SourceValue::makeArray());
      for (size_t c = 0; c < track.clips.size(); ++c) {
        const Clip& clip = track.clips[c];
        SourceValue& o = clips.push(SourceValue::makeObject());
        o.add("operator", SourceValue::makeString(
                              idOf(0, clip.number, "timeline[" + std::to_string(t) + "][" + std::to_string(c) + "]")));
        o.add("start", number(clip.start));
        o.add("end", number(clip.end));
        o.add("offset", number(clip.offset));
        o.add("scale", number(clip.scale));
      }
    }
    if (!show_.settings.empty()) {
      SourceValue& s = root.add("settings", SourceValue::makeObject());
      SourceValue* extra = nullptr;
      for (size_t i = 0; i < show_.settings.size(); ++i) {
        SourceValue id =
            SourceValue::makeString(idOf(0, show_.settings[i].number, "settings binding entry " + std::to_string(i)));
        // The first six binding entries are written under their names from kSettingNames; later
        // ones go into an "extra" array created on first need.
        if (i < 6) {
          s.add(kSettingNames[i], std::move(id));
        } else {
          if (!extra) extra = &s.add("extra", SourceValue::makeArray());
          extra->push(std::move(id));
        }
      }
    }
    if (show_.progressTotalGiven) root.add("progressTotal", SourceValue::makeInt(show_.progressTotal));
    // Bytes after the show's data are kept as hex so a build reproduces them.
    if (!show_.trailing.empty())
      root.add("trailingBytes", SourceValue::makeString(hexOf(show_.trailing.data(), show_.trailing.size())));
    // Any id that could not be found discards the result, reporting the first failure.
    if (!error_.empty()) return fail(error_);
    res.source = writeSource(root);
    res.files = std::move(files_);
    return res;
  }

 private:
  // Returns only a message; source and files stay empty.
  DumpResult fail(const std::string& msg) {
    DumpResult r;
    r.error = msg;
    return r;
  }

  ShowModel& show_;
  const IdTable* given_;
  // One number -> operator map per graph (0 main, 1 loading screen), ordered by number so made-up
  // ids follow number order.
  std::map<int32_t, OpNode*> byNumber_[2];
  // Ids taken in either graph, checked before any id is given.
  std::set<std::string> used_;
  std::map<std::string, int> counters_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files_;
  std::string error_;
};

}  // namespace

DumpResult decompile(ShowModel& show, const IdTable* ids) { return Decompiler(show, ids).run(); }

}  // namespace pelmar::show
