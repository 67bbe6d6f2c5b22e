// GraphLoader: reads a show (data.bin) into an operator graph.
//
// The file is one zlib stream. Decompressed, it holds an optional
// loading-screen graph (behind the int32 465144), the progress total, the main
// operator tree (pre-order, numbered from 1), the cross-link table, the
// timeline and the settings binding. Reading checks every count, number and
// byte against the data: a bad file stops with a message that names the
// problem and its byte offset, never with a crash or a hang.
//
// Graph       - owns every operator read, plus the numbered table and roots
// ProgressSink - told at each progress step (the player draws a frame there)
// GraphLoader  - openFile/openData (first graph), loadMain (main graph)
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/display_settings.h"
#include "graph/container.h"
#include "graph/demo_context.h"
#include "graph/graph_shape.h"
#include "graph/memory_estimate.h"
#include "graph/operator.h"
#include "graph/records.h"

namespace pelmar {

struct Graph {
  Graph() = default;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  ~Graph();

  std::vector<std::unique_ptr<Operator>> owned;  // every operator of both graphs
  std::vector<Operator*> table;                  // main graph by number; entry 0 is null
  std::vector<Operator*> roots;                  // top-level operators of the main graph
  Operator* loadingScreen = nullptr;
  std::vector<FloatOperator*> loadingGlobalTimes;
  std::vector<FloatOperator*> loadingLocalTimes;
  Operator* sampleSource = nullptr;
};

class GraphLoader;

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void progressFrame(const GraphLoader& loader) = 0;
  // Asked every kPollInterval steps of the loader's long loops (links,
  // clips), where no progress frame is drawn, so a window keeps answering
  // its events however long the file makes a step. False abandons the load.
  virtual bool keepLoading() { return true; }
};

// Limits a show must stay within (the container's sizes are in
// graph/container.h, the shape limits in graph/graph_shape.h).
inline constexpr int32_t kLoadingScreenMagic = 465144;
inline constexpr int32_t kMaxOperators = 9999;   // numbers 1..9999
inline constexpr int kMaxTreeDepth = 256;        // nesting of the operator tree
inline constexpr uint32_t kPollInterval = 4096;  // loop steps between keepLoading() calls

class GraphLoader {
 public:
  explicit GraphLoader(const DisplaySettings* settings = nullptr, ProgressSink* sink = nullptr);
  ~GraphLoader();

  // Reads and decompresses the file, then reads the loading-screen graph if
  // there is one. False with error() set on failure.
  bool openFile(const std::string& path);
  bool openCompressed(const uint8_t* data, size_t size);
  bool openData(std::vector<uint8_t> decompressed);

  // Reads, links and binds the main graph, then (when `precalc`) sets the
  // show time to 0 and updates every root, the bitmap and mesh subtrees on
  // every core first (see precalculate()).
  bool loadMain(bool precalc = true);

  // Before precalculation loadMain estimates the memory the graph will hold
  // (graph/memory_estimate.h) and refuses a show above `bytes`; images are
  // counted from their headers as they are read, before they are decoded.
  // Without a call nothing is refused.
  void setMemoryBudget(uint64_t bytes) { memoryBudget_ = bytes; }
  const MemoryEstimate& memoryEstimate() const { return estimate_; }

  // Threads for precalculation: 0 (the default) uses every core the process
  // may run on, 1 keeps it all on the calling thread.
  void setPrecalcThreads(int threads) { precalcThreads_ = threads; }

  const std::string& error() const { return error_; }
  float progress() const;
  const Graph& graph() const { return *graph_; }
  std::unique_ptr<Graph> takeGraph() { return std::move(graph_); }
  size_t cursor() const { return reader_ ? reader_->cursor() : 0; }

 private:
  bool fail(const std::string& message);
  bool failAt(size_t offset, const std::string& message);
  bool readTree(Operator* parent, int depth);
  bool readLinkTable();
  void applyLinks(const std::vector<records::LinkEntry>& links);
  bool keepLoading();
  bool linkPass();
  bool readTimeline();
  bool readSettingsBinding();
  bool checkShape();
  bool checkImageHeader(TypeId id);
  bool checkMemory();
  bool precalculate();
  Operator* numbered(int32_t number, const char* what, size_t at);
  void progressStep();
  void resetNumbering();

  const DisplaySettings* settings_;
  ProgressSink* sink_;
  std::vector<uint8_t> data_;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<Graph> graph_;
  std::vector<Operator*> table_;
  std::vector<Operator*> roots_;
  int32_t lastNumber_ = 0;
  LoadProgress progress_;
  std::string error_;
  uint32_t pollCountdown_ = kPollInterval;
  uint64_t memoryBudget_ = UINT64_MAX;
  MemoryEstimate images_;  // images decoded so far, by their headers
  MemoryEstimate estimate_;
  int precalcThreads_ = 0;
  int32_t precalcSteps_ = 0;  // groups on workers + roots, once precalculation starts
};

}  // namespace pelmar
