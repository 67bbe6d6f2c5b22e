// Show source -> ShowModel, with every problem reported by file, line and
// operator path.
//
//   Diagnostic      - one problem: "show.json:12: graph[2].inputs[0] (Radial "sun"): ..."
//   compileSource   - parse, read every operator and value, load assets, then
//                     check ids, links, cycles, counts, timeline and settings
//   IdTable         - the ids of a compiled show by graph, as written to the
//                     side table beside data.bin
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "show/show_model.h"

namespace pelmar::show {

// How bad a finding is. An error stops the build (the player would refuse
// the file, or the source does not say what to build). The structural checks
// find shows the player loads but draws wrongly: a warning where something
// is missing from the picture, a clip error where a clip draws nothing at all.
enum class Severity : uint8_t { Error, ClipError, Warning };

struct Diagnostic {
  std::string file;
  int line = 0;
  std::string where;  // operator path with class and id, or a section name
  std::string message;
  Severity severity = Severity::Error;
  // "show.json:12: graph[0] (Radial): ..."; findings of the structural
  // checks say "warning:" or "error:" after the line.
  std::string text() const;
};

struct CompileResult {
  std::unique_ptr<ShowModel> show;  // null when there are errors
  std::vector<Diagnostic> errors;
  // Structural findings of a show that builds (Severity::Warning or
  // ClipError), in line order.
  std::vector<Diagnostic> findings;
};

// `sourcePath` names the file in messages; relative asset paths are taken
// from its folder.
CompileResult compileSource(std::string_view text, const std::string& sourcePath);
CompileResult compileFile(const std::string& sourcePath);

// "graph[2].inputs[0] (Radial "sun")"
std::string describeOperator(const OpNode& op);

// Every id of the show with its operator number, per graph.
struct IdTable {
  std::map<std::string, int32_t> main, loading;
};
IdTable collectIds(const ShowModel& show);

}  // namespace pelmar::show
