// pelmar-show eval: placeholder until the evaluation code lands below.
#include "show/show_tool.h"

namespace pelmar::show {
int runEval(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "pelmar-show: eval is not built yet\n";
  return 1;
}
}  // namespace pelmar::show
