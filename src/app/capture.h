// Offline rendering of a span of the show (--capture, --video): every frame
// at its exact show time, with the injected clock set to that time, so
// whatever paces itself by wall time (the flood fill's steps) comes out the
// same on every run and every machine. Frames go to numbered PNG files, to
// ffmpeg's standard input as raw RGBA (with the music muxed in), or both.
//
//   CaptureSpan and its frames
//   ffmpeg
//   runCapture
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/options.h"

namespace pelmar {

class GLWindow;
class MusicStream;

struct CaptureSpan {
  double from = 0;
  double to = 0;
  int fps = 30;
};

// Frame i lies at from + i / fps; the span holds every frame before `to`.
int64_t captureFrameCount(const CaptureSpan& span);
double captureFrameTime(const CaptureSpan& span, int64_t i);
// "frame_000042.png": the frame's index in the span, six digits or more.
std::string captureFrameName(int64_t i);

// Where a show ends when --to is not given: the end of the music, else the
// end of the last clip, else the counter clock's fallback limit.
double defaultCaptureEnd(const MusicStream* music);

// The full path of `program` found on PATH, "" when it is not there.
std::string findOnPath(const std::string& program);

// ffmpeg's arguments (after the program name) for raw RGBA frames of
// width x height at the span's rate on standard input, the music's part of
// the span as sound (none when `music` is empty), written to `out`. With
// `frames`, only frames first to end - 1 of the span are in the video, with
// the music of their time.
struct FrameRange {
  int64_t first = 0, end = 0;
};
std::vector<std::string> ffmpegArguments(int width, int height, const CaptureSpan& span, const std::string& music,
                                         const std::string& out, std::optional<FrameRange> frames = std::nullopt);

// The frames a capture writes: the whole span, or the part of it --frames
// asks for (cut at the span's end); and the first frame drawn, which is
// earlier when frames before the range must be drawn first (--preroll bounds
// how many; by default every one from the span's start). `error` when the
// range holds no frame of the span.
struct CapturePlan {
  FrameRange written;
  int64_t firstDrawn = 0;
};
bool planCapture(int64_t spanFrames, std::optional<std::pair<int64_t, int64_t>> frames, std::optional<int64_t> preroll,
                 CapturePlan& plan, std::string& error);

// Renders the span of --capture/--video in `window` (headless) and returns the
// process exit code. The graph is loaded and the music open (or null).
int runCapture(const Options& o, GLWindow& window, const MusicStream* music, SampleHandOver& handOver);

}  // namespace pelmar
