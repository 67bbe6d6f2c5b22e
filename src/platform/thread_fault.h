// What happens to an exception that is not the main thread's.
//
// The main thread owns the window and the graph, so it is where an error
// ends the show: the window leaves full screen, the message is printed, the
// process exits with code 1. A thread that cannot let an exception go on
// (the audio callback runs inside SDL's C code) hands it over here and the
// main thread throws it again at its next frame. Whatever escapes all the
// same (a thread's exception, one thrown through a noexcept function) ends
// in the terminate handler, which closes the window before the process ends.
//
// handOverThreadFault - keep an exception for the main thread (the first)
// rethrowThreadFault  - on the main thread: throw it, if there is one
// TerminateGuard      - while it lives, terminate closes the window first
#pragma once
#include <exception>

namespace pelmar {

void handOverThreadFault(std::exception_ptr fault);
void rethrowThreadFault();

// Installs the terminate handler: it calls `leave(context)` once (the
// window's close, so the desktop gets its mode back), prints what ended the
// process and exits with code 1. Nested guards are not supported: the newest
// one's `leave` is called.
class TerminateGuard {
 public:
  TerminateGuard(void (*leave)(void*), void* context);
  ~TerminateGuard();
  TerminateGuard(const TerminateGuard&) = delete;
  TerminateGuard& operator=(const TerminateGuard&) = delete;

 private:
  std::terminate_handler previous_;
};

}  // namespace pelmar
