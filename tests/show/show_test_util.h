// Helpers of the pelmar-show tests: a scratch folder, running the tool's
// commands in-process, and reading files back.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "show/assets.h"
#include "show/show_binary.h"
#include "show/show_tool.h"

namespace pelmar::show::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("pelmar_show_") + (info ? info->name() : "test");
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  std::filesystem::path path_;
};

struct ToolRun {
  int code;
  std::string out, err;
};

inline ToolRun runTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = runShowTool(args, out, err);
  return {code, out.str(), err.str()};
}

inline std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The decompressed stream of a data.bin, or empty on failure.
inline std::vector<uint8_t> streamOf(const std::string& dataPath) {
  auto file = readFileBytes(dataPath);
  if (!file) return {};
  std::string error;
  std::vector<uint8_t> s;
  decompressShow(file->data(), file->size(), s, error);
  return s;
}

inline std::string sourceDir() { return PELMAR_SOURCE_DIR; }

}  // namespace pelmar::show::testing
