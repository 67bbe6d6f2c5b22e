// The profiler in the player (--profile, --trace, the --dev key): started once
// the show is loaded, stopped when the show ends, the table printed at exit,
// also when Escape or the close button ends the process at once.
//
//   showIds
//   ProfileSession
//   ProfileOverlay (the author's view of the ten costliest operators of the last second)
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "app/options.h"
#include "base/gl.h"

namespace pelmar {

struct Graph;

// The ids of the show's operators by number, from the side table beside
// `dataPath` (empty when there is none or it is stale).
std::map<int32_t, std::string> showIds(const std::string& dataPath);

class ProfileSession {
 public:
  // Starts recording when the options ask for a profile or a trace; names
  // the graph's operators (numbers, and ids when `dataPath`'s side table
  // has them). False with `error` when the trace cannot be written.
  bool start(const Options& options, const Graph& graph, void* (*getProc)(const char*), std::string& error);
  // Starts recording for the author's overlay when nothing records yet.
  void startForOverlay(const Graph& graph, void* (*getProc)(const char*));
  // The graph was replaced (--watch): names follow the new one.
  void rename(const Graph& graph);
  // Stops recording (the context still current), closes the trace and
  // prints the table when --profile asked for it.
  void finish();

 private:
  bool printTable_ = false;
  std::string dataPath_;
};

// The ten costliest operators of the last second, drawn over the picture's
// top left corner; the text is drawn again twice a second.
class ProfileOverlay {
 public:
  ~ProfileOverlay();
  void draw(int width, int height, double wallSeconds);
  // Deletes the texture (the context is about to go).
  void release();

 private:
  GLuint texture_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;
  double drawnAt_ = -1;
};

}  // namespace pelmar
