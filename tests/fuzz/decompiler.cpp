// Fuzz target of pelmar-show's decompiler: any decompressed show data is
// decoded and, when the decoder takes it, written back as source. Whatever
// the bytes, decoding and decompiling must return; and when the written
// source (with the asset files beside it) compiles again, it must give the
// stream back byte for byte. The decoder only checks the layout, so a stream
// may decode and still be refused by the compiler's checks (a cycle, a PNG
// that does not decode): that is not a finding.
//
// The corpus (corpus/decompiler/) starts from every show in the repository.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "show/assets.h"
#include "show/compiler.h"
#include "show/decompiler.h"
#include "show/show_binary.h"

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("pelmar-fuzz-dump-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "decompiler: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar::show;
  const std::vector<uint8_t> stream(data, data + size);
  DecodeResult decoded = decodeShow(stream);
  if (!decoded.show) return 0;
  DumpResult dumped = decompile(*decoded.show);
  if (dumped.source.empty()) return 0;
  for (auto& [name, bytes] : dumped.files)
    if (!writeFileBytes((scratch() / name).string(), bytes.data(), bytes.size())) fail("cannot write an asset", name);
  CompileResult rebuilt = compileSource(dumped.source, (scratch() / "dumped.json").string());
  if (rebuilt.show && encodeShow(*rebuilt.show) != stream) fail("the rebuilt stream differs", dumped.source);
  return 0;
}
