// Helpers of the player tests: show files assembled byte by byte (independent
// of the show compiler), the zlib container, scratch folders, MP3 files made
// with the encoder, and running the pelmar binary.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graph/catalogue.h"
#include "support/show_bytes.h"

namespace pelmar::testing {

namespace fs = std::filesystem;

// ---- show records -------------------------------------------------------------

struct Rgba {
  uint8_t r, g, b, a = 255;
  uint32_t packed() const { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24; }
};

// A screen-mode RenderTarget that clears the window to `color`, with
// `children` inputs following it.
inline ShowBytes screenTarget(Rgba color, int32_t children = 0) {
  ShowBytes b;
  b.i32(TypeIds::RenderTarget);
  b.constInt(0).constInt(64).constInt(64).constInt(0).constInt(1).constInt(3);  // mode..clearFlags
  b.u8(0).u32(color.packed());                                                  // clearColor
  b.i32(children);
  return b;
}

// A screen-mode RenderTarget whose red channel follows the curve
// red(t) = redPerSecond * t for t in 0..10 (green 0, blue 0, alpha 255) on the
// target's own time source.
inline ShowBytes animatedScreenTarget(float redPerSecond, int32_t children = 0) {
  ShowBytes b;
  b.i32(TypeIds::RenderTarget);
  b.constInt(0).constInt(64).constInt(64).constInt(0).constInt(1).constInt(3);
  b.u8(1);  // clearColor: one curve per channel
  b.curve(0, 0, {{0, 0, 0}, {10, 10 * redPerSecond, 0}});
  b.curve(0, 0, {{0, 0, 0}});
  b.curve(0, 0, {{0, 0, 0}});
  b.curve(0, 0, {{0, 255, 0}});
  b.i32(children);
  return b;
}

inline ShowBytes localTime() {
  ShowBytes b;
  b.i32(TypeIds::LocalTime).i32(0);
  return b;
}

struct Clip {
  int32_t number;
  float start, end, offset = 0, scale = 1;
};
// The sections after the main tree: no links, these tracks, no settings.
inline ShowBytes timelineTail(const std::vector<std::vector<Clip>>& tracks) {
  ShowBytes b;
  b.i32(0);
  for (const auto& track : tracks) {
    b.i32(int32_t(track.size()));
    for (const Clip& c : track) b.i32(c.number).f32(c.start).f32(c.end).f32(c.offset).f32(c.scale);
  }
  b.i32(0);  // end of the timeline
  b.i32(0);  // settings binding
  return b;
}

inline std::vector<uint8_t> compress(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(::compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

// ---- files --------------------------------------------------------------------

// A fresh folder under the temporary folder, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/pelmar_app_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) path_ = made;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = file(name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }

 private:
  fs::path path_;
};

inline void put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); }
inline void put32(std::ofstream& f, uint32_t v) { put16(f, uint16_t(v & 0xffff)), put16(f, uint16_t(v >> 16)); }

// A 16-bit stereo WAV at 44100 Hz: two tones of different pitch, so left and
// right differ.
inline void writeToneWav(const std::string& path, int frames) {
  const uint32_t data = uint32_t(frames) * 4;
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4), put32(f, 36 + data), f.write("WAVEfmt ", 8), put32(f, 16);
  put16(f, 1), put16(f, 2), put32(f, 44100), put32(f, 44100 * 4), put16(f, 4), put16(f, 16);
  f.write("data", 4), put32(f, data);
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / 44100;
    put16(f, uint16_t(int16_t(std::lround(0.4 * std::sin(2 * M_PI * 440 * t) * 32767))));
    put16(f, uint16_t(int16_t(std::lround(0.3 * std::sin(2 * M_PI * 330 * t) * 32767))));
  }
}

// Encodes `frames` frames of the tones as an MP3 in `dir`; "" when the
// encoder is missing or fails (the caller skips).
inline std::string encodeToneMp3(const ScratchDir& dir, const std::string& name, int frames) {
  if (std::system("command -v lame >/dev/null 2>&1") != 0) return "";
  const std::string wav = dir.file(name + ".wav"), mp3 = dir.file(name + ".mp3");
  writeToneWav(wav, frames);
  const std::string cmd = "lame --quiet -b 160 '" + wav + "' '" + mp3 + "'";
  return std::system(cmd.c_str()) == 0 ? mp3 : "";
}

// A PNG file as RGBA rows, top first; empty when it cannot be read.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int x, int y) const { return &rgba[size_t(y * width + x) * 4]; }
};

inline Picture readPng(const std::string& file) {
  Picture p;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return p;
  image.format = PNG_FORMAT_RGBA;
  p.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) return {};
  p.width = int(image.width);
  p.height = int(image.height);
  return p;
}

// ---- the pelmar binary ----------------------------------------------------------

struct ProcessResult {
  int code = -1;       // exit code, -1 when it did not exit normally
  std::string output;  // stdout and stderr together
};

// Runs one of the built programs (`program`: "pelmar", "pelmar-show") with
// `args` (already quoted where needed) in `workDir`, after the shell command
// `before` when one is given (e.g. a ulimit).
// Runs a shell command; its exit code (-1 when it did not exit) and what it
// printed on stdout and stderr.
inline ProcessResult runShell(const std::string& command) {
  const std::string cmd = command + " 2>&1";
  ProcessResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
  const int status = pclose(p);
  if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
  return r;
}

inline ProcessResult runProgram(const std::string& program, const std::string& args, const std::string& workDir,
                                const std::string& before = "") {
  const std::string binary = std::string(PELMAR_BINARY_DIR) + "/" + program;
  return runShell("cd '" + workDir + "' && " + (before.empty() ? "" : before + " && ") + "'" + binary + "' " + args);
}

inline ProcessResult runPelmar(const std::string& args, const std::string& workDir, const std::string& before = "") {
  return runProgram("pelmar", args, workDir, before);
}

}  // namespace pelmar::testing
