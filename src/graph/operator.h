// Operator: the node of the show graph, with ordered inputs, dependents to
// invalidate, owned embedded parameter operators and a lazily updated result.
//
//   Operator        - base class: invalidate/update protocol, parameter table
//   LinkTable       - the loader's numbered operators, looked up with checks
//   PELMAR_OPERATOR - declares a concrete class's type id and parameter table
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/catalogue.h"
#include "graph/reader.h"

namespace pelmar {

class Operator;
// The parameter class of each ParamKind (specialised in graph/params.h).
template <ParamKind K>
struct ParamClassOf;

// The loader's table of operators by number (numbers start at 1). A lookup of
// a number outside 1..lastNumber, or of an operator of the wrong kind, records
// a link error that the loader reports; it never reads outside the table.
class LinkTable {
 public:
  explicit LinkTable(const std::vector<Operator*>& table) : table_(table) {}

  // The operator with that number, or null (recording an error that names
  // `what`, the link being resolved).
  Operator* lookup(int32_t number, const char* what);
  // As lookup, but the operator must be a T; otherwise null and an error.
  template <class T>
  T* lookupAs(int32_t number, const char* what);

  void fail(const std::string& message);
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  const std::vector<Operator*>& table_;
  bool failed_ = false;
  std::string error_;
};

class Operator {
 public:
  Operator() = default;
  Operator(const Operator&) = delete;
  Operator& operator=(const Operator&) = delete;
  virtual ~Operator();

  virtual void update() {}
  virtual bool isDirty() const { return dirty_; }
  virtual bool isRenderable() const { return false; }
  virtual void invalidate();
  virtual void markClean() { dirty_ = false; }
  virtual TypeId typeId() const = 0;
  // Reads the class's record at the reader's cursor: by default the embedded
  // parameters in table order.
  virtual void load(Reader& reader);
  virtual void resolveLinks(LinkTable& table);
  virtual void attachToParams();
  virtual void deleteParams();
  // Empties the result after an update was refused memory part-way, so no
  // reader sees a half-built output. Classes whose result is a buffer built
  // in their update override it; the default has nothing to empty.
  virtual void dropOutput() {}
  // Bytes of the buffers the operator holds now (pixels, vertices, values,
  // text, uploaded textures), as its own state gives them: what the memory
  // account should have charged for it. Pooled render textures belong to the
  // pool and are not counted here.
  virtual uint64_t heldBytes() const { return 0; }

  // The update protocol every operator follows unless its class documents
  // another: `if (!beginUpdate()) return;` then recompute. Returns false when
  // the operator is clean; otherwise marks it clean before the recompute, so
  // an operator reached again through its own links during the recompute sees
  // itself clean and does not recurse.
  bool beginUpdate() {
    if (!isDirty()) return false;
    markClean();
    return true;
  }

  int32_t revision() const { return revision_; }
  int paramCount() const { return paramCount_; }
  // Parameter i, untyped (the loader, links, generic walks).
  Operator* param(int i) const { return params_[i]; }
  // The parameter `key` names, as the parameter class of its kind
  // (ParamClassOf in graph/params.h): a key of this class's table, made by
  // paramKey, always finds a parameter of that class.
  template <ParamKind K>
  typename ParamClassOf<K>::type* param(ParamKey<K> key) const {
    return static_cast<typename ParamClassOf<K>::type*>(params_[key.index]);
  }
  // Parameter i as a T when there is one of that class, else null: for code
  // that picks a parameter by a number known only at run time.
  template <class T>
  T* paramAs(int i) const {
    return i >= 0 && i < paramCount_ ? dynamic_cast<T*>(params_[i]) : nullptr;
  }

  // Wires `input` as this operator's next input and this operator as one of
  // its dependents, as the loader does for a child in the tree.
  void addInput(Operator* input);

  std::vector<Operator*> inputs;
  std::vector<Operator*> dependents;

 protected:
  // Builds the embedded parameter operators from a catalogue table, with the
  // table's defaults, and attaches this operator to them. Called once by the
  // constructor of every class that has parameters.
  void initParams(const ParamSpec* table);

  bool dirty_ = true;
  int32_t revision_ = 1;

 private:
  std::unique_ptr<Operator*[]> params_;
  uint8_t paramCount_ = 0;
};

// A new parameter operator of the entry's kind holding what the format
// gives when no record sets it: 0, or an empty text (not the entry's
// authoring default, which belongs to pelmar-show's source reader).
Operator* makeParamOperator(const ParamSpec& entry);

template <class T>
T* LinkTable::lookupAs(int32_t number, const char* what) {
  Operator* op = lookup(number, what);
  if (!op) return nullptr;
  T* typed = dynamic_cast<T*>(op);
  if (!typed)
    fail(std::string(what) + ": operator " + std::to_string(number) + " (type id " + std::to_string(op->typeId()) +
         ") is of a kind this link cannot use");
  return typed;
}

// Updates `op` (null: nothing) on its own behalf: what it allocates is
// charged in its name, and when the memory account refuses it part-way
// (MemoryRefused), its output is emptied and it is marked clean, so the
// caller reads an empty input and the show goes on. Every operator pulls its
// inputs through this.
void pullUpdate(Operator* op);

// The input as a T, or null when it is missing or of another kind. Operators
// read their inputs through this, so a file that puts an operator of the
// wrong family under another behaves as if the input were absent.
template <class T>
T* inputAs(const Operator* op, size_t i) {
  return i < op->inputs.size() ? dynamic_cast<T*>(op->inputs[i]) : nullptr;
}

}  // namespace pelmar

// Inside a concrete class: its type id and its parameter table from the
// catalogue (kParams), e.g. `PELMAR_OPERATOR(Radial)`.
#define PELMAR_OPERATOR(Name)                                                     \
 public:                                                                          \
  static constexpr ::pelmar::TypeId kTypeId = ::pelmar::TypeIds::Name;            \
  static constexpr const ::pelmar::ParamSpec* kParams = ::pelmar::kParams_##Name; \
  ::pelmar::TypeId typeId() const override { return kTypeId; }
