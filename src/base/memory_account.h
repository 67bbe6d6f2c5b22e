// The one account of the memory a show makes the player hold.
//
//   memory::setBudget, budget, used, peak  - the process-wide figures
//   memory::tryCharge, credit              - charge before allocating, credit after freeing
//   MemoryCharge                           - an amount held by one object, credited when it goes
//   MemoryRefused                          - thrown by ChargedAllocator when a charge is refused
//   ChargedAllocator<T>                    - std::allocator that charges every block it hands out
//   memory::OwnerScope                     - names the operator whose work is being charged
//   memory::reportRefusal                  - says once per owner what was refused
//
// Every buffer whose size a show decides (pixel buffers, vertex arrays, float
// arrays, strings, particles, scratch buffers, GL textures and renderbuffers)
// is charged here before it is made and credited when it is freed. A request
// that would pass the budget is refused before anything is allocated: the
// caller leaves its output empty and the show goes on. The account is shared
// by every thread (the bitmap workers charge too), so it is atomic.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace pelmar {

namespace memory {

// The budget in bytes; 0 means no limit (tests and tools that set none).
void setBudget(uint64_t bytes);
uint64_t budget();
// Bytes charged now, and the most charged at any time since the last reset.
uint64_t used();
uint64_t peak();
void resetPeak();

// Charges `bytes` when the total stays within the budget and returns true;
// otherwise charges nothing, reports the refusal for `what` (a short noun:
// "pixel buffer", "render texture") on behalf of `owner` (by default the
// thread's current owner) and returns false.
bool tryCharge(uint64_t bytes, const char* what = "buffer", const void* owner = nullptr);
void credit(uint64_t bytes);

// The operator on whose behalf the current thread allocates (null: none
// known). Set around an operator's update by the graph's pull and around
// each clip's draw, so a refusal can name who asked.
const void* currentOwner();
class OwnerScope {
 public:
  explicit OwnerScope(const void* owner);
  ~OwnerScope();
  OwnerScope(const OwnerScope&) = delete;
  OwnerScope& operator=(const OwnerScope&) = delete;

 private:
  const void* previous_;
};

// Turns an owner into words ("operator 12 (Canvas)"); the graph installs
// one that knows the show's numbers. Without one the owner is "an operator".
using OwnerNamer = std::string (*)(const void* owner);
void setOwnerNamer(OwnerNamer namer);

// Refusals are printed on stderr once per owner (the first one, with its
// size), so a refused operator asked again every frame does not flood the
// terminal. `refusals()` counts every refusal; `forgetReports()` lets the
// next refusal of each owner print again (a reloaded show).
uint64_t refusals();
void forgetReports();
// Charges asked for so far (granted or not): what the benchmarks count to
// give the account's cost per frame.
uint64_t charges();

// "5.0 GB", "512 MB", "12 KB", "100 bytes".
std::string formatBytes(uint64_t bytes);

}  // namespace memory

// Thrown where a refusal cannot leave an output empty in place (a std
// container growing inside an operator's update); the graph's pull catches it
// and empties that operator's output.
class MemoryRefused : public std::bad_alloc {
 public:
  explicit MemoryRefused(uint64_t bytes) : bytes_(bytes) {}
  const char* what() const noexcept override { return "memory budget refused an allocation"; }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_;
};

// An amount held by one object: `set` replaces it (charging only the
// difference when it grows), the destructor credits it.
class MemoryCharge {
 public:
  MemoryCharge() = default;
  ~MemoryCharge() { clear(); }
  MemoryCharge(const MemoryCharge&) = delete;
  MemoryCharge& operator=(const MemoryCharge&) = delete;
  MemoryCharge(MemoryCharge&& other) noexcept : bytes_(other.bytes_) { other.bytes_ = 0; }
  MemoryCharge& operator=(MemoryCharge&& other) noexcept {
    if (this != &other) {
      clear();
      bytes_ = other.bytes_;
      other.bytes_ = 0;
    }
    return *this;
  }

  // Holds `bytes` from now on; false (and the old amount kept) when growing
  // to it is refused.
  bool set(uint64_t bytes, const char* what = "buffer", const void* owner = nullptr) {
    if (bytes > bytes_) {
      if (!memory::tryCharge(bytes - bytes_, what, owner)) return false;
    } else {
      memory::credit(bytes_ - bytes);
    }
    bytes_ = bytes;
    return true;
  }
  void clear() {
    memory::credit(bytes_);
    bytes_ = 0;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

// A std::allocator that charges each block before asking for it and credits
// it when it is given back; a refused charge throws MemoryRefused.
template <class T>
struct ChargedAllocator {
  using value_type = T;
  ChargedAllocator() noexcept = default;
  template <class U>
  ChargedAllocator(const ChargedAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    const uint64_t bytes = uint64_t(n) * sizeof(T);
    if (n > SIZE_MAX / sizeof(T) || !memory::tryCharge(bytes, "array")) throw MemoryRefused(bytes);
    try {
      return std::allocator<T>().allocate(n);
    } catch (...) {
      memory::credit(bytes);
      throw;
    }
  }
  void deallocate(T* p, size_t n) noexcept {
    std::allocator<T>().deallocate(p, n);
    memory::credit(uint64_t(n) * sizeof(T));
  }
  template <class U>
  bool operator==(const ChargedAllocator<U>&) const noexcept {
    return true;
  }
};

// A vector whose storage is charged: growing it past the budget throws
// MemoryRefused.
template <class T>
using ChargedVector = std::vector<T, ChargedAllocator<T>>;

}  // namespace pelmar
