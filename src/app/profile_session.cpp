// The profiler in the player: start, names, the table at exit, the overlay.
#include "app/profile_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gpu/gl_state.h"
#include "graph/container.h"
#include "graph/loader.h"
#include "graph/profiler.h"
#include "platform/font.h"
#include "platform/window.h"
#include "show/assets.h"
#include "show/id_table.h"

namespace pelmar {

// Inverts the id table's main map (id to number) into number to id. Each failure (empty path,
// unreadable file, failed decompression, no table) returns an empty map, so operators are then
// named by number only. If two ids share a number, the later one in iteration replaces the
// earlier.
std::map<int32_t, std::string> showIds(const std::string& dataPath) {
  std::map<int32_t, std::string> byNumber;
  if (dataPath.empty()) return byNumber;
  const auto file = show::readFileBytes(dataPath);
  if (!file) return byNumber;
  std::vector<uint8_t> stream;
  std::string error;
  if (!decompressShow(file->data(), file->size(), stream, error)) return byNumber;
  const auto ids = show::readIdTable(dataPath, stream);
  if (!ids) return byNumber;
  for (const auto& [id, number] : ids->main) byNumber[number] = id;
  return byNumber;
}

namespace {

// What the process end prints when Escape or the close button ends the
// process at once: the window (and its context) are gone by then, so frames
// still waiting for their GPU times are left out.
bool gPrintAtEnd = false;

// Installed as the process end by both start paths. It stops without waiting for pending GPU
// frames and prints the table only when --profile asked. It flushes stdout and stderr itself
// because std::_Exit runs no atexit handlers and flushes no stdio buffers.
void endWithProfile(int code) {
  profile::Profiler& p = profile::Profiler::instance();
  p.stop(false);
  if (gPrintAtEnd) std::fputs(p.report().c_str(), stdout);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

}  // namespace

// With neither --profile nor --trace, nothing starts and the call succeeds. Under --watch
// dataPath_ stays empty, so rename reads no side table. gPrintAtEnd is copied from printTable_
// because the process-end handler is a free function with no access to this session.
bool ProfileSession::start(const Options& o, const Graph& graph, void* (*getProc)(const char*), std::string& error) {
  if (!o.profile && o.tracePath.empty()) return true;
  printTable_ = o.profile;
  dataPath_ = o.watchSource.empty() ? o.dataPath : "";
  profile::Profiler& p = profile::Profiler::instance();
  if (!p.start(getProc, o.tracePath, error)) return false;
  rename(graph);
  gPrintAtEnd = printTable_;
  setProcessEnd(&endWithProfile);
  if (!p.gpuTimes())
    std::fprintf(stderr, "pelmar: this OpenGL context has no timer queries: the profile has CPU times only\n");
  return true;
}

// Returns at once when recording already runs, so a session begun by start is neither restarted
// nor given a new trace path. A failed start is silent and leaves the overlay without data. It
// leaves gPrintAtEnd unchanged, and the names use dataPath_, which only start sets.
void ProfileSession::startForOverlay(const Graph& graph, void* (*getProc)(const char*)) {
  if (profile::recording()) return;
  std::string error;
  if (!profile::Profiler::instance().start(getProc, "", error)) return;
  rename(graph);
  setProcessEnd(&endWithProfile);
}

void ProfileSession::rename(const Graph& graph) {
  profile::Profiler::instance().nameOperators(graph.table, showIds(dataPath_));
}

// The recording check makes a call without a running recording do nothing. Clearing the process
// end after stopping means a later early exit neither stops nor prints a second time.
void ProfileSession::finish() {
  profile::Profiler& p = profile::Profiler::instance();
  if (!profile::recording()) return;
  p.stop();
  setProcessEnd(nullptr);
  if (printTable_) std::fputs(p.report().c_str(), stdout);
  std::fflush(stdout);
}

// ---- ProfileOverlay ---------------------------------------------------------------

ProfileOverlay::~ProfileOverlay() { release(); }

void ProfileOverlay::release() {
  if (texture_) glDeleteTextures(1, &texture_);
  texture_ = 0;
}

// The texture is rebuilt only when none exists or half a second has passed since drawnAt_, which
// starts at -1. Otherwise only the cached texture is drawn again.
void ProfileOverlay::draw(int width, int height, double wallSeconds) {
  if (width <= 0 || height <= 0) return;
  if (!texture_ || wallSeconds - drawnAt_ >= 0.5) {
    drawnAt_ = wallSeconds;
    // The text: a heading and one line per operator, share first.
    const profile::Profiler::Second second = profile::Profiler::instance().lastSecond(10);
    // Clamped to 1 so the per-frame columns never divide by zero when the last second recorded no
    // frames.
    const double frames = double(std::max<int64_t>(1, second.frames));
    char heading[96];
    std::snprintf(heading, sizeof heading, "share  cpu ms  gpu ms  per frame, last second (%lld frames)\n",
                  static_cast<long long>(second.frames));
    std::string text = heading;
    for (const profile::OperatorCost& c : second.top) {
      char line[160];
      std::string name = c.name.className;
      if (c.name.number) name += " #" + std::to_string(c.name.number);
      if (!c.name.id.empty()) name += " " + c.name.id;
      // Longer names are cut to 39 characters plus "~", exactly 40, so every row keeps the same
      // width.
      if (name.size() > 40) name = name.substr(0, 39) + "~";
      std::snprintf(line, sizeof line, "%4.0f%%  %6.2f  %6.2f  %s\n", 100 * c.share, c.cpuOwn() / frames * 1e3,
                    c.gpuOwn / frames * 1e3, name.c_str());
      text += line;
    }
    // At most 520 by 173 pixels (11 rows of 15 plus 8), room for the heading and up to ten
    // operator rows; a smaller window clips the text.
    textureWidth_ = std::min(width, 520);
    textureHeight_ = std::min(height, 11 * 15 + 8);
    std::vector<uint32_t> pixels(size_t(textureWidth_) * size_t(textureHeight_), 0xB0000000u);
    TextDrawRequest request;
    request.family = "DejaVu Sans Mono";
    request.emPoints = 8.5f;
    request.x = 4;
    request.y = 4;
    request.colour = 0xFF80FFFFu;  // yellow
    drawText(pixels.data(), textureWidth_, textureHeight_, request, decodeShowText(text.data(), text.size()));
    if (!texture_) glGenTextures(1, &texture_);
    // The current 2D binding is saved and put back after the upload, so rebuilding the texture
    // leaves the caller's binding unchanged.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth_, textureHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
  }
  // Pixel for pixel at the top left, blended over the picture.
  gpu::AttribScope attributes(GL_ALL_ATTRIB_BITS);
  gpu::MatrixScope projection(GL_PROJECTION, true);
  gpu::MatrixScope modelview(GL_MODELVIEW, true);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  // Top 0 and bottom height give one unit per pixel with y pointing down, so the quad below covers
  // exactly the texture's size at the top left, with texture row 0 at the top.
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glColor4f(1, 1, 1, 1);
  const float w = float(textureWidth_), h = float(textureHeight_);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(w, 0);
  glTexCoord2f(1, 1);
  glVertex2f(w, h);
  glTexCoord2f(0, 1);
  glVertex2f(0, h);
  glEnd();
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace pelmar
