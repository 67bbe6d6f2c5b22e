// Counts the allocations of the whole process, for the tests and benchmarks
// that show a steady state allocates nothing (a frame, an FFT update). The
// counter is in allocation_counter.cpp, which replaces malloc (and with it
// operator new, which ends in malloc); only the programs that link that file
// (test_app, bench_shell, bench_mesh) count. Under a sanitizer, which owns
// malloc, only operator new is counted.
#pragma once
#include <cstdint>

namespace pelmar::testing {

// Allocations made so far by every thread.
uint64_t allocationCount();

}  // namespace pelmar::testing
