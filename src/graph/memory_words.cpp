// The words and figures of the memory estimate that need no operator class:
// a PNG's buffer from its header, sizes as text, the refusal message, the
// default budget.
#include "graph/memory_estimate.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "base/memory_account.h"

namespace pelmar {

void MemoryEstimate::add(const std::string& what, uint64_t bytes) {
  if (bytes == 0) return;
  total += bytes;
  for (Group& g : groups)
    if (g.what == what) {
      ++g.count;
      g.bytes += bytes;
      return;
    }
  groups.push_back({what, 1, bytes});
}

void MemoryEstimate::sort() {
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.bytes > b.bytes; });
}

std::string MemoryEstimate::describe(size_t n) const {
  return formatBytes(total) + " of pixel buffers, vertices and textures" + largest(n);
}

std::string MemoryEstimate::largest(size_t n) const {
  if (groups.empty()) return {};
  std::string s = " (";
  for (size_t i = 0; i < groups.size() && i < n; ++i) {
    if (i) s += ", ";
    s += std::to_string(groups[i].count) + " " + groups[i].what;
  }
  if (groups.size() > n) s += ", ...";
  return s + ")";
}

uint64_t pngImageBytes(const uint8_t* p, size_t size, int32_t* width, int32_t* height) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (size < 24 || !std::equal(kSignature, kSignature + 8, p) || std::string_view((const char*)p + 12, 4) != "IHDR")
    return 0;
  auto be32 = [&](size_t at) {
    return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | uint32_t(p[at + 3]);
  };
  const uint32_t w = be32(16), h = be32(20);
  if (width) *width = int32_t(std::min<uint32_t>(w, INT32_MAX));
  if (height) *height = int32_t(std::min<uint32_t>(h, INT32_MAX));
  return uint64_t(w) * uint64_t(h) * 4;
}

// ---------------------------------------------------------------------------
// [words]

std::string formatBytes(uint64_t bytes) { return memory::formatBytes(bytes); }

std::string memoryRefusal(const MemoryEstimate& estimate, uint64_t budget) {
  return "the show needs " + estimate.describe() + "; the limit is " + formatBytes(budget) +
         " (--memory-limit SIZE changes it)";
}

uint64_t physicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGE_SIZE);
  return pages > 0 && page > 0 ? uint64_t(pages) * uint64_t(page) : 0;
}

namespace {

// The memory this process may use at most, where something less than the
// machine's memory says so: an address-space limit (ulimit -v) or the
// cgroup's memory.max. UINT64_MAX when neither is set.
uint64_t processMemoryCeiling() {
  uint64_t ceiling = UINT64_MAX;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    ceiling = std::min<uint64_t>(ceiling, uint64_t(limit.rlim_cur));
  std::ifstream cgroup("/sys/fs/cgroup/memory.max");
  std::string text;
  if (cgroup >> text && !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])))
    ceiling = std::min<uint64_t>(ceiling, std::strtoull(text.c_str(), nullptr, 10));
  return ceiling;
}

}  // namespace

uint64_t defaultMemoryBudget() {
  // Half of what the process may use, so the rest of the system and the
  // player's own code and GL driver keep room: half the physical memory, or
  // half an address-space or cgroup limit when that is lower. Without an
  // answer, 2 GB.
  const uint64_t phys = physicalMemory();
  const uint64_t most = std::min(phys ? phys : uint64_t(4) << 30, processMemoryCeiling());
  return most / 2;
}

bool parseMemorySize(const std::string& text, uint64_t& bytes) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  std::string suffix(end);
  for (char& c : suffix) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (suffix.size() > 1 && (suffix.ends_with("IB") || suffix.back() == 'B'))
    suffix.erase(suffix.size() - (suffix.ends_with("IB") ? 2 : 1));
  double scale = 1;
  if (suffix == "K")
    scale = 1024.0;
  else if (suffix == "M")
    scale = 1024.0 * 1024;
  else if (suffix == "G")
    scale = 1024.0 * 1024 * 1024;
  else if (suffix == "T")
    scale = 1024.0 * 1024 * 1024 * 1024;
  else if (!suffix.empty() && suffix != "B")
    return false;
  const double b = v * scale;
  if (!std::isfinite(b) || b < 1 || b > 1e18) return false;
  bytes = uint64_t(b);
  return true;
}

}  // namespace pelmar
