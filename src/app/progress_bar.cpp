// The terminal progress bar of offline rendering.
#include "app/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace pelmar {

// total is clamped to at least 1 so every later division by total_ is defined. Whether to redraw
// in place is decided once, from whether out is a terminal.
ProgressBar::ProgressBar(int64_t total, std::string what, std::FILE* out)
    : total_(std::max<int64_t>(total, 1)),
      what_(std::move(what)),
      out_(out),
      terminal_(isatty(fileno(out)) != 0),
      start_(steady_.seconds()) {}

std::string ProgressBar::formatDuration(double seconds) {
  // The negated comparison also catches NaN, and negatives include the -1 that line passes before
  // any step, so both print "?".
  if (!(seconds >= 0) || !std::isfinite(seconds)) return "?";
  const int64_t s = int64_t(std::llround(seconds));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(s / 3600), (long long)(s / 60 % 60),
                  (long long)(s % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(s / 60), (long long)(s % 60));
  return text;
}

// share 7/20 with width 30 gives int(10.5), which is 10 '#' followed by 20 '.'.
std::string ProgressBar::line(int64_t done, int64_t total, double elapsed, const std::string& what, int width) {
  total = std::max<int64_t>(total, 1);
  done = std::clamp<int64_t>(done, 0, total);
  const double share = double(done) / double(total);
  const int filled = int(share * width);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(width - filled), '.');
  // The time left at the rate so far; unknown until a step is done.
  const double left = done > 0 ? elapsed / double(done) * double(total - done) : -1;
  const double rate = elapsed > 0 ? double(done) / elapsed : 0;
  char text[160];
  std::snprintf(text, sizeof text, "[%s] %3d%%  %lld/%lld %s  %.1f/s  %s left", bar.c_str(), int(share * 100),
                (long long)done, (long long)total, what.c_str(), rate, formatDuration(left).c_str());
  return text;
}

void ProgressBar::update(int64_t done) {
  const double now = steady_.seconds();
  if (terminal_) {
    // At most ten redraws a second, and always the last step.
    if (done < total_ && lastDraw_ >= 0 && now - lastDraw_ < 0.1) return;
    lastDraw_ = now;
    std::fprintf(out_, "\r%s\x1b[K", line(done, total_, now - start_, what_).c_str());
  } else {
    // 250 of 1000 gives tenth 2. Because lastTenth_ starts at -1, the first update always writes a
    // line.
    const int64_t tenth = done * 10 / total_;
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(out_, "%s\n", line(done, total_, now - start_, what_).c_str());
  }
  std::fflush(out_);
}

void ProgressBar::finish() {
  const double elapsed = steady_.seconds() - start_;
  // On a terminal the bar line is still open, so it is ended before the summary.
  if (terminal_) std::fputc('\n', out_);
  std::fprintf(out_, "%lld %s in %s (%.1f/s)\n", (long long)total_, what_.c_str(), formatDuration(elapsed).c_str(),
               elapsed > 0 ? double(total_) / elapsed : 0.0);
  std::fflush(out_);
}

}  // namespace pelmar
