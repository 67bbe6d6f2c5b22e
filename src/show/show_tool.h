// The pelmar-show command line: build, dump, check, schema, eval.
// Exit codes: 0 fine, 1 problems found (or a result that cannot be given),
// 2 usage errors.
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace pelmar::show {

int runShowTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// `pelmar-show eval ...` (eval.cpp); args start after "eval".
int runEval(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace pelmar::show
