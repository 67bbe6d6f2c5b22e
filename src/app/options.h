// Command line of the player: what to play, how to show it, and the headless
// frame rendering used by tests and authors.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/display_settings.h"

namespace pelmar {

struct Options {
  std::string dataPath = "data.bin";
  std::string musicPath = "solvanth.mp3";
  bool noDialog = false;
  bool headless = false;
  bool sizeGiven = false;
  bool aspectGiven = false;  // --aspect given (headless otherwise takes the aspect of --size)
  DisplaySettings settings;
  std::vector<double> shotTimes;  // --shot
  std::string outDir;             // --out
  std::string captureDir;         // --capture: numbered PNG frames
  std::string videoPath;          // --video: a video made with ffmpeg
  int fps = 30;                   // --fps of --capture and --video
  double from = 0;                // --from: first frame's show time
  std::optional<double> to;       // --to: end of the span (default: the end of the music or the timeline)
  // --frames A:B: only frames A to B-1 of the span are written, named by
  // their index in the span; the frames before A are drawn but not written
  // (from frame A - prerollFrames on, when --preroll bounds it).
  std::optional<std::pair<int64_t, int64_t>> frames;
  std::optional<int64_t> prerollFrames;  // --preroll N
  bool frameCount = false;               // --frame-count: print the span's frame count and exit
  bool profile = false;                  // --profile: the cost table per operator and clip at exit
  std::string tracePath;                 // --trace: a Chrome trace-event file
  bool dev = false;                      // --dev: the author's controls in the window
  std::string watchSource;               // --watch: the show source rebuilt when it changes
  double start = 0;                      // --start
  double audioOffsetMs = 0;              // --audio-offset
  std::optional<uint64_t> memoryLimit;   // --memory-limit; half the physical memory without it
  bool demo = false;                     // --demo: the bundled show installed with the program (see app/demo_folder.h)
  bool help = false;
  bool version = false;
};

// Parses argv. False with `error` set for a usage error.
// True when the player renders a span of frames offline (--capture, --video).
inline bool capturing(const Options& o) { return !o.captureDir.empty() || !o.videoPath.empty(); }

bool parseOptions(int argc, char** argv, Options& options, std::string& error);
const char* usageText();

}  // namespace pelmar
