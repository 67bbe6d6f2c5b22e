// Structural checks of a show that builds: what the player would load and
// then draw wrongly or not at all, found from the class descriptions of the
// catalogue (graph/catalogue.h).
//
//   [graph]       operators by number with the inputs the player gives them
//                 (tree inputs, value links, cross links at their positions)
//   [inputs]      count and family of every input against the class's rule
//   [clips]       spans, roots that draw nothing
//   [animations]  keys wholly outside every time the operator is drawn at
#include <algorithm>
#include <cstdio>
#include <set>

#include "show/compile_state.h"

namespace pelmar::show {

namespace {

const char* articleFamily(Family f) {
  switch (f) {
    case Family::Float: return "a float operator";
    case Family::Bitmap: return "a bitmap operator";
    case Family::Mesh: return "a mesh operator";
    case Family::Scene: return "a scene operator";
    case Family::Render: return "a render operator";
    case Family::Array: return "an array operator";
    case Family::Spline: return "a spline operator";
    case Family::Text: return "a text operator";
  }
  return "an operator";
}

std::string familiesText(FamilyMask m) {
  std::string s;
  for (Family f : {Family::Float, Family::Bitmap, Family::Mesh, Family::Scene, Family::Render, Family::Array,
                   Family::Spline, Family::Text})
    if (m & familyBit(f)) s += (s.empty() ? "" : " or ") + std::string(articleFamily(f));
  return s;
}

std::string inputWord(int n) { return std::to_string(n) + (n == 1 ? " input" : " inputs"); }

std::string countRule(const InputSpec& in) {
  if (in.max == 0) return "takes no inputs";
  if (in.min == in.max) return "takes exactly " + inputWord(in.min);
  if (in.max >= kAnyInputs) return "takes at least " + inputWord(in.min);
  return "takes " + std::to_string(in.min) + " to " + std::to_string(in.max) + " inputs";
}

// Whether an operator of class `c` can fill a slot: a float slot takes the
// operators with a single value (the adapters only serve parameter links).
bool fits(const InputSlot& slot, const ClassInfo& c) {
  if (!(slot.families & familyBit(c.family))) return false;
  if (c.family == Family::Float && (c.id == TypeIds::Float2Adapter || c.id == TypeIds::Float3Adapter)) return false;
  return true;
}

std::string seconds(float t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", double(t));
  return buf;
}

class StructureChecker {
 public:
  StructureChecker(CompileState& st, const ShowModel& show) : st_(st), show_(show) {}

  void run() {
    graph(show_.main);
    clips();
    inputs();
    animations();
    roots_.clear();
    graph(show_.loading);
    inputs();
  }

 private:
  // [graph] ------------------------------------------------------------------
  void graph(const GraphModel& g) {
    ops_.clear();
    in_.clear();
    std::vector<const OpNode*> stack;
    for (auto it = g.roots.rbegin(); it != g.roots.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      const OpNode* op = stack.back();
      stack.pop_back();
      ops_.push_back(op);
      for (auto it = op->inputs.rbegin(); it != op->inputs.rend(); ++it) stack.push_back(it->get());
    }
    in_.resize(ops_.size());
    auto at = [&](int32_t number) -> const OpNode* {
      return number >= 1 && size_t(number) <= ops_.size() ? ops_[size_t(number - 1)] : nullptr;
    };
    for (size_t i = 0; i < ops_.size(); ++i) {
      const OpNode* op = ops_[i];
      for (auto& child : op->inputs) in_[i].push_back(child.get());
      // A FloatOperator's or StringOperator's value linked to another operator
      // makes that operator its input.
      const bool tagged = op->cls->record == OwnRecord::TaggedFloat || op->cls->record == OwnRecord::String;
      if (tagged && op->value.tag == uint8_t(Tag::Link))
        if (const OpNode* source = at(op->value.linkNumber)) in_[i].push_back(source);
    }
    for (const Link& l : g.links) {
      const OpNode* target = at(l.target);
      const OpNode* source = at(l.source);
      if (!target || !source) continue;
      auto& list = in_[size_t(target->number - 1)];
      list.insert(list.begin() + std::ptrdiff_t(std::min(size_t(std::max(l.position, 0)), list.size())), source);
    }
    // What each operator reads: inputs and the operators its parameters link to.
    reads_.assign(ops_.size(), {});
    for (size_t i = 0; i < ops_.size(); ++i) {
      for (const OpNode* x : in_[i]) reads_[i].push_back(x->number - 1);
      for (const Value& v : ops_[i]->params)
        if (v.tag == uint8_t(Tag::Link))
          if (const OpNode* x = at(v.linkNumber)) reads_[i].push_back(x->number - 1);
    }
  }

  // [inputs] -----------------------------------------------------------------
  // True when the operator's inputs fit its class; reports what does not.
  bool checkInputs(size_t i, Severity severity, const std::string& consequence) {
    const OpNode* op = ops_[i];
    const InputSpec& rule = op->cls->doc->inputs;
    const auto& list = in_[i];
    const int n = int(list.size());
    const std::string where = describeOperator(*op);
    bool ok = true;
    if (n < rule.min || n > rule.max) {
      std::string what = std::string(op->cls->name) + " " + countRule(rule);
      if (rule.slotCount > 0) {
        what += " (";
        for (int s = 0; s < rule.slotCount; ++s) what += (s ? ", " : "") + std::string(rule.slots[s].role);
        if (rule.max > rule.slotCount) what += ", ...";
        what += ")";
      }
      st_.finding(severity, op->line, where, what + ", got " + (n ? std::to_string(n) : "none") + consequence);
      ok = false;
    }
    for (int k = 0; k < n && k < rule.max; ++k) {
      const InputSlot* slot = rule.slotFor(k);
      if (!slot || fits(*slot, *list[size_t(k)]->cls)) continue;
      const ClassInfo& got = *list[size_t(k)]->cls;
      const std::string is = (slot->families & familyBit(got.family))
                                 ? std::string("a ") + got.name + ", which gives no single value"
                                 : articleFamily(got.family);
      st_.finding(severity, list[size_t(k)]->line, where,
                  "input " + std::to_string(k) + " is " + describeOperator(*list[size_t(k)]) + ", " + is + ", but " +
                      op->cls->name + "'s input " + std::to_string(k) + " is the " + slot->role + " (" +
                      familiesText(slot->families) + ")" + consequence);
      ok = false;
    }
    return ok;
  }

  void inputs() {
    for (size_t i = 0; i < ops_.size(); ++i)
      if (roots_.count(ops_[i]) == 0) checkInputs(i, Severity::Warning, ": it does nothing");
  }

  // [clips] ------------------------------------------------------------------
  void clips() {
    for (size_t t = 0; t < show_.timeline.size(); ++t)
      for (size_t c = 0; c < show_.timeline[t].clips.size(); ++c) {
        const Clip& clip = show_.timeline[t].clips[c];
        const std::string cw = "timeline[" + std::to_string(t) + "][" + std::to_string(c) + "]";
        if (!(clip.end > clip.start))
          st_.finding(Severity::ClipError, clip.line, cw,
                      "the clip ends at " + seconds(clip.end) + " s, not after its start at " + seconds(clip.start) +
                          " s: it is never drawn");
        if (clip.number < 1 || size_t(clip.number) > ops_.size()) continue;
        const size_t i = size_t(clip.number - 1);
        const OpNode* root = ops_[i];
        if (root->cls->family != Family::Render) {
          st_.finding(Severity::ClipError, clip.line, cw,
                      "the clip's operator " + describeOperator(*root) + " is " + articleFamily(root->cls->family) +
                          ": the player draws only render operators, so this clip draws nothing (a scene goes "
                          "through SceneToRender, a bitmap through BitmapToRender and Layer2D)");
          continue;
        }
        if (roots_.insert(root).second) checkInputs(i, Severity::ClipError, ": this clip draws nothing");
      }
  }

  // [animations] -------------------------------------------------------------
  // The show-time span in which each operator is drawn, per clip that reaches
  // it, and whether it is that clip's root (whose animations run on the clip's
  // own time).
  struct Reach {
    const Clip* clip;
    std::string where;
    bool root;
  };

  void animations() {
    std::vector<std::vector<Reach>> reach(ops_.size());
    std::vector<int> seen(ops_.size(), -1);
    int mark = 0;
    for (size_t t = 0; t < show_.timeline.size(); ++t)
      for (size_t c = 0; c < show_.timeline[t].clips.size(); ++c, ++mark) {
        const Clip& clip = show_.timeline[t].clips[c];
        if (clip.number < 1 || size_t(clip.number) > ops_.size() || !(clip.end > clip.start)) continue;
        const std::string cw = "timeline[" + std::to_string(t) + "][" + std::to_string(c) + "]";
        std::vector<int> stack{clip.number - 1};
        seen[size_t(clip.number - 1)] = mark;
        while (!stack.empty()) {
          const int v = stack.back();
          stack.pop_back();
          reach[size_t(v)].push_back({&clip, cw, v == clip.number - 1});
          for (int w : reads_[size_t(v)])
            if (seen[size_t(w)] != mark) {
              seen[size_t(w)] = mark;
              stack.push_back(w);
            }
        }
      }
    for (size_t i = 0; i < ops_.size(); ++i) {
      if (reach[i].empty()) continue;
      const OpNode* op = ops_[i];
      for (int p = 0; op->cls->params[p].name; ++p)
        checkKeys(*op, op->params[size_t(p)], std::string("parameter ") + quoteString(op->cls->params[p].name),
                  reach[i], true);
      if (op->cls->record == OwnRecord::TaggedFloat) checkKeys(*op, op->value, "value", reach[i], false);
    }
  }

  // Reports an animation whose curves are all held at one end in every span
  // it is drawn in. `clipTime`: the value runs on the clip's own time when
  // its operator is the clip's root (a parameter; a tagged value never does).
  void checkKeys(const OpNode& op, const Value& v, const std::string& what, const std::vector<Reach>& reach,
                 bool clipTime) {
    if (v.tag != uint8_t(Tag::Animation) || v.curves.empty()) return;
    float first = 0, last = 0;
    bool any = false;
    for (const Curve& c : v.curves) {
      // A curve that repeats outside its keys is never held.
      if (c.before != 0 || c.after != 0) return;
      for (const Key& k : c.keys) {
        if (!any || k.time < first) first = k.time;
        if (!any || k.time > last) last = k.time;
        any = true;
      }
    }
    if (!any) return;
    std::string spans;
    for (const Reach& r : reach) {
      float a = r.clip->start, b = r.clip->end;
      if (clipTime && r.root) {
        // Clip-local time: (t - start) / scale + offset.
        a = float((double(r.clip->start) - r.clip->start) / r.clip->scale + r.clip->offset);
        b = float((double(r.clip->end) - r.clip->start) / r.clip->scale + r.clip->offset);
        if (a > b) std::swap(a, b);
      }
      if (!(b < first || a > last)) return;  // some drawn time meets the keys (or a NaN: no claim)
      if (spans.size() < 160)
        spans += (spans.empty() ? "" : ", ") + seconds(a) + ".." + seconds(b) + " s (" + r.where +
                 (clipTime && r.root ? ", clip time" : ", show time") + ")";
    }
    st_.finding(Severity::Warning, v.line ? v.line : op.line, describeOperator(op),
                what + ": its keys lie at " + seconds(first) + ".." + seconds(last) +
                    " s, outside every time it is drawn at: " + spans +
                    "; it stays at one end. Only a clip's own operator animates on clip time; everything it "
                    "reaches runs on show time");
  }

  CompileState& st_;
  const ShowModel& show_;
  std::vector<const OpNode*> ops_;              // by number - 1
  std::vector<std::vector<const OpNode*>> in_;  // the inputs the player gives each
  std::vector<std::vector<int>> reads_;         // inputs and parameter links, as indices
  std::set<const OpNode*> roots_;               // clip roots (checked with the clip)
};

}  // namespace

void checkStructure(CompileState& st, const ShowModel& show) { StructureChecker(st, show).run(); }

}  // namespace pelmar::show
