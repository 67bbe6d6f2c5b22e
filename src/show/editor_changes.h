// The editor's change builder (shared by editor_model.cpp and
// editor_commands.cpp): each change is applied to the tree as it is made, so
// the next one sees the tree it leaves, and recorded for undo.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "show/editor_model.h"

namespace pelmar::show {

class ChangeList {
 public:
  explicit ChangeList(SourceValue& root) : root_(root) {}

  // Sets (or, with no value, removes) member `key` of the object at
  // `container`; a new member goes to `position` (clamped to the end).
  bool member(const SourcePath& container, const std::string& key, std::optional<SourceValue> value,
              size_t position = SIZE_MAX) {
    const SourceValue* obj = nodeAt(root_, container);
    if (!obj || !obj->isObject()) return false;
    SourceChange c;
    c.container = container;
    c.kind = SourceChange::Kind::Member;
    c.key = key;
    c.index = std::min(position, obj->members.size());
    for (size_t i = 0; i < obj->members.size(); ++i)
      if (obj->members[i].first == key) {
        c.before = obj->members[i].second;
        c.index = i;
      }
    if (!c.before && !value) return true;
    c.after = std::move(value);
    return push(std::move(c));
  }
  bool item(const SourcePath& container, size_t index, SourceValue value) {
    const SourceValue* arr = nodeAt(root_, container);
    if (!arr || !arr->isArray() || index >= arr->items.size()) return false;
    SourceChange c;
    c.container = container;
    c.kind = SourceChange::Kind::Item;
    c.index = index;
    c.before = arr->items[index];
    c.after = std::move(value);
    return push(std::move(c));
  }
  bool insert(const SourcePath& container, size_t index, SourceValue value) {
    const SourceValue* arr = nodeAt(root_, container);
    if (!arr || !arr->isArray() || index > arr->items.size()) return false;
    SourceChange c;
    c.container = container;
    c.kind = SourceChange::Kind::Insert;
    c.index = index;
    c.after = std::move(value);
    return push(std::move(c));
  }
  bool erase(const SourcePath& container, size_t index) {
    const SourceValue* arr = nodeAt(root_, container);
    if (!arr || !arr->isArray() || index >= arr->items.size()) return false;
    SourceChange c;
    c.container = container;
    c.kind = SourceChange::Kind::Erase;
    c.index = index;
    c.before = arr->items[index];
    return push(std::move(c));
  }
  // Takes every change back (a command that found a problem half way).
  void revert() {
    for (size_t i = changes_.size(); i-- > 0;) applyChange(root_, changes_[i], false);
    changes_.clear();
  }
  std::vector<SourceChange> take() { return std::move(changes_); }
  SourceValue& root() { return root_; }

 private:
  bool push(SourceChange c) {
    if (!applyChange(root_, c, true)) return false;
    changes_.push_back(std::move(c));
    return true;
  }
  SourceValue& root_;
  std::vector<SourceChange> changes_;
};

inline SourcePath pathPlus(SourcePath p, const std::string& key) {
  p.push_back({key, 0});
  return p;
}
inline SourcePath pathPlus(SourcePath p, size_t index) {
  p.push_back({"", index});
  return p;
}

}  // namespace pelmar::show
