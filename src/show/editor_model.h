// The editor's document: a show source as the author wrote it, changed only
// through commands, each undoable, and compiled after every change.
//
//   OpRef          - an operator of the main graph by position: its index in
//                    "graph", then the input index at each level below
//   SourceChange   - one invertible change of the source tree (a member set
//                    or removed, an array item inserted or erased)
//   EditEffect     - what a change means for a running show: nothing, values
//                    that can be set on the loaded operators, or a rebuild
//   EditorDocument - the source tree, its compiled model, the commands
//                    (select, set value, keys, operators, links, clips,
//                    tempo), undo, redo and save
//
// The tree is the parsed source (json_source.h), so ids, member order, the
// author's forms of values (named values, short keys, colours as text) and
// sections the compiler ignores (the "editor" section with the tempo) stay as
// they are; save writes it with writeSource, so an unchanged document saves
// to the same bytes every time. Comments do not survive a save.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "show/compiler.h"
#include "show/json_source.h"
#include "show/show_model.h"

namespace pelmar::show {

using OpRef = std::vector<size_t>;

// A step into the source tree: an object member by key or an array item.
struct PathStep {
  std::string key;  // empty: an array index
  size_t index = 0;
};
using SourcePath = std::vector<PathStep>;

struct SourceChange {
  SourcePath container;  // the object or array that changes
  enum class Kind { Member, Item, Insert, Erase } kind = Kind::Member;
  std::string key;   // Member: the member's key
  size_t index = 0;  // Member: its position (where a new one goes); Item, Insert, Erase: the item
  std::optional<SourceValue> before, after;  // Member: absent before = added, absent after = removed
};

// A parameter (or the own tagged value, param == -1) of operator `number` in
// the loaded main graph that takes `value` without a rebuild.
struct LiveValue {
  int32_t number = 0;
  int param = -1;
  ParamKind kind = ParamKind::Float;
  Value value;
};
struct LiveClip {
  size_t track = 0, clip = 0;
  float start = 0, end = 0, offset = 0, scale = 1;
};
struct EditEffect {
  enum class Kind { None, Live, Rebuild } kind = Kind::None;
  std::vector<LiveValue> values;
  std::vector<LiveClip> clips;
};

struct CommandResult {
  bool ok = true;
  std::string error;  // why the command was refused (nothing changed)
  EditEffect effect;
};

struct Tempo {
  double bpm = 120, offset = 0;
};

class EditorDocument {
 public:
  EditorDocument();
  ~EditorDocument();
  EditorDocument(EditorDocument&&) noexcept;
  EditorDocument& operator=(EditorDocument&&) noexcept;

  // Reads and compiles the source; false with `error` when it does not parse
  // or build (the editor edits only shows that build).
  bool open(const std::string& path, std::string& error);
  bool openText(std::string_view text, const std::string& path, std::string& error);

  const std::string& path() const { return path_; }
  const SourceValue& source() const { return root_; }
  const ShowModel& model() const { return *model_; }
  const std::vector<Diagnostic>& findings() const { return findings_; }
  // The text a save writes.
  std::string text() const { return writeSource(root_); }
  // The decompressed data.bin of the document as it is now.
  std::vector<uint8_t> stream() const;
  bool dirty() const { return stateId() != savedState_; }
  // The opened file had comments, which a save does not keep.
  bool hadComments() const { return hadComments_; }
  // Writes text() to the file; the document is clean afterwards.
  bool save(std::string& error);
  // Saves to another file, which the document is then: the assets the show
  // names by relative paths (images, meshes) are copied from beside the old
  // file to the same relative paths beside the new one, so the saved source
  // builds the same data.bin. An asset already there with other bytes is
  // not overwritten: the save is refused and nothing is written.
  bool saveAs(const std::string& path, std::string& error);
  // The relative paths of the assets the show reads, each once.
  std::vector<std::string> assetPaths() const;
  // The file was changed on disk by someone else since it was opened or saved.
  bool changedOnDisk() const;

  // ---- selection (not part of the source, not undone) ----
  void select(std::optional<OpRef> op) { selection_ = std::move(op); }
  const std::optional<OpRef>& selection() const { return selection_; }

  // ---- lookups ----
  const SourceValue* operatorSource(const OpRef& op) const;
  const OpNode* operatorNode(const OpRef& op) const;
  std::optional<OpRef> findById(std::string_view id) const;
  std::optional<OpRef> findByNumber(int32_t number) const;
  // The tempo of the "editor" section, or the default when there is none.
  Tempo tempo() const;
  bool hasTempo() const { return root_.find("editor") != nullptr; }

  // ---- commands ----
  // `merge` joins the command to the previous one when both belong to the
  // same gesture (a drag): one undo step takes back the whole drag.
  // Sets parameter `param` (or the own "value"/"text" record) to `value`.
  CommandResult setValue(const OpRef& op, const std::string& param, SourceValue value, bool merge = false);
  // Removes the parameter from the source: it takes the class default again.
  CommandResult resetValue(const OpRef& op, const std::string& param);
  // Keys of an animated parameter, component `component` (0 for a scalar).
  // addKey animates a constant parameter; keys stay in time order (a moved
  // key stops at its neighbours).
  CommandResult addKey(const OpRef& op, const std::string& param, int component, float time, float value);
  CommandResult moveKey(const OpRef& op, const std::string& param, int component, size_t key, float time, float value,
                        bool merge = false);
  // Moves several keys of one curve together by `dt` seconds and `dv`: one
  // command, one undo step. The group stops at the first unselected key on
  // either side, so the keys stay in time order.
  CommandResult moveKeys(const OpRef& op, const std::string& param, int component, const std::vector<size_t>& keys,
                         float dt, float dv, bool merge = false);
  // Stretches several keys of one curve in time about the earliest of them,
  // which stays where it is: every other one's distance from it is
  // multiplied by `factor` (> 0), values unchanged. The factor stops where a
  // stretched key would pass an unselected one, so the keys stay in time
  // order. One command, one undo step (a drag merges into one).
  CommandResult stretchKeys(const OpRef& op, const std::string& param, int component, const std::vector<size_t>& keys,
                            float factor, bool merge = false);
  CommandResult deleteKey(const OpRef& op, const std::string& param, int component, size_t key);
  // "before"/"after" behaviour of a component's curve, by name ("cycle").
  CommandResult setCurveBehaviour(const OpRef& op, const std::string& param, int component, bool after,
                                  const std::string& name);
  CommandResult setKeyInterpolation(const OpRef& op, const std::string& param, int component, size_t key,
                                    const std::string& name);
  // A new operator of class `cls` (its authoring defaults, a fresh id) as
  // input `index` of `parent` (an empty parent: a top-level operator).
  CommandResult addOperator(const OpRef& parent, size_t index, const std::string& cls, OpRef* made = nullptr);
  CommandResult deleteOperator(const OpRef& op);
  // Moves an operator to input `index` of `parent` (index counted before the move).
  CommandResult moveOperator(const OpRef& op, const OpRef& parent, size_t index);
  // A cross link: `source` becomes an input of `target` at `position`
  // (appended when negative). Operators without an id get one.
  CommandResult linkInput(const OpRef& target, const OpRef& source, int position = -1);
  CommandResult unlink(size_t linkIndex);
  // Clip `clip` of track `track`: moved to start at `start` (same length), or
  // given a new span.
  CommandResult moveClip(size_t track, size_t clip, float start, bool merge = false);
  CommandResult resizeClip(size_t track, size_t clip, float start, float end, bool merge = false);
  CommandResult setTempo(Tempo tempo);

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  CommandResult undo();
  CommandResult redo();
  // Ends the current gesture: the next command is a step of its own.
  void endGesture() { gestureOpen_ = false; }

  // Ids of the main graph's operators, for new ids and links.
  std::string freshId(std::string_view cls) const;

 private:
  struct Step {
    std::vector<SourceChange> changes;
    std::string gesture;  // merge key
    uint64_t id = 0;
  };

  // Applies `changes` (forward), compiles, and on success records them as
  // one undo step (or joins the open gesture). On failure the tree is as before.
  // `changes` are already applied to the tree (ChangeList does so as it
  // builds them); on a failed compile they are taken back.
  CommandResult commit(std::vector<SourceChange> changes, const std::string& gesture = {}, bool merge = false);
  // Compiles the tree; on success the new model replaces the old one and
  // `effect` says what changed for a running show.
  bool recompile(std::string& error, EditEffect& effect);
  CommandResult writeValue(const OpRef& op, const std::string& param, SourceValue value, const std::string& gesture,
                           bool merge);
  EditEffect effectOf(ShowModel& before, ShowModel& after) const;
  uint64_t stateId() const { return undo_.empty() ? 0 : undo_.back().id; }
  std::timespec diskStamp(int64_t& size) const;

  std::string path_;
  SourceValue root_;
  std::unique_ptr<ShowModel> model_;
  std::vector<Diagnostic> findings_;
  std::vector<Step> undo_, redo_;
  bool gestureOpen_ = false;
  uint64_t nextId_ = 1, savedState_ = 0;
  bool hadComments_ = false;
  std::optional<OpRef> selection_;
  std::timespec savedTime_{};
  int64_t savedSize_ = -1;
};

// The path of an operator in the tree: "graph", i, "inputs", j, ...
SourcePath operatorPath(const OpRef& op);
// The node at `path`, or null.
const SourceValue* nodeAt(const SourceValue& root, const SourcePath& path);
SourceValue* nodeAt(SourceValue& root, const SourcePath& path);
// Applies one change forward or backward; false when the tree does not have
// the container it names (nothing changed).
bool applyChange(SourceValue& root, const SourceChange& change, bool forward);
// True when the text holds a // or /* comment outside strings.
bool hasComments(std::string_view text);

}  // namespace pelmar::show
