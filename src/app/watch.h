// --watch: the show is built from its source through pelmar-show's compiler,
// and built and loaded again whenever the source file changes. A source that
// does not build (or a show that does not load) leaves the show before in
// place; the errors name the file and the line.
//
//   buildShowStream
//   ShowWatch
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/display_settings.h"
#include "graph/loader.h"

namespace pelmar {

class SampleHandOver;

// The decompressed show stream of the source at `path`, or nothing with every
// problem in `errors` (one per line: "show.json:12: graph[2] (Radial): ...").
std::optional<std::vector<uint8_t>> buildShowStream(const std::string& path, std::string& errors);

class ShowWatch {
 public:
  // `settings` and the memory budget are what the player loads with; the
  // settings must outlive the watch.
  ShowWatch(std::string sourcePath, const DisplaySettings* settings, uint64_t memoryBudget);

  // Builds and loads the source for the first time (the loading frames go to
  // `sink`, when given). False with `error` set.
  bool loadFirst(std::unique_ptr<Graph>& graph, ProgressSink* sink, std::string& error);

  enum class Poll { Unchanged, Reloaded, Failed };
  // When the source changed since the last look (its modification time or its
  // size), builds it and replaces `graph` with the new show; the hand-over
  // follows the new sample source. Failed: `message` holds the errors and
  // `graph` is the show before (loaded again from its stream when the new one
  // got as far as loading).
  Poll poll(std::unique_ptr<Graph>& graph, SampleHandOver& handOver, std::string& message);

  const std::string& sourcePath() const { return path_; }

 private:
  struct Stamp {
    std::timespec modified{};
    int64_t size = -1;
    bool operator==(const Stamp& o) const {
      return modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec && size == o.size;
    }
  };
  Stamp stamp() const;
  bool load(const std::vector<uint8_t>& stream, std::unique_ptr<Graph>& graph, ProgressSink* sink, std::string& error);

  std::string path_;
  const DisplaySettings* settings_;
  uint64_t budget_;
  Stamp seen_;
  std::vector<uint8_t> current_;  // the stream of the show in place
};

}  // namespace pelmar
