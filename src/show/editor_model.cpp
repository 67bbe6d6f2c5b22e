// The editor's document: opening, the change primitive, compiling after each
// change, what a change means for a running show, undo, redo and save. The
// commands themselves are in editor_commands.cpp.
//
//   tree paths and changes
//   comments
//   EditorDocument (open, save, lookups, commit, effect, undo/redo)
#include "show/editor_model.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "show/assets.h"
#include "show/editor_changes.h"
#include "show/show_binary.h"

namespace pelmar::show {

// ---- tree paths and changes -----------------------------------------------------

SourcePath operatorPath(const OpRef& op) {
  // Example: {2, 0} gives graph, [2], inputs, [0]. An empty reference gives an empty path, which
  // walk resolves to the root.
  SourcePath p;
  for (size_t i = 0; i < op.size(); ++i) {
    p.push_back({i == 0 ? "graph" : "inputs", 0});
    p.push_back({"", op[i]});
  }
  return p;
}

namespace {
// Shared by the const and non-const nodeAt. It returns null as soon as a step does not match the
// value's type or bounds.
template <class V>
V* walk(V& root, const SourcePath& path) {
  V* v = &root;
  for (const PathStep& s : path) {
    if (!s.key.empty()) {
      if (!v->isObject()) return nullptr;
      V* next = nullptr;
      // There is no early exit, so with duplicate keys the last member of that name is taken.
      for (auto& m : v->members)
        if (m.first == s.key) next = &m.second;
      if (!next) return nullptr;
      v = next;
    } else {
      if (!v->isArray() || s.index >= v->items.size()) return nullptr;
      v = &v->items[s.index];
    }
  }
  return v;
}
}  // namespace

const SourceValue* nodeAt(const SourceValue& root, const SourcePath& path) { return walk(root, path); }
SourceValue* nodeAt(SourceValue& root, const SourcePath& path) { return walk(root, path); }

// Plays one recorded change onto the tree: forward writes its after side, and backward writes its
// before side. It returns false without touching anything when the container path no longer
// resolves or has the wrong type. Undo applies a step's changes in reverse order, and redo applies
// them in order.
bool applyChange(SourceValue& root, const SourceChange& c, bool forward) {
  SourceValue* v = nodeAt(root, c.container);
  if (!v) return false;
  switch (c.kind) {
    case SourceChange::Kind::Member: {
      if (!v->isObject()) return false;
      // An absent target means the member does not exist on that side: forward it is removed, and
      // backward it is recreated.
      const std::optional<SourceValue>& target = forward ? c.after : c.before;
      auto it = std::find_if(v->members.begin(), v->members.end(), [&](const auto& m) { return m.first == c.key; });
      // A missing member is inserted at its recorded index, clamped to the end, so undoing a
      // removal puts it back in its old place.
      if (target) {
        if (it != v->members.end())
          it->second = *target;
        else
          v->members.insert(v->members.begin() + std::ptrdiff_t(std::min(c.index, v->members.size())),
                            {c.key, *target});
      } else if (it != v->members.end()) {
        v->members.erase(it);
      }
      return true;
    }
    // Item replaces one existing array element in place.
    case SourceChange::Kind::Item:
      if (!v->isArray() || c.index >= v->items.size()) return false;
      v->items[c.index] = forward ? *c.after : *c.before;
      return true;
    case SourceChange::Kind::Insert:
    case SourceChange::Kind::Erase: {
      if (!v->isArray()) return false;
      // Undoing an erase is an insert of the before value, and undoing an insert is an erase, so
      // both kinds share one path.
      const bool inserting = (c.kind == SourceChange::Kind::Insert) == forward;
      if (inserting) {
        // Inserting at size is allowed and appends; erasing needs an existing index.
        if (c.index > v->items.size()) return false;
        v->items.insert(v->items.begin() + std::ptrdiff_t(c.index),
                        c.kind == SourceChange::Kind::Insert ? *c.after : *c.before);
      } else {
        if (c.index >= v->items.size()) return false;
        v->items.erase(v->items.begin() + std::ptrdiff_t(c.index));
      }
      return true;
    }
  }
  return false;
}

// ---- comments -------------------------------------------------------------------

bool hasComments(std::string_view text) {
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*')) {
      return true;
    }
  }
  return false;
}

// ---- EditorDocument -------------------------------------------------------------

EditorDocument::EditorDocument() = default;
EditorDocument::~EditorDocument() = default;
EditorDocument::EditorDocument(EditorDocument&&) noexcept = default;
EditorDocument& EditorDocument::operator=(EditorDocument&&) noexcept = default;

namespace {
// Shows at most `most` diagnostics and then a count of the rest: six errors give four lines and
// "(2 more)".
std::string errorText(const std::vector<Diagnostic>& errors, size_t most = 4) {
  std::string s;
  for (size_t i = 0; i < errors.size() && i < most; ++i) s += (i ? "\n" : "") + errors[i].text();
  if (errors.size() > most) s += "\n(" + std::to_string(errors.size() - most) + " more)";
  return s.empty() ? "does not build" : s;
}
}  // namespace

// After reading and opening, the file's modification time and size are recorded, so changedOnDisk
// can later tell whether something else wrote the file.
bool EditorDocument::open(const std::string& path, std::string& error) {
  auto bytes = readFileBytes(path);
  if (!bytes) {
    error = path + ": cannot read the file";
    return false;
  }
  if (!openText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path, error))
    return false;
  int64_t size = -1;
  savedTime_ = diskStamp(size);
  savedSize_ = size;
  return true;
}

// The text is parsed as an editable tree and also compiled. Only when both work does the document
// switch to it, so a failure leaves the previous document as it was.
bool EditorDocument::openText(std::string_view text, const std::string& path, std::string& error) {
  ParseResult parsed = parseSource(text);
  CompileResult r = compileSource(text, path);
  // The message uses the compiler's errors only.
  if (!parsed.value || !r.show) {
    error = errorText(r.errors);
    return false;
  }
  path_ = path;
  root_ = std::move(*parsed.value);
  model_ = std::move(r.show);
  findings_ = std::move(r.findings);
  hadComments_ = hasComments(text);
  // A freshly opened document has no history and counts as saved at state 0.
  undo_.clear();
  redo_.clear();
  savedState_ = 0;
  gestureOpen_ = false;
  selection_.reset();
  return true;
}

// Encodes the current compiled model.
std::vector<uint8_t> EditorDocument::stream() const { return encodeShow(*model_); }

// Returns a zero time and size -1 when there is no path or stat fails, so a missing file also
// differs from a recorded stamp.
std::timespec EditorDocument::diskStamp(int64_t& size) const {
  struct stat st {};
  size = -1;
  if (path_.empty() || ::stat(path_.c_str(), &st) != 0) return {};
  size = int64_t(st.st_size);
  return st.st_mtim;
}

bool EditorDocument::changedOnDisk() const {
  int64_t size = -1;
  const std::timespec t = diskStamp(size);
  // Any difference in size, seconds or nanoseconds counts as changed.
  return size != savedSize_ || t.tv_sec != savedTime_.tv_sec || t.tv_nsec != savedTime_.tv_nsec;
}

bool EditorDocument::save(std::string& error) {
  const std::string out = text();
  if (!writeFileBytes(path_, out.data(), out.size())) {
    error = "cannot write " + path_;
    return false;
  }
  // Marks the current history state as the saved one.
  savedState_ = stateId();
  int64_t size = -1;
  savedTime_ = diskStamp(size);
  savedSize_ = size;
  return true;
}

namespace {
void collectAssets(const std::vector<std::unique_ptr<OpNode>>& list, std::vector<std::string>& out) {
  for (const auto& n : list) {
    // Only relative paths are collected, each once; absolute paths are left out.
    for (const std::string* p : {&n->pngPath, &n->meshPath})
      if (!p->empty() && (*p)[0] != '/' && std::find(out.begin(), out.end(), *p) == out.end()) out.push_back(*p);
    collectAssets(n->inputs, out);
  }
}
}  // namespace

// Collects the assets of both the loading part and the main part of the show.
std::vector<std::string> EditorDocument::assetPaths() const {
  std::vector<std::string> out;
  if (!model_) return out;
  collectAssets(model_->loading.roots, out);
  collectAssets(model_->main.roots, out);
  return out;
}

// Writes the show to a new path. When the folder changes, relative assets are copied along, so
// their paths stay valid next to the new file.
bool EditorDocument::saveAs(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const std::string from = directoryOf(path_), to = directoryOf(path);
  // If the comparison fails, for instance because the target folder does not exist yet, ec is set
  // and the result is false, so the assets are copied.
  const bool sameFolder = fs::equivalent(from.empty() ? "." : from, to.empty() ? "." : to, ec);
  // Everything is read and checked before anything is written.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> copies;
  if (!sameFolder) {
    for (const std::string& rel : assetPaths()) {
      auto bytes = readFileBytes(resolvePath(from, rel));
      if (!bytes) {
        error = "cannot read the asset " + resolvePath(from, rel);
        return false;
      }
      const std::string target = resolvePath(to, rel);
      // An identical file already at the target is left as it is; a different one stops the whole
      // save.
      if (auto there = readFileBytes(target)) {
        if (*there == *bytes) continue;
        error = target + " exists with other contents; not overwritten (nothing saved)";
        return false;
      }
      copies.emplace_back(target, std::move(*bytes));
    }
  }
  // Copies are written only after every asset has been checked, and a failed write stops before
  // the show file is written.
  for (auto& [target, bytes] : copies) {
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (!writeFileBytes(target, bytes.data(), bytes.size())) {
      error = "cannot write " + target;
      return false;
    }
  }
  if (!to.empty()) fs::create_directories(to, ec);
  const std::string out = text();
  if (!writeFileBytes(path, out.data(), out.size())) {
    error = "cannot write " + path;
    return false;
  }
  path_ = path;
  hadComments_ = false;  // the new file was written without them
  savedState_ = stateId();
  int64_t size = -1;
  savedTime_ = diskStamp(size);
  savedSize_ = size;
  return true;
}

// ---- lookups --------------------------------------------------------------------

const SourceValue* EditorDocument::operatorSource(const OpRef& op) const {
  // An empty reference is the graph itself, not an operator.
  if (op.empty()) return nullptr;
  const SourceValue* v = nodeAt(root_, operatorPath(op));
  return v && v->isObject() ? v : nullptr;
}

// The compiled model's main roots mirror the source's graph list, so the same index path reaches
// the operator's node.
const OpNode* EditorDocument::operatorNode(const OpRef& op) const {
  if (op.empty() || !model_) return nullptr;
  const std::vector<std::unique_ptr<OpNode>>* list = &model_->main.roots;
  const OpNode* node = nullptr;
  for (size_t i : op) {
    if (i >= list->size()) return nullptr;
    node = (*list)[i].get();
    list = &node->inputs;
  }
  return node;
}

namespace {
template <class Match>
bool findIn(const std::vector<std::unique_ptr<OpNode>>& list, OpRef& at, const Match& match) {
  for (size_t i = 0; i < list.size(); ++i) {
    at.push_back(i);
    if (match(*list[i]) || findIn(list[i]->inputs, at, match)) return true;
    at.pop_back();
  }
  return false;
}
}  // namespace

// When ids repeat, the first match in pre-order wins.
std::optional<OpRef> EditorDocument::findById(std::string_view id) const {
  OpRef at;
  if (model_ && findIn(model_->main.roots, at, [&](const OpNode& n) { return n.id == id; })) return at;
  return std::nullopt;
}

std::optional<OpRef> EditorDocument::findByNumber(int32_t number) const {
  OpRef at;
  if (model_ && findIn(model_->main.roots, at, [&](const OpNode& n) { return n.number == number; })) return at;
  return std::nullopt;
}

// bpm must be positive to replace the default, while offset is taken as written; missing or
// unreadable members keep Tempo's defaults.
Tempo EditorDocument::tempo() const {
  Tempo t;
  if (const SourceValue* e = root_.find("editor"); e && e->isObject()) {
    if (const SourceValue* b = e->find("bpm")) {
      if (auto f = floatFromValue(*b); f && *f > 0)
        t.bpm = *f;
      else if (b->type == SourceValue::Type::Int && b->integer > 0)
        t.bpm = double(b->integer);
    }
    if (const SourceValue* o = e->find("offset")) {
      if (auto f = floatFromValue(*o))
        t.offset = *f;
      else if (o->type == SourceValue::Type::Int)
        t.offset = double(o->integer);
    }
  }
  return t;
}

// Collects every string id of an object that also has a "type", anywhere in the tree, then returns
// the lowest free number: for class "Blur" with blur_1 taken, it gives "blur_2".
std::string EditorDocument::freshId(std::string_view cls) const {
  std::vector<std::string> ids;
  std::vector<const SourceValue*> stack{&root_};
  while (!stack.empty()) {
    const SourceValue* v = stack.back();
    stack.pop_back();
    if (v->isObject()) {
      if (const SourceValue* id = v->find("id"); id && id->isString() && v->find("type")) ids.push_back(id->text);
      for (const auto& m : v->members) stack.push_back(&m.second);
    } else if (v->isArray()) {
      for (const SourceValue& i : v->items) stack.push_back(&i);
    }
  }
  std::string base(cls);
  // Only the first letter is lowered.
  if (!base.empty()) base[0] = char(std::tolower(static_cast<unsigned char>(base[0])));
  for (int n = 1;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (std::find(ids.begin(), ids.end(), candidate) == ids.end()) return candidate;
  }
}

// ---- commit, effect -------------------------------------------------------------

bool EditorDocument::recompile(std::string& error, EditEffect& effect) {
  // Compiles the serialised current tree. On success the effect is measured against the old model
  // before the new one replaces it.
  CompileResult r = compileSource(text(), path_);
  if (!r.show) {
    error = errorText(r.errors);
    return false;
  }
  // effectOf edits the old model, which is discarded right after.
  effect = effectOf(*model_, *r.show);
  model_ = std::move(r.show);
  findings_ = std::move(r.findings);
  return true;
}

// The changes are already in root_. This compiles the result and then either records the changes
// as an undo step or plays them back in reverse, so the tree is as it was before.
CommandResult EditorDocument::commit(std::vector<SourceChange> changes, const std::string& gesture, bool merge) {
  CommandResult result;
  // With no changes, nothing is compiled or recorded.
  if (changes.empty()) return result;
  if (!recompile(result.error, result.effect)) {
    for (size_t i = changes.size(); i-- > 0;) applyChange(root_, changes[i], false);
    result.ok = false;
    return result;
  }
  // Any new edit ends the redo history.
  redo_.clear();
  // Merging needs an open gesture of the same name on the last step, so consecutive drags of one
  // key become one undo step. A commit without a gesture, an undo or a redo closes the gesture.
  if (merge && gestureOpen_ && !gesture.empty() && !undo_.empty() && undo_.back().gesture == gesture) {
    for (SourceChange& c : changes) undo_.back().changes.push_back(std::move(c));
    // The merged step gets a fresh id because its content changed.
    undo_.back().id = nextId_++;
  } else {
    undo_.push_back({std::move(changes), gesture, nextId_++});
  }
  gestureOpen_ = !gesture.empty();
  return result;
}

namespace {

// Compares bits: NaN equals NaN with the same bits, while 0 and -0 differ.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Curves match only with the same count and behaviours, and with every key field equal bit for
// bit.
bool sameCurves(const std::vector<Curve>& a, const std::vector<Curve>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].before != b[i].before || a[i].after != b[i].after || a[i].keys.size() != b[i].keys.size()) return false;
    for (size_t k = 0; k < a[i].keys.size(); ++k) {
      const Key &x = a[i].keys[k], &y = b[i].keys[k];
      if (!sameFloat(x.time, y.time) || !sameFloat(x.value, y.value) || !sameFloat(x.tension, y.tension) ||
          !sameFloat(x.continuity, y.continuity) || !sameFloat(x.bias, y.bias) || x.flag != y.flag ||
          x.interpolation != y.interpolation)
        return false;
    }
  }
  return true;
}

bool sameValue(const Value& a, const Value& b) {
  // All four slots of ints and floats are compared, whatever the kind.
  if (a.tag != b.tag || a.text != b.text || a.linkNumber != b.linkNumber) return false;
  for (int k = 0; k < 4; ++k)
    if (a.ints[k] != b.ints[k] || !sameFloat(a.floats[k], b.floats[k])) return false;
  return sameCurves(a.curves, b.curves);
}

// A value the loaded operator can take as it is: a constant for a constant,
// or curves for as many curves (the animation operators stay, their keys change).
bool liveChangeable(const Value& from, const Value& to) {
  if (from.tag == uint8_t(Tag::Constant) && to.tag == uint8_t(Tag::Constant)) return true;
  return from.tag == uint8_t(Tag::Animation) && to.tag == uint8_t(Tag::Animation) &&
         from.curves.size() == to.curves.size();
}

// Walks both trees in pre-order; every value that differs and can change live
// is listed and copied into `before`, so that what remains different shows
// in the encoded streams.
void collectLive(std::vector<std::unique_ptr<OpNode>>& before, const std::vector<std::unique_ptr<OpNode>>& after,
                 std::vector<LiveValue>& out) {
  // Lists of different lengths end the walk at this level; whatever differs there is left for the
  // stream comparison.
  if (before.size() != after.size()) return;
  for (size_t i = 0; i < before.size(); ++i) {
    OpNode& a = *before[i];
    const OpNode& b = *after[i];
    // Operators whose class changed are skipped, and their inputs are not visited.
    if (a.cls != b.cls) continue;
    auto consider = [&](Value& va, const Value& vb, int param, ParamKind kind) {
      if (sameValue(va, vb) || !liveChangeable(va, vb)) return;
      out.push_back({b.number, param, kind, vb});
      // Copying into before lets the later stream comparison ignore this value.
      va = vb;
    };
    if (a.cls->record == OwnRecord::TaggedFloat) consider(a.value, b.value, -1, ParamKind::Float);
    if (a.cls->record == OwnRecord::String) consider(a.value, b.value, -1, ParamKind::String);
    if (a.params.size() == b.params.size())
      for (size_t p = 0; p < a.params.size(); ++p) consider(a.params[p], b.params[p], int(p), a.cls->params[p].kind);
    collectLive(a.inputs, b.inputs, out);
  }
}

std::vector<uint8_t> comparableStream(ShowModel& show) {
  // The progress total follows the stream's size (a longer text moves it);
  // the loaded show keeps the one it has, so it is left out of the comparison.
  const bool given = show.progressTotalGiven;
  const int32_t total = show.progressTotal;
  show.progressTotalGiven = true;
  show.progressTotal = 0;
  std::vector<uint8_t> s = encodeShow(show);
  // Restores the two fields, since show is a model in use.
  show.progressTotalGiven = given;
  show.progressTotal = total;
  return s;
}

}  // namespace

// Decides whether an edit can be applied to a running show by patching values and clip times, or
// whether it needs a rebuild. Every change it can express is copied into before, and then the two
// streams are compared. If anything else still differs, the patch lists are dropped and the kind
// becomes Rebuild.
EditEffect EditorDocument::effectOf(ShowModel& before, ShowModel& after) const {
  EditEffect effect;
  // Identical streams mean the edit changes nothing in the show, so an empty effect is returned.
  if (encodeShow(before) == encodeShow(after)) return effect;
  collectLive(before.main.roots, after.main.roots, effect.values);
  // Clip timing is patched only where the track counts and clip counts match.
  if (before.timeline.size() == after.timeline.size()) {
    for (size_t t = 0; t < before.timeline.size(); ++t) {
      std::vector<Clip>& a = before.timeline[t].clips;
      const std::vector<Clip>& b = after.timeline[t].clips;
      if (a.size() != b.size()) continue;
      for (size_t c = 0; c < a.size(); ++c) {
        if (sameFloat(a[c].start, b[c].start) && sameFloat(a[c].end, b[c].end) && sameFloat(a[c].offset, b[c].offset) &&
            sameFloat(a[c].scale, b[c].scale))
          continue;
        // The new timing is listed and copied into before, so only other differences remain for
        // the comparison below.
        effect.clips.push_back({t, c, b[c].start, b[c].end, b[c].offset, b[c].scale});
        a[c].start = b[c].start;
        a[c].end = b[c].end;
        a[c].offset = b[c].offset;
        a[c].scale = b[c].scale;
      }
    }
  }
  const bool accounted = comparableStream(before) == comparableStream(after);
  effect.kind = accounted ? EditEffect::Kind::Live : EditEffect::Kind::Rebuild;
  if (!accounted) {
    effect.values.clear();
    effect.clips.clear();
  }
  return effect;
}

// ---- undo, redo -----------------------------------------------------------------

CommandResult EditorDocument::undo() {
  CommandResult result;
  // Undo closes any open gesture, so the next edit starts a new step.
  gestureOpen_ = false;
  if (undo_.empty()) return result;
  Step step = std::move(undo_.back());
  undo_.pop_back();
  // Changes are undone last first, since later ones may rest on earlier ones, such as a member
  // that was added and then written into.
  for (size_t i = step.changes.size(); i-- > 0;) applyChange(root_, step.changes[i], false);
  if (!recompile(result.error, result.effect)) {
    // A state the document was in before builds; should it not, the step stays.
    for (const SourceChange& c : step.changes) applyChange(root_, c, true);
    undo_.push_back(std::move(step));
    result.ok = false;
    return result;
  }
  redo_.push_back(std::move(step));
  return result;
}

CommandResult EditorDocument::redo() {
  CommandResult result;
  gestureOpen_ = false;
  if (redo_.empty()) return result;
  Step step = std::move(redo_.back());
  redo_.pop_back();
  // Redo replays the changes in their recorded order.
  for (const SourceChange& c : step.changes) applyChange(root_, c, true);
  if (!recompile(result.error, result.effect)) {
    for (size_t i = step.changes.size(); i-- > 0;) applyChange(root_, step.changes[i], false);
    // On a failed build the step goes back on the redo stack unchanged.
    redo_.push_back(std::move(step));
    result.ok = false;
    return result;
  }
  undo_.push_back(std::move(step));
  return result;
}

}  // namespace pelmar::show
