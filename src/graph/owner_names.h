// Names for the memory account's refusal reports: an owner (an operator) is
// said as "operator 12 (Canvas)" by its number in the show that is loaded.
#pragma once
#include <vector>

namespace pelmar {

class Operator;

// Refusals from now on name operators by their index in `table` (the
// loader's numbered table; entry 0 is null). Null: by class only.
void nameOwnersBy(const std::vector<Operator*>* table);
// Forgets `table` if it is the one in use (its graph is going away).
void forgetOwnerTable(const std::vector<Operator*>* table);

}  // namespace pelmar
