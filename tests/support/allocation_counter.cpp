// The process-wide allocation counter (see allocation_counter.h). Linked
// into a program on purpose, never through a library: a library member that
// defines malloc would be pulled into every program that calls it.
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's own malloc stays in place; operator new is counted.
[[gnu::noinline]] void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Not inlined, so the compiler does not pair the free() with a new at the
// call sites.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#else
// Every malloc of the process, operator new's included (the engine's
// containers call malloc themselves).
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
#endif

namespace pelmar::testing {

uint64_t allocationCount() { return gAllocations.load(std::memory_order_relaxed); }

}  // namespace pelmar::testing
