// Memory a loaded graph will hold once it is precalculated, estimated before
// anything is computed, so that a small file asking for gigabytes of buffers
// is refused with a message instead of exhausting the machine.
//
// The estimate is the early answer; while the show plays, every buffer is
// charged to the memory account (base/memory_account.h) with the same budget.
//
//   MemoryEstimate       - total bytes and the largest holders, grouped
//   estimateMemory       - walks the operators: bitmap buffers, mesh vertex
//                          arrays, arrays, texts, render textures, shadow
//                          maps (defined in src/registry, which knows every
//                          family; the rest lives in graph)
//   pngImageBytes        - the buffer a PNG will decode into, from its header
//   memoryRefusal        - the message for an estimate above the budget
//   defaultMemoryBudget  - half of what the process may use (physical memory,
//                          or a lower address-space or cgroup limit)
//   parseMemorySize      - "512M", "4G", "1.5G", "100000" (bytes)
//   formatBytes          - "5.0 GB", "512 MB", "12 KB"
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmar {

class Operator;

struct MemoryEstimate {
  // One kind of holder: the class and what decides its size, e.g.
  // "Canvas of 8192 × 8192", with how many there are and their bytes.
  struct Group {
    std::string what;
    int count = 0;
    uint64_t bytes = 0;
  };
  uint64_t total = 0;
  std::vector<Group> groups;  // largest total first

  void add(const std::string& what, uint64_t bytes);
  void sort();
  // "5.0 GB of pixel buffers, vertices and textures (20 Canvas of 8192 ×
  // 8192, 3 RenderTarget of 2048 × 2048)", naming at most `n` groups.
  std::string describe(size_t n = 3) const;
  // Only the part in brackets, with its leading space; "" without groups.
  std::string largest(size_t n = 3) const;
};

// Everything the operators (and their inputs) will hold after precalculation:
// each bitmap's pixel buffer by the bitmap sizing rules (its own size record
// or image, else the size of its bitmap input 0, else the default size),
// each mesh's vertices from its counts, each array from its count, each
// text from its inputs' lengths, each render target's colour, depth and
// multisample buffers and each spot light's depth map from their sizes, each
// effect's texture from its input's output size (fxResize: its own), each
// uploaded bitmap's texture. Counts and sizes are read at their largest: an
// animated one by the largest of its keys.
// Every operator must already be linked; the graph must be acyclic.
MemoryEstimate estimateMemory(const std::vector<Operator*>& operators, int32_t screenWidth, int32_t screenHeight);

// Bytes of the pixel buffer a PNG at `data` decodes into, from its header;
// 0 when the bytes do not start with a PNG signature and header.
uint64_t pngImageBytes(const uint8_t* data, size_t size, int32_t* width = nullptr, int32_t* height = nullptr);

// "the show needs 5.0 GB of pixel buffers, vertices and textures (20 Canvas
// of 8192 × 8192); the limit is 4.0 GB (--memory-limit SIZE changes it)".
std::string memoryRefusal(const MemoryEstimate& estimate, uint64_t budget);

uint64_t physicalMemory();
uint64_t defaultMemoryBudget();

// A size with an optional suffix K, M, G or T (powers of 1024, case does not
// matter, an optional trailing B); false for anything else or for 0.
bool parseMemorySize(const std::string& text, uint64_t& bytes);

std::string formatBytes(uint64_t bytes);

}  // namespace pelmar
