// Shared state of one compilation (internal to the compiler's files):
// the diagnostics so far and the links waiting for their ids.
#pragma once
#include <string>
#include <vector>

#include "show/compiler.h"
#include "show/json_source.h"
#include "show/show_model.h"

namespace pelmar::show {

struct CompileState {
  std::string file;  // as named in messages
  std::string dir;   // folder of the source, for relative asset paths
  std::vector<Diagnostic> errors;

  // A parameter (or tagged value) written as {"link": id}: resolved and
  // checked once every id is known.
  struct PendingLink {
    Value* value;
    ParamKind kind;
    const OpNode* owner;
    int graph;         // 0 main, 1 loading screen
    std::string what;  // `parameter "radius" (Int)`
  };
  std::vector<PendingLink> links;

  std::vector<Diagnostic> findings;

  void error(int line, const std::string& where, const std::string& message) {
    errors.push_back({file, line, where, message, Severity::Error});
  }
  void finding(Severity severity, int line, const std::string& where, const std::string& message) {
    findings.push_back({file, line, where, message, severity});
  }
};

// A short description of a source value for messages: `"abc"`, `12`, `an array`.
std::string brief(const SourceValue& v);

// Reads a constant, animation, link or bare tag of the given kind into `out`.
// `what` names the value in messages; an int with `names` may also be given
// by name ("linear", "color|depth"). Returns false after reporting.
bool readValue(CompileState& st, const SourceValue& v, ParamKind kind, Value& out, const OpNode& owner, int graph,
               const std::string& what, const ValueNames* names = nullptr);

// The catalogue default of a parameter as a constant value.
Value defaultValue(const ParamSpec& paramEntry);

// Sets numbers and checks ids, links, cycles, operator counts, the timeline,
// the settings binding and the loading screen. Reports into `st`.
void checkShow(CompileState& st, ShowModel& show, const SourceValue& root);

// The structural checks of a show that builds: inputs of every operator
// against its class's description, clips that draw nothing or never, and
// animations whose keys lie outside every time they are drawn at. Reports
// into st.findings.
void checkStructure(CompileState& st, const ShowModel& show);

}  // namespace pelmar::show
