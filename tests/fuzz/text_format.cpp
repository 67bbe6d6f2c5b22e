// Fuzz target of TextFromFloat: the input holds the value (4 bytes, any
// float bit pattern, NaN and infinities included) and the format (the rest,
// up to a zero byte).
// Whatever the format, formatting must stay within kMaxFormattedLength and
// never read an argument that is not there.
//
// The corpus (corpus/text_format/) holds the formats of the repository's
// shows and formats just inside and outside what the check accepts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fuzz_graph.h"
#include "graph/params.h"
#include "signal/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  fuzz::InputFields fields(data, size);
  const float value = fields.f32();
  const std::string format = fields.text();
  FloatOperator number;
  number.setValue(value);
  TextFromFloat text;
  text.addInput(&number);
  text.param(paramKey<TextFromFloat::kParams, "format">())->setText(SimpleString(format.c_str()));
  if (std::strlen(text.getText()) > kMaxFormattedLength) {
    std::fprintf(stderr, "text_format: text longer than %zu\n", kMaxFormattedLength);
    std::abort();
  }
  return 0;
}
