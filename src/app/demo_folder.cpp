// The bundled show's folder, looked up from the running program's location.
#include "app/demo_folder.h"

#include <filesystem>
#include <system_error>

#ifndef PELMAR_DEMO_FROM_BIN
#define PELMAR_DEMO_FROM_BIN "../share/pelmar/demo"
#endif

namespace pelmar {

namespace fs = std::filesystem;

std::string runningProgramPath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::vector<std::string> demoFolderCandidates(const std::string& programPath) {
  if (programPath.empty()) return {};
  const fs::path bin = fs::path(programPath).parent_path();
  // The installed layout first: a build folder never has share/pelmar/demo
  // above it, while an installed bin/ may well hold a stray demo/ beside it.
  return {(bin / PELMAR_DEMO_FROM_BIN).lexically_normal().string(), (bin / "demo").string()};
}

std::string findDemoFolder(const std::string& programPath) {
  for (const std::string& dir : demoFolderCandidates(programPath)) {
    std::error_code ec;
    if (fs::is_regular_file(fs::path(dir) / "data.bin", ec)) return dir;
  }
  return {};
}

}  // namespace pelmar
