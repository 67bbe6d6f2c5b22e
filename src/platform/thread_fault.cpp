// Exceptions of other threads: the hand-over to the main thread and the
// terminate handler.
#include "platform/thread_fault.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace pelmar {

namespace {

std::mutex faultMutex;
std::exception_ptr pendingFault;
// Lets rethrowThreadFault skip the mutex when nothing is pending. It is only set and cleared while
// faultMutex is held.
std::atomic<bool> faultPending{false};  // read every frame without the lock

std::atomic<void (*)(void*)> leaveFunction{nullptr};
std::atomic<void*> leaveContext{nullptr};
std::atomic<bool> terminating{false};

[[noreturn]] void onTerminate() {
  // A second thread arriving here waits for the first to end the process.
  if (terminating.exchange(true))
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  if (void (*leave)(void*) = leaveFunction.load()) leave(leaveContext.load());
  const char* what = "unknown error";
  // Rethrowing the active exception is the only way to reach its what(). With no active exception,
  // or one not derived from std::exception, the text stays "unknown error".
  if (std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = x.what();
    } catch (...) {}
  }
  std::fprintf(stderr, "pelmar: ended by an unhandled error: %s\n", what);
  std::fflush(stdout);
  std::fflush(stderr);
  // _Exit runs no destructors or atexit handlers, hence the explicit flushes.
  std::_Exit(1);
}

}  // namespace

void handOverThreadFault(std::exception_ptr fault) {
  if (!fault) return;
  std::lock_guard<std::mutex> lock(faultMutex);
  // Only the first fault is kept; later ones are dropped until the main thread has taken it.
  if (pendingFault) return;
  pendingFault = fault;
  faultPending.store(true);
}

void rethrowThreadFault() {
  if (!faultPending.load()) return;
  std::exception_ptr fault;
  {
    std::lock_guard<std::mutex> lock(faultMutex);
    // The fault is taken and cleared under the lock, then thrown outside it, so each fault is
    // thrown once and the mutex is not held while unwinding.
    fault = std::exchange(pendingFault, nullptr);
    faultPending.store(false);
  }
  if (fault) std::rethrow_exception(fault);
}

TerminateGuard::TerminateGuard(void (*leave)(void*), void* context) {
  leaveContext.store(context);
  leaveFunction.store(leave);
  previous_ = std::set_terminate(&onTerminate);
}

TerminateGuard::~TerminateGuard() {
  std::set_terminate(previous_);
  leaveFunction.store(nullptr);
  leaveContext.store(nullptr);
}

}  // namespace pelmar
