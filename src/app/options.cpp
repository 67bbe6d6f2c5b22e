// Command-line parsing of the player.
#include "app/options.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "graph/memory_estimate.h"

namespace pelmar {

// Returns one string literal with static storage, so the pointer stays valid for the whole run;
// main prints it to stdout for --help and to stderr after a usage error's message.
const char* usageText() {
  return "Usage: pelmar [options]\n"
         "Plays the show in data.bin with the music in solvanth.mp3 (both in the working folder).\n"
         "A setup dialog asks for the display settings first; the options below preselect its rows.\n"
         "\n"
         "  --data FILE           show file (default ./data.bin)\n"
         "  --music FILE          music file (default ./solvanth.mp3)\n"
         "  --no-dialog           skip the setup dialog: settings from the options below\n"
         "  --size WxH            resolution (default 1024x768; headless 640x360)\n"
         "  --windowed            play in a window\n"
         "  --fullscreen          play full screen (the default)\n"
         "  --samples 0|2|4       multisampling of render targets (default 2)\n"
         "  --quality 0-4         quality level, Poor to Ultra (default 2)\n"
         "  --aspect A            4:3, 5:4, 16:9 or 16:10 (default 4:3; headless: that of --size)\n"
         "  --no-mslinear         turn off linear multisample resolve\n"
         "  --headless            no window and no sound: render offscreen (implies --no-dialog)\n"
         "  --shot T[,T...]       render the frames at these show times (seconds) and exit\n"
         "  --out DIR             folder for --shot frames (frame_<milliseconds>.png)\n"
         "  --capture DIR         render every frame of a span offline to DIR/frame_000000.png, ...\n"
         "  --video FILE          render the span offline into a video with the music (needs ffmpeg)\n"
         "  --fps N               frames per second of --capture and --video (default 30)\n"
         "  --from A, --to B      the span in show seconds (default: 0 to the end of the music)\n"
         "  --frames A:B          only frames A to B-1 of the span, named by their index in the span\n"
         "                        (pieces rendered apart join into the frames of one run; the\n"
         "                        frames before A are drawn first, unwritten, so that everything\n"
         "                        that depends on earlier frames comes out the same)\n"
         "  --preroll N           with --frames: draw only the N frames before A first (for shows\n"
         "                        whose frames depend on no more than N earlier ones)\n"
         "  --frame-count         print the number of frames of the span and exit\n"
         "  --dev                 author's controls in the window: Space pause, Left/Right seek 1 s\n"
         "                        (Shift: 10 s), Home restart, L loop the current clip, P the ten\n"
         "                        costliest operators of the last second over the picture; the\n"
         "                        title shows the time and the frame rate\n"
         "  --watch SRC           build the show from the source SRC and rebuild it whenever SRC\n"
         "                        changes, keeping the current time (implies --dev)\n"
         "  --start T             start playing at T seconds\n"
         "  --audio-offset MS     shift the music clock by MS milliseconds (output latency)\n"
         "  --memory-limit SIZE   the memory the show may hold, e.g. 512M or 4G (default: half of\n"
         "                        the physical memory, or of a lower ulimit -v): a show estimated\n"
         "                        above it is refused at load; a buffer asked for beyond it while\n"
         "                        playing stays empty and is named once on stderr\n"
         "  --profile             print at exit what each operator and clip cost per frame: calls,\n"
         "                        CPU time (update, draw, with inputs), GPU time (GL timestamp\n"
         "                        queries, where the context has them), texture bytes held\n"
         "  --trace FILE          write the same as a Chrome trace-event file (Perfetto,\n"
         "                        chrome://tracing): a nested slice per operator per frame\n"
         "  --demo                play the bundled show from any folder: data.bin and solvanth.mp3\n"
         "                        in BIN/../share/pelmar/demo, else in BIN/demo (the build folder),\n"
         "                        where BIN is the folder of this pelmar program\n"
         "                        (/usr/bin/pelmar plays /usr/share/pelmar/demo)\n"
         "  --help                print this text and exit\n"
         "  --version             print the version and exit; with --headless also the OpenGL\n"
         "                        renderer and version of an offscreen context, with --windowed\n"
         "                        those of a window's context (a small window opened for a moment)\n"
         "\n"
         "Escape or closing the window ends the show. Exit codes: 0 success, 1 start-up or\n"
         "content error, 2 usage error.\n";
}

namespace {

// Accepts a value only when strtod uses up the whole string and the result is finite: "1.5" gives
// 1.5, "1.5x" fails because end stops at 'x', and "inf" or "nan" parse but are refused by
// isfinite.
bool parseNumber(const std::string& s, double& out) {
  // Without this check strtod on "" stops at the terminator and returns 0, which the end test
  // below would accept as the number zero.
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0 && std::isfinite(out);
}

// "A:B" with 0 <= A < B, both whole.
bool parseRange(const std::string& s, int64_t& a, int64_t& b) {
  // Splits at the first colon only, so "3:5:7" fails because "5:7" is not a number.
  const size_t colon = s.find(':');
  if (colon == std::string::npos) return false;
  double x, y;
  if (!parseNumber(s.substr(0, colon), x) || !parseNumber(s.substr(colon + 1), y)) return false;
  // Worked examples: "10:20" gives a = 10 and b = 20; "5:5" is refused since y <= x; "2.5:4" is
  // refused as not whole. The 1e12 cap keeps both values well inside int64_t before the casts
  // below.
  if (x != std::floor(x) || y != std::floor(y) || x < 0 || y <= x || y > 1e12) return false;
  a = int64_t(x);
  b = int64_t(y);
  return true;
}

// Takes any whole number strtod can read within [lo, hi], so "2.0" or "4e0" are accepted as 2 and
// 4; the range is checked on the double before the int cast, so a huge input cannot overflow.
bool parseInt(const std::string& s, int lo, int hi, int& out) {
  double d;
  if (!parseNumber(s, d) || d != std::floor(d) || d < lo || d > hi) return false;
  out = int(d);
  return true;
}

}  // namespace

// Walks argv once, writing each value straight into o and stopping at the first bad option with
// error set; then rejects conflicting combinations and fills the headless defaults. On false, o
// may be partly filled. A repeated option overwrites the earlier value, except --shot, which
// appends.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
  // fps and from have defaults that are also valid values, so these flags record whether they were
  // given for the combination checks; showGiven marks --data or --music for the --demo conflict.
  bool fpsGiven = false, fromGiven = false, showGiven = false;
  // Takes the next argv entry as the value and advances i past it, so the loop does not read it as
  // an option; a value that starts with "--" is taken as it stands.
  auto need = [&](int& i, const char* name, std::string& value) {
    if (i + 1 >= argc) {
      error = std::string(name) + " needs a value";
      return false;
    }
    value = argv[++i];
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], v;
    // Only sets a flag and keeps parsing, so "--help --bogus" still fails with a usage error: main
    // checks the parse result before help.
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--demo") {
      o.demo = true;
    } else if (a == "--data") {
      if (!need(i, "--data", o.dataPath)) return false;
      showGiven = true;
    } else if (a == "--music") {
      if (!need(i, "--music", o.musicPath)) return false;
      showGiven = true;
    } else if (a == "--no-dialog") {
      o.noDialog = true;
    } else if (a == "--headless") {
      // Headless has no window to show a dialog in, so it also sets noDialog.
      o.headless = o.noDialog = true;
    } else if (a == "--windowed") {
      o.settings.fullScreen = 0;
    } else if (a == "--fullscreen") {
      o.settings.fullScreen = 1;
    } else if (a == "--no-mslinear") {
      o.settings.msLinear = 0;
    } else if (a == "--size") {
      if (!need(i, "--size", v)) return false;
      size_t x = v.find('x');
      int w, h;
      // "1280x720" splits at the first lowercase 'x' into 1280 and 720, each limited to 1..16384;
      // "1280X720" fails because only 'x' is searched.
      if (x == std::string::npos || !parseInt(v.substr(0, x), 1, 16384, w) || !parseInt(v.substr(x + 1), 1, 16384, h)) {
        error = "--size wants WIDTHxHEIGHT, e.g. 1280x720 (got \"" + v + "\")";
        return false;
      }
      o.settings.width = w;
      o.settings.height = h;
      // Keeps an explicit headless size from being replaced by the 640x360 default at the end.
      o.sizeGiven = true;
    } else if (a == "--samples") {
      int s;
      if (!need(i, "--samples", v)) return false;
      // The 0..4 range check comes first, then 1 and 3 are refused, leaving 0, 2 and 4.
      if (!parseInt(v, 0, 4, s) || (s != 0 && s != 2 && s != 4)) {
        error = "--samples wants 0, 2 or 4 (got \"" + v + "\")";
        return false;
      }
      o.settings.samples = s;
    } else if (a == "--quality") {
      int q;
      if (!need(i, "--quality", v)) return false;
      if (!parseInt(v, 0, 4, q)) {
        error = "--quality wants 0 to 4 (got \"" + v + "\")";
        return false;
      }
      o.settings.quality = q;
    } else if (a == "--aspect") {
      if (!need(i, "--aspect", v)) return false;
      // Set before the value is checked; an unknown ratio returns false below, so the flag never
      // outlives a failed parse.
      o.aspectGiven = true;
      if (v == "4:3")
        o.settings.aspectRatio = 4.0f / 3.0f;
      else if (v == "5:4")
        o.settings.aspectRatio = 5.0f / 4.0f;
      else if (v == "16:9")
        o.settings.aspectRatio = 16.0f / 9.0f;
      else if (v == "16:10")
        o.settings.aspectRatio = 16.0f / 10.0f;
      else {
        error = "--aspect wants 4:3, 5:4, 16:9 or 16:10 (got \"" + v + "\")";
        return false;
      }
    } else if (a == "--shot") {
      if (!need(i, "--shot", v)) return false;
      // getline splits on commas: "0.5,2" yields 0.5 and 2, and a trailing comma adds no item. An
      // empty item, as in "1,,2", fails parseNumber. A second --shot appends to the times already
      // read.
      std::stringstream ss(v);
      std::string item;
      while (std::getline(ss, item, ',')) {
        double t;
        if (!parseNumber(item, t) || t < 0 || t > 1e6) {
          error = "--shot wants times in seconds, e.g. 0.5,2 (got \"" + item + "\")";
          return false;
        }
        o.shotTimes.push_back(t);
      }
      // Reached only for an empty value, since getline then yields no item.
      if (o.shotTimes.empty()) {
        error = "--shot needs at least one time";
        return false;
      }
    } else if (a == "--out") {
      if (!need(i, "--out", o.outDir)) return false;
    } else if (a == "--start") {
      if (!need(i, "--start", v)) return false;
      // Parsed straight into o.start; only negatives are refused, with no upper bound.
      if (!parseNumber(v, o.start) || o.start < 0) {
        error = "--start wants a time in seconds (got \"" + v + "\")";
        return false;
      }
    } else if (a == "--audio-offset") {
      if (!need(i, "--audio-offset", v)) return false;
      // Any finite value is accepted, including negatives.
      if (!parseNumber(v, o.audioOffsetMs)) {
        error = "--audio-offset wants milliseconds (got \"" + v + "\")";
        return false;
      }
    } else if (a == "--memory-limit") {
      if (!need(i, "--memory-limit", v)) return false;
      uint64_t bytes;
      if (!parseMemorySize(v, bytes)) {
        error = "--memory-limit wants a size such as 512M or 4G (got \"" + v + "\")";
        return false;
      }
      // Kept as an optional so runPlayer can tell it was given; without it runPlayer falls back to
      // defaultMemoryBudget().
      o.memoryLimit = bytes;
    } else if (a == "--capture") {
      if (!need(i, "--capture", o.captureDir)) return false;
    } else if (a == "--video") {
      if (!need(i, "--video", o.videoPath)) return false;
    } else if (a == "--fps") {
      if (!need(i, "--fps", v)) return false;
      // parseInt writes o.fps only on success, so a failed value leaves the default 30 in place.
      if (!parseInt(v, 1, 240, o.fps)) {
        error = "--fps wants a whole number of frames per second from 1 to 240 (got \"" + v + "\")";
        return false;
      }
      fpsGiven = true;
    } else if (a == "--from" || a == "--to") {
      // The option's own name goes to need, so the error names whichever of the two was given.
      if (!need(i, a.c_str(), v)) return false;
      double t;
      if (!parseNumber(v, t) || t < 0 || t > 1e6) {
        error = a + " wants a time in seconds (got \"" + v + "\")";
        return false;
      }
      if (a == "--from")
        o.from = t, fromGiven = true;
      else
        o.to = t;
    } else if (a == "--frames") {
      if (!need(i, "--frames", v)) return false;
      int64_t first, end;
      if (!parseRange(v, first, end)) {
        error = "--frames wants A:B, whole frame numbers with A < B (got \"" + v + "\")";
        return false;
      }
      // Stored as a half-open pair: frame indices first to end-1 are written.
      o.frames = std::make_pair(first, end);
    } else if (a == "--preroll") {
      if (!need(i, "--preroll", v)) return false;
      double n;
      // The same wholeness and 1e12 checks as parseRange, for one number; 0 is accepted.
      if (!parseNumber(v, n) || n != std::floor(n) || n < 0 || n > 1e12) {
        error = "--preroll wants a whole number of frames (got \"" + v + "\")";
        return false;
      }
      o.prerollFrames = int64_t(n);
    } else if (a == "--frame-count") {
      o.frameCount = true;
    } else if (a == "--profile") {
      o.profile = true;
    } else if (a == "--trace") {
      if (!need(i, "--trace", o.tracePath)) return false;
    } else if (a == "--dev") {
      o.dev = true;
    } else if (a == "--watch") {
      if (!need(i, "--watch", o.watchSource)) return false;
      // --watch implies --dev, so the --dev conflict check below also covers --watch.
      o.dev = true;
    } else {
      // Any argument not listed, including a bare word without dashes, is a usage error.
      error = "unknown option " + a;
      return false;
    }
  }
  // From here on the options are complete and combinations are checked; when several conflicts
  // apply, the first check in this order supplies the message.
  if (o.demo && (showGiven || !o.watchSource.empty())) {
    error = "--demo plays the bundled show: it does not go with --data, --music or --watch";
    return false;
  }
  if (!o.shotTimes.empty() && o.outDir.empty()) {
    error = "--shot needs --out DIR";
    return false;
  }
  // --frame-count counts as capturing here so that --fps, --from, --to and --frames are accepted
  // with it; o.to and o.frames test whether the optionals were given.
  const bool capture = capturing(o) || o.frameCount;
  if (!capture && (fpsGiven || fromGiven || o.to || o.frames)) {
    error = "--fps, --from, --to and --frames go with --capture DIR or --video FILE";
    return false;
  }
  // Tests whether the optional holds a value, so "--preroll 0" without --frames is refused as
  // well.
  if (o.prerollFrames && !o.frames) {
    error = "--preroll goes with --frames A:B";
    return false;
  }
  if (o.frameCount && (capturing(o) || o.frames)) {
    error = "--frame-count prints the span's frame count: it does not go with --capture, --video or --frames";
    return false;
  }
  if (capture && !o.shotTimes.empty()) {
    error = "--shot and --capture/--video cannot be used together";
    return false;
  }
  // from defaults to 0, so --to alone must be above 0; "--from 10 --to 10" is refused.
  if (o.to && *o.to <= o.from) {
    error = "--to must be later than --from";
    return false;
  }
  if (o.frameCount && !o.shotTimes.empty()) {
    error = "--frame-count does not go with --shot";
    return false;
  }
  // o.dev is also set by --watch.
  if (o.dev && (o.headless || capture || !o.shotTimes.empty())) {
    error = "--dev and --watch need a window: they do not go with --headless, --shot, --capture or --video";
    return false;
  }
  // Offline rendering needs no window and no sound device.
  if (capture) o.headless = o.noDialog = true;
  // Runs after capturing has forced headless, so --capture and --video without --size also render
  // at 640x360; the aspect step below then takes that size's ratio.
  if (o.headless && !o.sizeGiven) {
    o.settings.width = 640;
    o.settings.height = 360;
  }
  // Without a window nobody looks at a 4:3 monitor: the frames are the
  // picture, so the aspect is the picture's unless --aspect says otherwise.
  if (o.headless && !o.aspectGiven && o.settings.height > 0)
    o.settings.aspectRatio = float(o.settings.width) / float(o.settings.height);
  // Help and version flags are returned set; main acts on them only after this success.
  return true;
}

}  // namespace pelmar
