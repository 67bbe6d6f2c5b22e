// The editor's panels: outliner, inspector, curve editor and timeline. Each
// reads the document's compiled model and turns what the author does into
// commands (Ui::run carries their effect to the running show).
//
//   helpers (curves, names, beat grid)
//   outliner
//   inspector
//   curve editor
//   timeline
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/editor_ui.h"
#include "graph/animation.h"
#include "graph/reader.h"
#include "graph/records.h"
#include "imgui.h"
#include "show/value_names.h"

namespace pelmar::editor {

namespace {

using show::OpNode;
using show::OpRef;
using show::SourceValue;

// ---- helpers --------------------------------------------------------------------

struct ByteWriter {
  // The value's two's-complement bits go out unchanged as an unsigned word, so -1 is written as
  // four 0xFF bytes.
  void i32(int32_t v) { u32(uint32_t(v)); }
  void u32(uint32_t v) {
    // Least significant byte first: 0x01020304 goes out as 04 03 02 01.
    for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
  }
  void f32(float f) {
    uint32_t b;
    // memcpy takes the float's exact bit pattern, so the four bytes written are the IEEE encoding,
    // not a converted integer.
    std::memcpy(&b, &f, 4);
    u32(b);
  }
  void u8(uint8_t v) { out.push_back(v); }
  // Bytes in the order they were written; records::writeCurve fills it, and CurveProbe then reads
  // it back.
  std::vector<uint8_t> out;
};

// A curve of the model as the engine evaluates it.
class CurveProbe {
 public:
  // The curve is encoded with the same record writer that produces show data, then loaded through
  // a Reader into an AnimationOperator. Evaluation therefore follows the engine's own decoding and
  // interpolation, not a separate editor version. Every probe does this encoding again, so it
  // costs a write and a load each time one is built.
  explicit CurveProbe(const show::Curve& c) {
    ByteWriter w;
    records::writeCurve(w, c.before, c.after, c.keys);
    Reader r(w.out.data(), w.out.size());
    op_.load(r);
  }
  // t is in the same time base as the key times and ui.t, which the tooltips show as seconds.
  float at(float t) { return op_.evaluate(t); }

 private:
  AnimationOperator op_;
};

// The class name alone, or followed by two spaces and the quoted id when the id is non-empty:
// class Mix with id fade gives Mix  "fade".
std::string opLabel(const OpNode& n) {
  std::string s = n.cls->name;
  if (!n.id.empty()) s += "  \"" + n.id + "\"";
  return s;
}

// Findings of the structural checks about this operator.
std::vector<const show::Diagnostic*> findingsOf(const Ui& ui, const OpNode& n) {
  std::vector<const show::Diagnostic*> out;
  for (const show::Diagnostic& d : ui.doc.findings())
    if (d.where.rfind(n.path + " (", 0) == 0) out.push_back(&d);
  return out;
}

// An array source value holding the first n entries of v, in order.
SourceValue floats(const float* v, int n) {
  SourceValue a = SourceValue::makeArray();
  for (int k = 0; k < n; ++k) a.push(SourceValue::makeFloat(v[k]));
  return a;
}
SourceValue ints(const int* v, int n) {
  SourceValue a = SourceValue::makeArray();
  for (int k = 0; k < n; ++k) a.push(SourceValue::makeInt(v[k]));
  return a;
}
// The colour as "#RRGGBBAA" in upper-case hex, each channel masked to its low 8 bits: {255, 128,
// 0, 255} gives "#FF8000FF", and 256 would print as 00.
SourceValue colour(const int c[4]) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c[0] & 255, c[1] & 255, c[2] & 255, c[3] & 255);
  return SourceValue::makeString(buf);
}

// Beat lines over a strip: bars brighter than beats.
void drawBeatGrid(const Ui& ui, ImDrawList* dl, float x0, float y0, float x1, float y1, double tStart,
                  float pixelsPerSecond) {
  const show::Tempo tempo = ui.doc.tempo();
  // Seconds per beat: 120 bpm gives 0.5 s.
  const double beat = 60.0 / tempo.bpm;
  // Lines closer than 4 pixels are not drawn at all. At 120 bpm, 10 px/s spaces them 5 px apart
  // and they are drawn; 6 px/s spaces them 3 px apart and nothing is drawn.
  if (beat * pixelsPerSecond < 4) return;
  const double tEnd = tStart + (x1 - x0) / pixelsPerSecond;
  // Index of the last beat at or before tStart, counted from the tempo offset. It can be negative
  // when the strip starts before the offset.
  long first = long(std::floor((tStart - tempo.offset) / beat));
  for (long b = first; tempo.offset + b * beat <= tEnd; ++b) {
    const float x = x0 + float((tempo.offset + b * beat - tStart) * pixelsPerSecond);
    // The first beat lies at or left of the strip's start and is skipped there.
    if (x < x0) continue;
    // Every fourth beat from the offset counts as a bar. Negative indices such as -4 still give a
    // remainder of 0.
    dl->AddLine(ImVec2(x, y0), ImVec2(x, y1), b % 4 == 0 ? IM_COL32(120, 120, 160, 90) : IM_COL32(90, 90, 120, 40));
  }
}

bool matches(const OpNode& n, const char* search) {
  // An empty search matches every operator.
  if (!*search) return true;
  auto contains = [&](const std::string& s) {
    std::string a = s, b = search;
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
    return a.find(b) != std::string::npos;
  };
  // A case-insensitive substring match against either the class name or the id, so "MIX" finds
  // class Mix.
  return contains(n.cls->name) || contains(n.id);
}

// ---- outliner -------------------------------------------------------------------

void dragSource(const OpRef& ref, const OpNode& n) {
  if (ImGui::BeginDragDropSource()) {
    // The payload is the operator's path as raw size_t indices. ImGui copies it, so ref may change
    // after this call.
    ImGui::SetDragDropPayload("op", ref.data(), ref.size() * sizeof(size_t));
    ImGui::Text("move %s", opLabel(n).c_str());
    ImGui::EndDragDropSource();
  }
}

// Dropping an operator on another makes it that operator's last input.
void dropTarget(Ui& ui, const OpRef& ref, const OpNode& n) {
  if (ImGui::BeginDragDropTarget()) {
    if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload("op")) {
      // The path is rebuilt from ImGui's copy of the payload. Its length is the byte size divided
      // by sizeof(size_t).
      OpRef from(static_cast<const size_t*>(p->Data),
                 static_cast<const size_t*>(p->Data) + p->DataSize / sizeof(size_t));
      // Everything the deferred move needs is captured by value: both paths, and the index equal
      // to the target's current input count.
      ui.later([&ui, from, ref, at = n.inputs.size()] { ui.run(ui.doc.moveOperator(from, ref, at), "move"); });
    }
    ImGui::EndDragDropTarget();
  }
}

// Draws one operator row and, in tree mode, its inputs below it. ref holds the path to n. It is
// extended before each child and restored after, so it matches n's path again on return.
void outlinerRow(Ui& ui, const OpNode& n, OpRef& ref, bool tree) {
  const bool selected = ui.doc.selection() && *ui.doc.selection() == ref;
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (selected) flags |= ImGuiTreeNodeFlags_Selected;
  // A row drawn as a leaf with NoTreePushOnOpen pushes nothing. Because of this, TreePop below
  // runs only for a tree row that has inputs and is open.
  if (!tree || n.inputs.empty()) flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
  // Roots and their direct inputs start expanded, so a path of length 1 or 2 opens by default.
  if (tree && ref.size() <= 2) flags |= ImGuiTreeNodeFlags_DefaultOpen;
  // The node's address is the ImGui id, so two operators with the same label never share open
  // state or clicks.
  const bool open = ImGui::TreeNodeEx(&n, flags, "%s", opLabel(n).c_str());
  if (ImGui::IsItemClicked()) ui.doc.select(ref);
  dragSource(ref, n);
  dropTarget(ui, ref, n);
  const auto findings = findingsOf(ui, n);
  if (!findings.empty()) {
    ImGui::SameLine();
    bool error = false;
    // A single finding of any severity other than Warning is enough to colour the marker red
    // instead of amber.
    for (const auto* d : findings) error = error || d->severity != show::Severity::Warning;
    ImGui::TextColored(error ? ImVec4(1, 0.4f, 0.3f, 1) : ImVec4(1, 0.8f, 0.3f, 1), "(!)");
    if (ImGui::IsItemHovered()) {
      std::string text;
      for (const auto* d : findings) text += d->message + "\n";
      ImGui::SetTooltip("%s", text.c_str());
    }
  }
  ImGui::SameLine();
  ImGui::TextDisabled("#%d", n.number);
  // Children are visited in input order, and each child's index becomes the last element of its
  // path.
  if (tree && open && !n.inputs.empty()) {
    for (size_t i = 0; i < n.inputs.size(); ++i) {
      ref.push_back(i);
      outlinerRow(ui, *n.inputs[i], ref, true);
      ref.pop_back();
    }
    ImGui::TreePop();
  }
}

// Walks the whole graph depth first and lists each match as a flat row. A match is found even
// under a parent that does not match. ref follows the walk in the same way as in outlinerRow.
void flatMatches(Ui& ui, const std::vector<std::unique_ptr<OpNode>>& list, OpRef& ref) {
  for (size_t i = 0; i < list.size(); ++i) {
    ref.push_back(i);
    if (matches(*list[i], ui.search)) outlinerRow(ui, *list[i], ref, false);
    flatMatches(ui, list[i]->inputs, ref);
    ref.pop_back();
  }
}

}  // namespace

void drawOutliner(Ui& ui) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  // The outliner fills the left column between the menu bar and the timeline.
  ImGui::SetNextWindowPos(ImVec2(0, kMenuHeight));
  ImGui::SetNextWindowSize(ImVec2(kOutlinerWidth, size.y - kMenuHeight - kTimelineHeight));
  ImGui::Begin("Outliner", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::SetNextItemWidth(-1);
  ImGui::InputTextWithHint("##search", "search ids and classes", ui.search, sizeof ui.search);

  // Actions on the selection: add a child of any class, delete, move, link.
  static int classChoice = 0;
  const int classes = catalogueSize();
  ImGui::SetNextItemWidth(150);
  // The combo asks for names by index through the getter, so the catalogue is never copied into a
  // list.
  ImGui::Combo(
      "##class", &classChoice,
      [](void*, int i, const char** out) {
        *out = catalogue()[i].name;
        return true;
      },
      nullptr, classes);
  ImGui::SameLine();
  const std::optional<OpRef> sel = ui.doc.selection();
  const OpNode* selNode = sel ? ui.doc.operatorNode(*sel) : nullptr;
  // With an operator selected, the new one becomes its last input. Otherwise it is appended as a
  // new root.
  if (ImGui::Button(selNode ? "add input" : "add")) {
    const OpRef parent = selNode ? *sel : OpRef{};
    const size_t at = selNode ? selNode->inputs.size() : ui.doc.model().main.roots.size();
    ui.later([&ui, parent, at, cls = catalogue()[classChoice].name] {
      OpRef made;
      show::CommandResult r = ui.doc.addOperator(parent, at, cls, &made);
      ui.run(r, "add");
      // Only a successful add moves the selection to the operator just made.
      if (r.ok) ui.doc.select(made);
    });
  }
  if (selNode) {
    ImGui::SameLine();
    if (ImGui::Button("delete")) ui.later([&ui, s = *sel] { ui.run(ui.doc.deleteOperator(s), "delete"); });
    // Up is ignored for the first input, where there is no earlier slot.
    if (ImGui::Button("up") && sel->back() > 0) {
      OpRef parent(sel->begin(), sel->end() - 1);
      // The operator stays under the same parent and only its index changes.
      ui.later([&ui, s = *sel, parent] { ui.run(ui.doc.moveOperator(s, parent, s.back() - 1), "move"); });
    }
    ImGui::SameLine();
    if (ImGui::Button("down")) {
      OpRef parent(sel->begin(), sel->end() - 1);
      // Down passes s.back() + 2 while up passes s.back() - 1. For the input at index 1, down
      // gives 3 and up gives 0.
      ui.later([&ui, s = *sel, parent] { ui.run(ui.doc.moveOperator(s, parent, s.back() + 2), "move"); });
    }
    ImGui::SameLine();
    // A static buffer, so a typed id stays across frames and across changes of selection.
    static char linkTarget[64] = "";
    ImGui::SetNextItemWidth(90);
    ImGui::InputTextWithHint("##linkto", "target id", linkTarget, sizeof linkTarget);
    ImGui::SameLine();
    if (ImGui::Button("link")) {
      // The id is looked up at once. An unknown id only sets an error status and queues nothing.
      if (auto target = ui.doc.findById(linkTarget))
        ui.later([&ui, t = *target, s = *sel] { ui.run(ui.doc.linkInput(t, s), "link"); });
      else
        ui.setStatus(std::string("no operator with id \"") + linkTarget + "\"", true);
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("the selection becomes an input of the operator with that id");
  }
  ImGui::Separator();

  // The negative height leaves 90 pixels below the tree for the cross-link list.
  ImGui::BeginChild("tree", ImVec2(0, -90));
  OpRef ref;
  // While a search is typed, matches are shown as a flat list with no hierarchy.
  if (*ui.search) {
    flatMatches(ui, ui.doc.model().main.roots, ref);
  } else {
    for (size_t i = 0; i < ui.doc.model().main.roots.size(); ++i) {
      // Each root starts a fresh path with its own index.
      ref = {i};
      outlinerRow(ui, *ui.doc.model().main.roots[i], ref, true);
    }
  }
  ImGui::EndChild();

  // Cross links, each with its removal.
  ImGui::Separator();
  ImGui::TextDisabled("cross links");
  ImGui::BeginChild("links", ImVec2(0, 0));
  const auto& links = ui.doc.model().main.links;
  for (size_t i = 0; i < links.size(); ++i) {
    // PushID by index keeps the many "x" buttons apart, since they share one label.
    ImGui::PushID(int(i));
    ImGui::Text("%s -> %s", links[i].sourceId.c_str(), links[i].targetId.c_str());
    ImGui::SameLine();
    // The link is removed by its index in the list as it is drawn this frame.
    if (ImGui::SmallButton("x")) ui.later([&ui, i] { ui.run(ui.doc.unlink(i), "unlink"); });
    ImGui::PopID();
  }
  ImGui::EndChild();
  ImGui::End();
}

// ---- inspector ------------------------------------------------------------------

namespace {

// Float operators of the main graph by id, for links.
void floatIds(const std::vector<std::unique_ptr<OpNode>>& list, std::vector<std::string>& out) {
  for (const auto& n : list) {
    // Any Float-family operator with a non-empty id is listed, at any depth, in depth-first order.
    if (!n->id.empty() && n->cls->family == Family::Float) out.push_back(n->id);
    floatIds(n->inputs, out);
  }
}

// One parameter's row: a widget by kind for a constant, the curve for an
// animation, the id for a link.
void paramRow(Ui& ui, const OpRef& ref, const OpNode& n, const char* name, ParamKind kind, const ParamDoc* doc,
              const show::Value& v) {
  ImGui::PushID(name);
  // The number of components the kind holds; 1 means a scalar.
  const int comps = kindComponents(kind);
  const char* unit = doc && doc->unit ? doc->unit : "";
  bool changed = false;
  SourceValue next;
  ImGui::SetNextItemWidth(170);
  // The branches are tried in this order: animation, link, named value, flag set, then a plain
  // constant chosen by kind.
  if (v.tag == uint8_t(show::Tag::Animation)) {
    // Animated: the value at the playhead, and the curve editor on request.
    if (ImGui::Button("curve")) {
      ui.curveParam = name;
      ui.curveComponent = 0;
    }
    ImGui::SameLine();
    std::string values;
    for (size_t k = 0; k < v.curves.size(); ++k) {
      char buf[32];
      // Every component is evaluated at the playhead through a fresh CurveProbe. The count shown
      // comes from the first curve only.
      std::snprintf(buf, sizeof buf, "%s%.3g", k ? ", " : "", CurveProbe(v.curves[k]).at(float(ui.t)));
      values += buf;
    }
    ImGui::Text("%s (%zu keys)", values.c_str(), v.curves.empty() ? size_t(0) : v.curves[0].keys.size());
  } else if (v.tag == uint8_t(show::Tag::Link)) {
    ImGui::Text("-> %s", v.linkId.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("unlink")) {
      // Unlinking puts back a zero constant of the parameter's shape: 0 for an int, 0.0 for a
      // float, or an array of comps float zeros for a vector.
      SourceValue c = comps == 1 ? (kind == ParamKind::Int ? SourceValue::makeInt(0) : SourceValue::makeFloat(0))
                                 : SourceValue::makeArray();
      if (comps > 1)
        for (int k = 0; k < comps; ++k) c.push(SourceValue::makeFloat(0));
      ui.later([&ui, ref, p = std::string(name), c] { ui.run(ui.doc.setValue(ref, p, c), "unlink"); });
    }
  } else if (doc && doc->names && kind == ParamKind::Int && !doc->names->flags) {
    // A named value: a combo of the names; the source gets the name.
    const std::string current = nameOfValue(*doc->names, v.ints[0]);
    // A value that has no name shows as its number.
    if (ImGui::BeginCombo(name, current.empty() ? std::to_string(v.ints[0]).c_str() : current.c_str())) {
      for (int i = 0; i < doc->names->count; ++i) {
        const NamedValue& nv = doc->names->values[i];
        // The current value's entry is shown selected. Choosing an entry writes its name into the
        // source, not its number.
        if (ImGui::Selectable(nv.name, nv.value == v.ints[0])) {
          next = SourceValue::makeString(nv.name);
          changed = true;
        }
      }
      ImGui::EndCombo();
    }
  } else if (doc && doc->names && kind == ParamKind::Int) {
    // A flag set: one box per named flag.
    ImGui::TextUnformatted(name);
    int value = v.ints[0];
    for (int i = 0; i < doc->names->count; ++i) {
      const NamedValue& nv = doc->names->values[i];
      // A zero-valued name would match every value, so it gets no box.
      if (nv.value == 0) continue;
      // A flag counts as on only when all of its bits are set. With value 5, a flag of 4 is on and
      // a flag of 2 is off.
      bool on = (value & nv.value) == nv.value;
      ImGui::SameLine();
      if (ImGui::Checkbox(nv.name, &on)) {
        // Turning flag 2 on from 5 gives 7. The new value is written as its name text when
        // nameOfValue gives one, and as the plain int otherwise.
        value = on ? (value | nv.value) : (value & ~nv.value);
        const std::string text = nameOfValue(*doc->names, value);
        next = text.empty() ? SourceValue::makeInt(value) : SourceValue::makeString(text);
        changed = true;
      }
    }
  } else {
    switch (kind) {
      case ParamKind::Int: {
        int x = v.ints[0];
        // A speed of 0.25 moves the value one step for every four pixels dragged.
        if (ImGui::DragInt(name, &x, 0.25f)) next = SourceValue::makeInt(x), changed = true;
        break;
      }
      case ParamKind::Float: {
        float x = v.floats[0];
        if (ImGui::DragFloat(name, &x, 0.01f, 0, 0, "%.4g")) next = SourceValue::makeFloat(x), changed = true;
        break;
      }
      case ParamKind::Color: {
        float c[4];
        // Channels stored as 0–255 become 0–1 for the colour picker.
        for (int k = 0; k < 4; ++k) c[k] = float(v.ints[k]) / 255.0f;
        if (ImGui::ColorEdit4(name, c, ImGuiColorEditFlags_AlphaBar | ImGuiColorEditFlags_Uint8)) {
          int b[4];
          // The channels are clamped, then rounded back to bytes: 0.5 gives lround(127.5) = 128.
          for (int k = 0; k < 4; ++k) b[k] = int(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255));
          next = colour(b);
          changed = true;
        }
        break;
      }
      case ParamKind::Vector2Int:
      case ParamKind::Vector3Int: {
        int x[3] = {v.ints[0], v.ints[1], v.ints[2]};
        if (comps == 2 ? ImGui::DragInt2(name, x, 0.25f) : ImGui::DragInt3(name, x, 0.25f))
          next = ints(x, comps), changed = true;
        break;
      }
      case ParamKind::Vector2Float:
      case ParamKind::Vector3Float:
      case ParamKind::Vector4Float: {
        float x[4] = {v.floats[0], v.floats[1], v.floats[2], v.floats[3]};
        const bool edited = comps == 2   ? ImGui::DragFloat2(name, x, 0.01f, 0, 0, "%.4g")
                            : comps == 3 ? ImGui::DragFloat3(name, x, 0.01f, 0, 0, "%.4g")
                                         : ImGui::DragFloat4(name, x, 0.01f, 0, 0, "%.4g");
        if (edited) next = floats(x, comps), changed = true;
        break;
      }
      case ParamKind::String: {
        char buf[1024];
        std::snprintf(buf, sizeof buf, "%s", v.text.c_str());
        ImGui::InputText(name, buf, sizeof buf);
        // Typing issues no commands. Only leaving the field after an edit commits the whole
        // string. A text longer than 1023 characters is cut to fit the buffer.
        if (ImGui::IsItemDeactivatedAfterEdit()) next = SourceValue::makeString(buf), changed = true;
        break;
      }
    }
  }
  // A drag is one undo step: merged while the widget is held.
  const bool held = ImGui::IsItemActive();
  if (changed)
    ui.later([&ui, ref, p = std::string(name), next, held] { ui.run(ui.doc.setValue(ref, p, next, held), p.c_str()); });
  // Releasing the widget ends the merged gesture that setValue started while it was held.
  if (ImGui::IsItemDeactivated()) ui.later([&ui] { ui.doc.endGesture(); });
  if (doc && doc->meaning && ImGui::IsItemHovered())
    ImGui::SetTooltip("%s%s%s", doc->meaning, *unit ? "\nunit: " : "", unit);
  // The unit is printed beside the widget only for constants. Animated and linked values show it
  // in the tooltip alone.
  if (*unit && v.tag == uint8_t(show::Tag::Constant)) {
    ImGui::SameLine();
    ImGui::TextDisabled("%s", unit);
  }
  // Animate at the playhead: a key of the value there; link to a float operator.
  if (kind != ParamKind::String && v.tag != uint8_t(show::Tag::Link)) {
    ImGui::SameLine();
    if (ImGui::SmallButton("key")) {
      // Float kinds take floats[0] and the other kinds take ints[0]. Only component 0 is keyed.
      float value = kind == ParamKind::Float || kind == ParamKind::Vector2Float || kind == ParamKind::Vector3Float ||
                            kind == ParamKind::Vector4Float
                        ? v.floats[0]
                        : float(v.ints[0]);
      // On an animated value, the key takes the curve's current value at the playhead, so adding
      // it leaves the curve's value there unchanged.
      if (v.tag == uint8_t(show::Tag::Animation) && !v.curves.empty()) value = CurveProbe(v.curves[0]).at(float(ui.t));
      ui.later(
          [&ui, ref, p = std::string(name), value] { ui.run(ui.doc.addKey(ref, p, 0, float(ui.t), value), "key"); });
      // The curve editor switches to this parameter so the new key can be seen.
      ui.curveParam = name;
      ui.curveComponent = 0;
    }
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("a key at the playhead");
  }
  // Only scalar int and float parameters can be linked, and an existing link must be removed
  // first.
  if ((kind == ParamKind::Int || kind == ParamKind::Float) && v.tag != uint8_t(show::Tag::Link)) {
    ImGui::SameLine();
    if (ImGui::SmallButton("link")) ImGui::OpenPopup("linkto");
    if (ImGui::BeginPopup("linkto")) {
      std::vector<std::string> ids;
      floatIds(ui.doc.model().main.roots, ids);
      for (const std::string& id : ids)
        if (ImGui::Selectable(id.c_str())) {
          // The link is written into the source as an object of the form {"link": id}.
          SourceValue link = SourceValue::makeObject();
          link.add("link", SourceValue::makeString(id));
          ui.later([&ui, ref, p = std::string(name), link] { ui.run(ui.doc.setValue(ref, p, link), "link"); });
        }
      if (ids.empty()) ImGui::TextDisabled("no float operator has an id");
      ImGui::EndPopup();
    }
  }
  (void)n;
  ImGui::PopID();
}

}  // namespace

// The inspector fills the right column, matching the outliner's height.
void drawInspector(Ui& ui) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(size.x - kInspectorWidth, kMenuHeight));
  ImGui::SetNextWindowSize(ImVec2(kInspectorWidth, size.y - kMenuHeight - kTimelineHeight));
  ImGui::Begin("Inspector", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings);
  const std::optional<OpRef> sel = ui.doc.selection();
  const OpNode* n = sel ? ui.doc.operatorNode(*sel) : nullptr;
  // The window is closed before the early return, because ImGui needs every Begin paired with an
  // End.
  if (!n) {
    ImGui::TextDisabled("select an operator in the outliner");
    ImGui::End();
    return;
  }
  ImGui::Text("%s", opLabel(*n).c_str());
  ImGui::TextDisabled("#%d  %s", n->number, n->path.c_str());
  if (n->cls->doc && n->cls->doc->summary) ImGui::TextWrapped("%s", n->cls->doc->summary);
  for (const auto* d : findingsOf(ui, *n)) ImGui::TextColored(ImVec4(1, 0.75f, 0.3f, 1), "%s", d->message.c_str());
  ImGui::Separator();
  // Operators with their own record show it as one more row named "value" or "text", ahead of the
  // class parameters.
  if (n->cls->record == OwnRecord::TaggedFloat) paramRow(ui, *sel, *n, "value", ParamKind::Float, nullptr, n->value);
  if (n->cls->record == OwnRecord::String) paramRow(ui, *sel, *n, "text", ParamKind::String, nullptr, n->value);
  // The class's parameter table ends at the first entry with a null name. Index i selects both the
  // class entry and n->params.
  for (int i = 0; n->cls->params[i].name; ++i)
    paramRow(ui, *sel, *n, n->cls->params[i].name, n->cls->params[i].kind, &paramDoc(*n->cls, i), n->params[size_t(i)]);
  ImGui::End();
}

// ---- curve editor ---------------------------------------------------------------

void drawCurveEditor(Ui& ui, float x, float y, float w, float h) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  ImGui::Begin("Curve", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
  const std::optional<OpRef> sel = ui.doc.selection();
  const OpNode* n = sel ? ui.doc.operatorNode(*sel) : nullptr;
  const show::Value* v = nullptr;
  // "value" means the operator's own tagged float record. Any parameter with that name is checked
  // after it and would win.
  if (n && !ui.curveParam.empty()) {
    if (ui.curveParam == "value" && n->cls->record == OwnRecord::TaggedFloat) v = &n->value;
    for (int i = 0; n->cls->params[i].name; ++i)
      if (ui.curveParam == n->cls->params[i].name) v = &n->params[size_t(i)];
  }
  // This covers three cases: no selection, no chosen parameter, or a parameter that is not an
  // animation with curves.
  if (!v || v->tag != uint8_t(show::Tag::Animation) || v->curves.empty()) {
    ImGui::TextDisabled("press \"curve\" or \"key\" beside an animated parameter to edit its keys here");
    ImGui::End();
    return;
  }
  const int comps = int(v->curves.size());
  // The component index is clamped, so a stale value from a wider parameter cannot index past the
  // curves.
  ui.curveComponent = std::clamp(ui.curveComponent, 0, comps - 1);
  ImGui::Text("%s", ui.curveParam.c_str());
  for (int k = 0; k < comps && comps > 1; ++k) {
    ImGui::SameLine();
    static const char* const kNames[4] = {"x", "y", "z", "w"};
    if (ImGui::RadioButton(kNames[k], ui.curveComponent == k)) ui.curveComponent = k;
  }
  const show::Curve& curve = v->curves[size_t(ui.curveComponent)];
  for (int side = 0; side < 2; ++side) {
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110);
    // The behaviour index is clamped to the four names the combo lists. A change is sent by name,
    // with side 1 meaning after.
    int mapper = std::clamp(side ? curve.after : curve.before, 0, 3);
    if (ImGui::Combo(side ? "after" : "before", &mapper, show::kMapperNames, 4))
      ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, side, mapper] {
        ui.run(ui.doc.setCurveBehaviour(s, p, c, side == 1, show::kMapperNames[mapper]), "curve behaviour");
      });
  }

  // The plot: time across (the timeline's zoom), value up, keys as handles.
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const float pw = std::max(50.0f, avail.x), ph = std::max(40.0f, avail.y - 4);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p0, ImVec2(p0.x + pw, p0.y + ph), IM_COL32(20, 20, 28, 255));
  // With no keys the span is 0 to 1.
  float tMin = curve.keys.empty() ? 0 : curve.keys.front().time, tMax = curve.keys.empty() ? 1 : curve.keys.back().time;
  tMin = std::min(tMin, float(ui.t)) - 1;
  // The span is widened to include the playhead, then padded by one second on each side. With keys
  // at 2 and 6 and the playhead at 0, the plot shows -1 to 7.
  tMax = std::max(tMax, float(ui.t)) + 1;
  CurveProbe probe(curve);
  float vMin = 1e30f, vMax = -1e30f;
  // The curve is sampled every two pixels; a 400-pixel plot takes 201 samples.
  const int samples = int(pw / 2);
  std::vector<float> ys(size_t(samples) + 1);
  for (int i = 0; i <= samples; ++i) {
    ys[size_t(i)] = probe.at(tMin + (tMax - tMin) * float(i) / float(samples));
    vMin = std::min(vMin, ys[size_t(i)]);
    vMax = std::max(vMax, ys[size_t(i)]);
  }
  // The value range covers both the samples and the keys, so a key the curve does not pass through
  // stays on the plot.
  for (const show::Key& k : curve.keys) vMin = std::min(vMin, k.value), vMax = std::max(vMax, k.value);
  // A flat curve gets a range of ±1 so the divisions below are never by zero.
  if (vMax - vMin < 1e-6f) vMin -= 1, vMax += 1;
  // A 10% margin on each side: values 0 to 10 are shown from -1 to 11.
  const float pad = (vMax - vMin) * 0.1f;
  vMin -= pad;
  vMax += pad;
  const float pps = pw / (tMax - tMin);
  auto sx = [&](float t) { return p0.x + (t - tMin) * pps; };
  // Screen y grows downward, so the value is flipped: vMin lands on the bottom edge.
  auto sy = [&](float val) { return p0.y + ph - (val - vMin) / (vMax - vMin) * ph; };
  drawBeatGrid(ui, dl, p0.x, p0.y, p0.x + pw, p0.y + ph, tMin, pps);
  for (int i = 0; i < samples; ++i)
    dl->AddLine(ImVec2(sx(tMin + (tMax - tMin) * float(i) / float(samples)), sy(ys[size_t(i)])),
                ImVec2(sx(tMin + (tMax - tMin) * float(i + 1) / float(samples)), sy(ys[size_t(i + 1)])),
                IM_COL32(120, 200, 255, 255), 1.5f);
  dl->AddLine(ImVec2(sx(float(ui.t)), p0.y), ImVec2(sx(float(ui.t)), p0.y + ph), IM_COL32(255, 90, 60, 255));

  // The key selection belongs to one curve; another curve starts with none.
  std::string curveName = ui.curveParam + " " + std::to_string(ui.curveComponent);
  for (size_t r : *sel) curveName += " " + std::to_string(r);
  if (ui.curveKeysOf != curveName) {
    ui.curveKeys.clear();
    ui.curveKeysOf = curveName;
    ui.boxing = false;
  }
  // Indices past the end are dropped, since keys may have been deleted by commands since the last
  // frame.
  std::erase_if(ui.curveKeys, [&](size_t i) { return i >= curve.keys.size(); });
  auto isSelected = [&](size_t i) {
    return std::find(ui.curveKeys.begin(), ui.curveKeys.end(), i) != ui.curveKeys.end();
  };
  const bool shift = ImGui::GetIO().KeyShift;

  ImGui::SetCursorScreenPos(p0);
  // The plot button is submitted before the key buttons. SetItemAllowOverlap lets the keys drawn
  // later take the hover and clicks over it.
  ImGui::InvisibleButton("plot", ImVec2(pw, ph));
  ImGui::SetItemAllowOverlap();
  // A box dragged over the plot selects the keys inside it (Shift adds them);
  // a click on the empty plot clears the selection.
  if (ImGui::IsItemActivated()) {
    ui.boxing = true;
    ui.boxX = ImGui::GetIO().MousePos.x;
    ui.boxY = ImGui::GetIO().MousePos.y;
  }
  if (ui.boxing && ImGui::IsItemActive()) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    dl->AddRectFilled(ImVec2(std::min(ui.boxX, m.x), std::min(ui.boxY, m.y)),
                      ImVec2(std::max(ui.boxX, m.x), std::max(ui.boxY, m.y)), IM_COL32(120, 170, 255, 40));
    dl->AddRect(ImVec2(std::min(ui.boxX, m.x), std::min(ui.boxY, m.y)),
                ImVec2(std::max(ui.boxX, m.x), std::max(ui.boxY, m.y)), IM_COL32(120, 170, 255, 200));
  }
  if (ui.boxing && ImGui::IsItemDeactivated()) {
    ui.boxing = false;
    const ImVec2 m = ImGui::GetIO().MousePos;
    const float x0 = std::min(ui.boxX, m.x), x1 = std::max(ui.boxX, m.x);
    const float y0 = std::min(ui.boxY, m.y), y1 = std::max(ui.boxY, m.y);
    // Without Shift the box replaces the selection; with Shift it only adds keys not already
    // selected.
    if (!shift) ui.curveKeys.clear();
    for (size_t i = 0; i < curve.keys.size(); ++i) {
      const float kx = sx(curve.keys[i].time), ky = sy(curve.keys[i].value);
      if (kx >= x0 && kx <= x1 && ky >= y0 && ky <= y1 && !isSelected(i)) ui.curveKeys.push_back(i);
    }
  }
  if (ImGui::IsItemHovered() && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
    const ImVec2 m = ImGui::GetIO().MousePos;
    // The time is snapped, and the value is the inverse of sy at the pointer, so the new key
    // appears where the double click was made.
    const float t = float(ui.snap(tMin + (m.x - p0.x) / pps, pps)), val = vMin + (p0.y + ph - m.y) / ph * (vMax - vMin);
    ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, t, val] {
      ui.run(ui.doc.addKey(s, p, c, t, val), "add key");
    });
  }

  // Keys: drag to move (snapped in time), right click to delete,
  // double click on the plot to add one.
  for (size_t i = 0; i < curve.keys.size(); ++i) {
    const show::Key& k = curve.keys[i];
    const ImVec2 c(sx(k.time), sy(k.value));
    // Each key gets a 10×10 invisible button centred on the point where it is drawn.
    ImGui::SetCursorScreenPos(ImVec2(c.x - 5, c.y - 5));
    ImGui::PushID(int(i));
    ImGui::InvisibleButton("key", ImVec2(10, 10));
    const bool active = ImGui::IsItemActive();
    // Shift-click adds the key to the selection or takes it out; a click on
    // a key outside the selection selects it alone.
    if (ImGui::IsItemActivated()) {
      if (shift) {
        if (isSelected(i))
          std::erase(ui.curveKeys, i);
        else
          ui.curveKeys.push_back(i);
      } else if (!isSelected(i)) {
        ui.curveKeys.assign(1, i);
      }
    }
    const bool picked = isSelected(i);
    dl->AddRectFilled(ImVec2(c.x - 4, c.y - 4), ImVec2(c.x + 4, c.y + 4),
                      active || ImGui::IsItemHovered() ? IM_COL32(255, 220, 120, 255)
                      : picked                         ? IM_COL32(255, 160, 60, 255)
                                                       : IM_COL32(230, 230, 230, 255));
    if (picked) dl->AddRect(ImVec2(c.x - 6, c.y - 6), ImVec2(c.x + 6, c.y + 6), IM_COL32(255, 160, 60, 255));
    // The threshold of 0 makes a drag start at once. A Shift press toggles selection and never
    // moves a key.
    if (active && !shift && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0)) {
      const ImVec2 m = ImGui::GetIO().MousePos;
      const float t = float(ui.snap(tMin + (m.x - p0.x) / pps, pps));
      const float val = vMin + (p0.y + ph - m.y) / ph * (vMax - vMin);
      const bool stretch = ImGui::GetIO().KeyCtrl;
      if (picked && ui.curveKeys.size() > 1 && stretch) {
        // Ctrl: the selection stretches in time about its earliest key, so the
        // dragged key lands under the pointer (values stay).
        const float anchor = curve.keys[*std::min_element(ui.curveKeys.begin(), ui.curveKeys.end())].time;
        // Both spans must be positive. With the anchor at 2, the dragged key at 4 and the pointer
        // at 5, the factor is 1.5. A pointer at or before the anchor sends nothing.
        if (k.time - anchor > 1e-4f && t - anchor > 1e-4f)
          ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, keys = ui.curveKeys,
                    f = (t - anchor) / (k.time - anchor)] {
            ui.run(ui.doc.stretchKeys(s, p, c, keys, f, true), "stretch keys");
          });
      } else if (picked && ui.curveKeys.size() > 1) {
        // The selection follows the dragged key: one command per frame, one
        // gesture for the drag.
        ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, keys = ui.curveKeys, dt = t - k.time,
                  dv = val - k.value] { ui.run(ui.doc.moveKeys(s, p, c, keys, dt, dv, true), "move keys"); });
      } else {
        ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, i, t, val] {
          ui.run(ui.doc.moveKey(s, p, c, i, t, val, true), "move key");
        });
      }
    }
    // Releasing a key ends the gesture, so a whole drag undoes as one step.
    if (ImGui::IsItemDeactivated()) ui.later([&ui] { ui.doc.endGesture(); });
    if (ImGui::IsItemClicked(ImGuiMouseButton_Right))
      ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, i] {
        ui.run(ui.doc.deleteKey(s, p, c, i), "delete key");
        // Key indices shift after a delete, so the selection is emptied.
        ui.curveKeys.clear();
      });
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip(
          "%.3f s: %.4g (%s)\ndrag moves (the selection with it; Ctrl stretches the selection,\n"
          "Alt does not snap); right click deletes; middle click: next interpolation",
          k.time, k.value, show::kInterpolationNames[std::min<int>(k.interpolation, 3)]);
      if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
        ui.later([&ui, s = *sel, p = ui.curveParam, c = ui.curveComponent, i,
                  name = show::kInterpolationNames[(std::min<int>(k.interpolation, 3) + 1) % 4]] {
          ui.run(ui.doc.setKeyInterpolation(s, p, c, i, name), "interpolation");
        });
    }
    ImGui::PopID();
  }
  ImGui::End();
}

// ---- timeline -------------------------------------------------------------------

namespace {

// Peaks of the music per pixel column, kept until the view changes.
void updateWaveform(Ui& ui, int columns) {
  // Peaks are recomputed only when there is music and the zoom, scroll or width has changed since
  // the last computation.
  if (!ui.music || (ui.waveZoom == ui.timelineZoom && ui.waveScroll == ui.timelineScroll && ui.waveColumns == columns))
    return;
  ui.waveZoom = ui.timelineZoom;
  ui.waveScroll = ui.timelineScroll;
  ui.waveColumns = columns;
  ui.waveMin.assign(size_t(columns), 0);
  ui.waveMax.assign(size_t(columns), 0);
  // The block holds two floats per frame, and each pair is averaged into one value below.
  constexpr int kProbe = 256;  // frames looked at per column
  std::vector<float> block(kProbe * 2);
  for (int c = 0; c < columns; ++c) {
    // Each column asks for its frames at its right edge in time.
    const double end = ui.timelineScroll + (c + 1) / ui.timelineZoom;
    ui.music->samplesAt(end, block.data(), kProbe);
    // Starting at 0 keeps zero inside every column's range, so silence draws a thin line at the
    // middle.
    float lo = 0, hi = 0;
    for (int i = 0; i < kProbe; ++i) {
      const float s = 0.5f * (block[size_t(2 * i)] + block[size_t(2 * i + 1)]);
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
    ui.waveMin[size_t(c)] = lo;
    ui.waveMax[size_t(c)] = hi;
  }
}

}  // namespace

void drawTimeline(Ui& ui) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(0, size.y - kTimelineHeight));
  ImGui::SetNextWindowSize(ImVec2(size.x, kTimelineHeight));
  ImGui::Begin("Timeline", nullptr,
               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar);
  const ImVec2 p0 = ImGui::GetCursorScreenPos();
  const float w = ImGui::GetContentRegionAvail().x, h = ImGui::GetContentRegionAvail().y;
  // A zoom of zero or less means none has been set, and it is fitted to the show's length, at
  // least 2 px/s. A width of 1200 px for 300 s gives 4.
  if (ui.timelineZoom <= 0) ui.timelineZoom = std::max(2.0f, float(w / ui.length));
  const float pps = ui.timelineZoom;
  auto xOf = [&](double t) { return p0.x + float((t - ui.timelineScroll) * pps); };
  // tOf is the inverse of xOf, used for the pointer's position on the ruler and under the wheel.
  auto tOf = [&](float x) { return ui.timelineScroll + double(x - p0.x) / pps; };
  ImDrawList* dl = ImGui::GetWindowDrawList();
  constexpr float kRuler = 18, kTrack = 24;
  dl->AddRectFilled(p0, ImVec2(p0.x + w, p0.y + h), IM_COL32(18, 18, 24, 255));

  // The music's waveform behind the tracks.
  updateWaveform(ui, int(w));
  // The waveform is centred in the track area below the ruler, with half its height as full
  // amplitude.
  const float mid = p0.y + kRuler + (h - kRuler) / 2, amp = (h - kRuler) / 2;
  // The +1 gives a silent column a visible pixel.
  for (size_t c = 0; c < ui.waveMin.size(); ++c)
    dl->AddLine(ImVec2(p0.x + float(c), mid - ui.waveMax[c] * amp),
                ImVec2(p0.x + float(c), mid - ui.waveMin[c] * amp + 1), IM_COL32(60, 80, 110, 255));
  drawBeatGrid(ui, dl, p0.x, p0.y + kRuler, p0.x + w, p0.y + h, ui.timelineScroll, pps);

  // Ruler: seconds; dragging on it scrubs (snapped), right-dragging sets the loop.
  for (int s = int(std::ceil(ui.timelineScroll)); xOf(s) < p0.x + w; ++s) {
    const bool major = s % 10 == 0;
    if (!major && pps < 6) continue;
    dl->AddLine(ImVec2(xOf(s), p0.y + (major ? 2 : 10)), ImVec2(xOf(s), p0.y + kRuler), IM_COL32(160, 160, 180, 255));
    if (major || pps > 30) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%d", s);
      dl->AddText(ImVec2(xOf(s) + 2, p0.y), IM_COL32(160, 160, 180, 255), buf);
    }
  }
  ImGui::SetCursorScreenPos(p0);
  // The ruler takes both mouse buttons, so the right button also activates it.
  ImGui::InvisibleButton("ruler", ImVec2(w, kRuler),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
  if (ImGui::IsItemActive()) {
    const double t = ui.snap(tOf(ImGui::GetIO().MousePos.x), pps);
    if (ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
      ui.seek(t);
    } else if (ImGui::IsMouseDown(ImGuiMouseButton_Right)) {
      // A right press sets loop start A. While held, B follows the pointer but never goes before
      // A.
      if (ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ui.loopA = t;
      ui.loopB = std::max(ui.loopA, t);
      // The loop turns on only with a non-zero length. Dragging back to or before A turns it off.
      ui.loopOn = ui.loopB > ui.loopA;
    }
  }
  if (ui.loopB > ui.loopA)
    dl->AddRectFilled(ImVec2(xOf(ui.loopA), p0.y), ImVec2(xOf(ui.loopB), p0.y + kRuler),
                      ui.loopOn ? IM_COL32(90, 200, 120, 90) : IM_COL32(90, 90, 90, 60));
  // Wheel zooms around the pointer; Shift+wheel scrolls.
  if (ImGui::IsWindowHovered()) {
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel != 0) {
      if (io.KeyShift) {
        // Shift+wheel scrolls 40 pixels per notch, converted to seconds at the current zoom, and
        // never before time 0.
        ui.timelineScroll = std::max(0.0f, ui.timelineScroll - io.MouseWheel * 40 / pps);
      } else {
        const double at = tOf(io.MousePos.x);
        ui.timelineZoom = std::clamp(pps * (io.MouseWheel > 0 ? 1.25f : 0.8f), 1.0f, 2000.0f);
        // The scroll is recomputed so the time under the pointer stays in place. At scroll 0,
        // pointer 100 px and 10 px/s, that time is 10 s; zooming to 12.5 px/s sets the scroll to
        // 2.
        ui.timelineScroll = float(std::max(0.0, at - double(io.MousePos.x - p0.x) / ui.timelineZoom));
      }
    }
  }

  // Clips as bars: drag the body to move, the edges to resize.
  const auto& timeline = ui.doc.model().timeline;
  for (size_t ti = 0; ti < timeline.size(); ++ti) {
    // Tracks are stacked in order. The first track that would not fit ends the loop, along with
    // all tracks after it.
    const float y = p0.y + kRuler + 4 + float(ti) * kTrack;
    if (y + kTrack > p0.y + h) break;
    for (size_t ci = 0; ci < timeline[ti].clips.size(); ++ci) {
      const show::Clip& c = timeline[ti].clips[ci];
      // A clip is at least 3 px wide so a very short one can still be seen.
      const float x0 = xOf(c.start), x1 = std::max(xOf(c.end), x0 + 3);
      // The clip counts as selected when its id resolves to the selected operator.
      const bool selected = ui.doc.selection() && ui.doc.findById(c.id) == ui.doc.selection();
      dl->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + kTrack - 4),
                        selected ? IM_COL32(150, 100, 220, 230) : IM_COL32(90, 70, 160, 210));
      dl->AddRect(ImVec2(x0, y), ImVec2(x1, y + kTrack - 4), IM_COL32(200, 180, 255, 255));
      dl->PushClipRect(ImVec2(x0, y), ImVec2(x1, y + kTrack), true);
      dl->AddText(ImVec2(x0 + 4, y + 2), IM_COL32(240, 240, 255, 255), c.id.c_str());
      dl->PopClipRect();
      // The combined id separates clips across tracks as long as a track holds fewer than 10000
      // clips.
      ImGui::PushID(int(ti * 10000 + ci));
      for (int part = 0; part < 3; ++part) {  // 0 body, 1 left edge, 2 right edge
        // The body is inset 5 px on each side, leaving room for the 8 px edge handles. The left
        // handle starts 3 px outside the clip.
        const float bx = part == 0 ? x0 + 5 : part == 1 ? x0 - 3 : x1 - 5;
        const float bw = part == 0 ? std::max(1.0f, x1 - x0 - 10) : 8;
        ImGui::SetCursorScreenPos(ImVec2(bx, y));
        ImGui::PushID(part);
        ImGui::InvisibleButton("clip", ImVec2(bw, kTrack - 4));
        if (part > 0 && (ImGui::IsItemHovered() || ImGui::IsItemActive()))
          ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
        if (ImGui::IsItemClicked() && part == 0) {
          if (auto ref = ui.doc.findById(c.id)) ui.doc.select(ref);
        }
        // A drag measures from where it began, so snapping does not hold the clip.
        static double grabStart = 0, grabEnd = 0;
        static float grabX = 0;
        if (ImGui::IsItemActivated()) {
          grabStart = c.start;
          grabEnd = c.end;
          grabX = ImGui::GetIO().MousePos.x;
        }
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 1)) {
          const double d = double(ImGui::GetIO().MousePos.x - grabX) / pps;
          float s = c.start, e = c.end;
          if (part == 0) {
            // Snapping applies to the start at grab plus the whole offset. With a start of 4 s and
            // an offset of 0.3 s, it snaps 4.3, not the last snapped value plus a small step.
            s = float(ui.snap(grabStart + d, pps));
            // A body drag keeps the clip's current length.
            e = s + (c.end - c.start);
          } else if (part == 1) {
            s = float(ui.snap(grabStart + d, pps));
          } else {
            e = float(ui.snap(grabEnd + d, pps));
          }
          // Only a real change sends a command, so a held but still pointer sends nothing.
          if (s != c.start || e != c.end)
            ui.later([&ui, ti, ci, s, e] { ui.run(ui.doc.resizeClip(ti, ci, s, e, true), "clip"); });
        }
        // Releasing any part ends the gesture, so a move or resize undoes as one step.
        if (ImGui::IsItemDeactivated()) ui.later([&ui] { ui.doc.endGesture(); });
        if (ImGui::IsItemHovered() && part == 0) ImGui::SetTooltip("%s: %.3f - %.3f s", c.id.c_str(), c.start, c.end);
        ImGui::PopID();
      }
      ImGui::PopID();
    }
  }
  // The playhead over everything.
  dl->AddLine(ImVec2(xOf(ui.t), p0.y), ImVec2(xOf(ui.t), p0.y + h), IM_COL32(255, 90, 60, 255), 2);
  ImGui::End();
}

}  // namespace pelmar::editor
