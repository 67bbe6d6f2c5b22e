// The memory account's names for operators.
#include "graph/owner_names.h"

#include <atomic>
#include <string>

#include "base/memory_account.h"
#include "graph/catalogue.h"
#include "graph/operator.h"

namespace pelmar {

namespace {

std::atomic<const std::vector<Operator*>*> gTable{nullptr};

// Owners are operators (the graph's pull and the classes name themselves),
// alive while they allocate.
std::string ownerName(const void* owner) {
  const auto* op = static_cast<const Operator*>(owner);
  const ClassInfo* info = classInfo(op->typeId());
  const std::string name = info ? info->name : "?";
  if (const std::vector<Operator*>* table = gTable.load())
    for (size_t i = 1; i < table->size(); ++i)
      if ((*table)[i] == op) return "operator " + std::to_string(i) + " (" + name + ")";
  return "an operator of class " + name;
}

}  // namespace

void nameOwnersBy(const std::vector<Operator*>* table) {
  gTable.store(table);
  memory::setOwnerNamer(&ownerName);
  memory::forgetReports();
}

void forgetOwnerTable(const std::vector<Operator*>* table) {
  const std::vector<Operator*>* expected = table;
  gTable.compare_exchange_strong(expected, nullptr);
}

}  // namespace pelmar
