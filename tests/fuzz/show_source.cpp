// Fuzz target of pelmar-show's source compiler: any text is compiled as a
// show source. Whatever the text, the compiler must return diagnostics or a
// show; and a show it accepts must encode to a stream that its own decoder
// reads back and the player's loader accepts when it builds every class the
// show uses (the tool and the player must not disagree about what is a valid
// show; the tool knows every class, the player refuses those it does not
// build yet). Asset paths are taken from an
// empty folder, so only absolute paths reach real files.
//
// The corpus (corpus/show_source/) holds every show source of the repository.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "graph/demo_context.h"
#include "graph/factory.h"
#include "graph/loader.h"
#include "show/compiler.h"
#include "show/show_binary.h"

namespace {

const std::string& sourcePath() {
  static const std::string path = [] {
    const auto dir = std::filesystem::temp_directory_path() / ("pelmar-fuzz-source-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "show.json").string();
  }();
  return path;
}

[[noreturn]] void disagree(const char* what, const std::string& detail) {
  std::fprintf(stderr, "show_source: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  show::CompileResult compiled =
      show::compileSource(std::string_view(reinterpret_cast<const char*>(data), size), sourcePath());
  if (!compiled.show) return 0;
  const std::vector<uint8_t> stream = show::encodeShow(*compiled.show);
  show::DecodeResult decoded = show::decodeShow(stream);
  if (!decoded.show) disagree("the compiled show does not decode", decoded.error);
  DemoContext::reset();
  {
    GraphLoader loader;
    if (!loader.openData(stream) || !loader.loadMain(false))
      disagree("the player refuses the compiled show", loader.error());
  }
  DemoContext::reset();
  return 0;
}
