// Fuzz target of TextSubLine: the input holds the token index (4 bytes), the
// separator pattern (up to a zero byte) and the text (the rest). Whatever
// the pattern, the split must end within its bounds with a token, an empty
// text or "failed to split", without a crash or an unbounded stack.
//
// The corpus (corpus/text_subline/) holds ordinary separators, the patterns
// of the repository's shows and patterns that backtrack exponentially.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fuzz_graph.h"
#include "signal/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  fuzz::InputFields fields(data, size);
  const int32_t index = fields.i32();
  const std::string pattern = fields.text();
  const std::string text = fields.rest();
  StringOperator input;
  input.setText(SimpleString(text.c_str()));
  TextSubLine split;
  split.addInput(&input);
  split.param(paramKey<TextSubLine::kParams, "separator">())->setText(SimpleString(pattern.c_str()));
  split.param(paramKey<TextSubLine::kParams, "index">())->setValue(index);
  const char* token = split.getText();
  // A token is a piece of the text, so never longer (the text stops at its
  // first zero byte, as a show's strings do).
  if (std::strcmp(token, "failed to split") != 0 && std::strlen(token) > std::strlen(text.c_str())) {
    std::fprintf(stderr, "text_subline: token longer than the text\n");
    std::abort();
  }
  return 0;
}
