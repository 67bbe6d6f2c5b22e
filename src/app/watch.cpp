// Building the show from its source and reloading it when the source changes.
#include "app/watch.h"

#include <sys/stat.h>

#include "app/frame.h"
#include "show/compiler.h"
#include "show/show_binary.h"

namespace pelmar {

std::optional<std::vector<uint8_t>> buildShowStream(const std::string& path, std::string& errors) {
  show::CompileResult r = show::compileFile(path);
  if (!r.show) {
    errors.clear();
    for (const show::Diagnostic& d : r.errors) errors += d.text() + "\n";
    if (errors.empty()) errors = path + ": does not build\n";
    return std::nullopt;
  }
  std::vector<uint8_t> stream = show::encodeShow(*r.show);
  if (stream.size() > kDecompressedCapacity) {
    errors = path + ": the show is " + std::to_string(stream.size()) +
             " bytes decompressed; the player reads at most " + std::to_string(kDecompressedCapacity) + "\n";
    return std::nullopt;
  }
  return stream;
}

ShowWatch::ShowWatch(std::string sourcePath, const DisplaySettings* settings, uint64_t memoryBudget)
    : path_(std::move(sourcePath)), settings_(settings), budget_(memoryBudget) {}

ShowWatch::Stamp ShowWatch::stamp() const {
  struct stat st {};
  Stamp s;
  if (::stat(path_.c_str(), &st) != 0) return s;
  s.modified = st.st_mtim;
  s.size = int64_t(st.st_size);
  return s;
}

bool ShowWatch::load(const std::vector<uint8_t>& stream, std::unique_ptr<Graph>& graph, ProgressSink* sink,
                     std::string& error) {
  // The operators of the show before go first (they hand their textures back
  // to the pool), then the context's timeline, time lists and cameras, which
  // point into them.
  graph.reset();
  const int32_t w = DemoContext::instance().screenWidth(), h = DemoContext::instance().screenHeight();
  DemoContext::reset();
  DemoContext::instance().setScreenSize(w, h);
  GraphLoader loader(settings_, sink);
  loader.setMemoryBudget(budget_);
  if (!loader.openData(stream) || !loader.loadMain()) {
    error = path_ + ": " + loader.error();
    return false;
  }
  graph = loader.takeGraph();
  return true;
}

bool ShowWatch::loadFirst(std::unique_ptr<Graph>& graph, ProgressSink* sink, std::string& error) {
  seen_ = stamp();
  std::optional<std::vector<uint8_t>> stream = buildShowStream(path_, error);
  if (!stream || !load(*stream, graph, sink, error)) return false;
  current_ = std::move(*stream);
  return true;
}

ShowWatch::Poll ShowWatch::poll(std::unique_ptr<Graph>& graph, SampleHandOver& handOver, std::string& message) {
  const Stamp now = stamp();
  if (now == seen_) return Poll::Unchanged;
  seen_ = now;
  std::optional<std::vector<uint8_t>> stream = buildShowStream(path_, message);
  if (!stream) return Poll::Failed;
  // The audio thread may deposit samples meanwhile; it never touches the
  // source itself, but apply() must not reach the operator being deleted.
  handOver.setSource(nullptr);
  if (load(*stream, graph, nullptr, message)) {
    current_ = std::move(*stream);
    handOver.setSource(graph->sampleSource);
    return Poll::Reloaded;
  }
  // The new show built but did not load: the one before comes back.
  std::string again;
  if (load(current_, graph, nullptr, again))
    handOver.setSource(graph->sampleSource);
  else
    message += "\n(and the show before could not be loaded again: " + again + ")";
  return Poll::Failed;
}

}  // namespace pelmar
