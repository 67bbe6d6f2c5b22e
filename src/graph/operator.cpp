// Operator base: invalidation walk, parameter table, default load and link
// resolution; LinkTable lookups.
#include "graph/operator.h"

#include "base/memory_account.h"
#include "graph/params.h"
#include "graph/profiler.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// LinkTable

Operator* LinkTable::lookup(int32_t number, const char* what) {
  if (number < 1 || size_t(number) >= table_.size() || !table_[size_t(number)]) {
    fail(std::string(what) + ": operator number " + std::to_string(number) + " is outside 1.." +
         std::to_string(table_.empty() ? 0 : table_.size() - 1));
    return nullptr;
  }
  return table_[size_t(number)];
}

void LinkTable::fail(const std::string& message) {
  if (failed_) return;
  failed_ = true;
  error_ = message;
}

// ---------------------------------------------------------------------------
// Operator

Operator::~Operator() { Operator::deleteParams(); }

void Operator::invalidate() {
  revision_ += 1;
  dirty_ = true;
  // Index loop: an invalidate below may append to this list.
  for (size_t i = 0; i < dependents.size(); ++i)
    if (Operator* d = dependents[i]) d->invalidate();
}

void Operator::load(Reader& reader) {
  for (int i = 0; i < paramCount_ && !reader.failed(); ++i)
    if (params_[i]) params_[i]->load(reader);
}

void Operator::resolveLinks(LinkTable& table) {
  for (int i = 0; i < paramCount_; ++i)
    if (params_[i]) params_[i]->resolveLinks(table);
}

void Operator::attachToParams() {
  for (int i = 0; i < paramCount_; ++i)
    if (params_[i]) params_[i]->dependents.push_back(this);
}

void Operator::deleteParams() {
  for (int i = 0; i < paramCount_; ++i) {
    delete params_[i];
    params_[i] = nullptr;
  }
}

void Operator::addInput(Operator* input) {
  inputs.push_back(input);
  input->dependents.push_back(this);
}

void Operator::initParams(const ParamSpec* table) {
  const int n = ::pelmar::paramCount(table);
  params_ = std::make_unique<Operator*[]>(size_t(n));
  paramCount_ = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) params_[i] = makeParamOperator(table[i]);
  attachToParams();
}

Operator* makeParamOperator(const ParamSpec& entry) {
  // The engine starts from what the file format gives a parameter that no
  // record sets: 0 in every component, an empty text. The table's defaults
  // are authoring defaults; pelmar-show's source reader applies them.
  switch (entry.kind) {
    case ParamKind::Int: return new IntOperator;
    case ParamKind::Float: return new FloatOperator;
    case ParamKind::Color: return new ColorOperator;
    case ParamKind::Vector2Int: return new Vector2IntOperator;
    case ParamKind::Vector3Int: return new Vector3IntOperator;
    case ParamKind::Vector2Float: return new Vector2FloatOperator;
    case ParamKind::Vector3Float: return new Vector3FloatOperator;
    case ParamKind::Vector4Float: return new Vector4FloatOperator;
    case ParamKind::String: return new StringOperator;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Pulling an input

void pullUpdate(Operator* op) {
  if (!op) return;
  profile::Slice slice(op, profile::Kind::Update);
  memory::OwnerScope owner(op);
  try {
    op->update();
  } catch (const MemoryRefused&) {
    // The refusal was reported where it happened; what the operator built
    // before it is dropped, and it stays clean until its inputs change.
    op->dropOutput();
    op->markClean();
  }
}

}  // namespace pelmar
