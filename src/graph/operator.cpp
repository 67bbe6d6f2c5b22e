// Operator base: invalidation walk, parameter table, default load and link
// resolution; LinkTable lookups.
#include "graph/operator.h"

#include "graph/params.h"

namespace pelmar {

// ---------------------------------------------------------------------------
// LinkTable

Operator* LinkTable::lookup(int32_t number, const char* what) {
  if (number < 1 || size_t(number) >= table_.size() || !table_[size_t(number)]) {
    fail(std::string(what) + ": operator number " + std::to_string(number) +
         " is outside 1.." + std::to_string(table_.empty() ? 0 : table_.size() - 1));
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
  const float* d = entry.def;
  switch (entry.kind) {
    case ParamKind::Int: {
      auto* op = new IntOperator;
      op->initValue(int32_t(d[0]));
      return op;
    }
    case ParamKind::Float: {
      auto* op = new FloatOperator;
      op->initValue(d[0]);
      return op;
    }
    case ParamKind::Color: {
      auto* op = new ColorOperator;
      for (int k = 0; k < 4; ++k) op->param<IntOperator>(k)->initValue(int32_t(d[k]));
      return op;
    }
    case ParamKind::Vector2Int:
    case ParamKind::Vector3Int: {
      Operator* op = entry.kind == ParamKind::Vector2Int ? static_cast<Operator*>(new Vector2IntOperator)
                                                        : new Vector3IntOperator;
      for (int k = 0; k < op->paramCount(); ++k) op->param<IntOperator>(k)->initValue(int32_t(d[k]));
      return op;
    }
    case ParamKind::Vector2Float:
    case ParamKind::Vector3Float:
    case ParamKind::Vector4Float: {
      Operator* op = entry.kind == ParamKind::Vector2Float   ? static_cast<Operator*>(new Vector2FloatOperator)
                     : entry.kind == ParamKind::Vector3Float ? static_cast<Operator*>(new Vector3FloatOperator)
                                                            : new Vector4FloatOperator;
      for (int k = 0; k < op->paramCount(); ++k) op->param<FloatOperator>(k)->initValue(d[k]);
      return op;
    }
    case ParamKind::String: {
      auto* op = new StringOperator;
      op->initText(entry.text);
      return op;
    }
  }
  return nullptr;
}

}  // namespace pelmar
