// A progress bar with the time left, for long offline work (--capture,
// --video) on the terminal. On a terminal it redraws one line in place; into
// a file or a pipe it writes a line at every tenth, so logs stay readable.
// Time is measured on the steady clock, never on the injected clock: capture
// drives that one by hand.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/clock.h"

namespace pelmar {

class ProgressBar {
 public:
  // `total` steps; `what` names them ("frames"). Writes to `out` (stderr).
  ProgressBar(int64_t total, std::string what, std::FILE* out = stderr);
  // `done` of the total steps are finished.
  void update(int64_t done);
  // Ends the line: the total time and rate.
  void finish();

  // "1:05" for 65 s, "1:02:03" from an hour on; "?" before any estimate.
  static std::string formatDuration(double seconds);
  // The line drawn for `done` steps after `elapsed` seconds, `width` cells of bar.
  static std::string line(int64_t done, int64_t total, double elapsed, const std::string& what, int width = 30);

 private:
  int64_t total_;
  std::string what_;
  std::FILE* out_;
  bool terminal_;
  SteadyClock steady_;
  double start_;
  double lastDraw_ = -1;
  int64_t lastTenth_ = -1;
};

}  // namespace pelmar
