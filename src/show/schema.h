// The class catalogue as JSON (`pelmar-show schema`), a JSON Schema of the
// show source (`pelmar-show schema --json-schema`) for editors, and the
// Markdown reference docs/classes.md (`pelmar-show schema --markdown`).
#pragma once
#include <string>

#include "graph/catalogue.h"
#include "show/json_source.h"
#include "show/show_model.h"

namespace pelmar::show {

// Every class with its summary, inputs and parameters (kind, default,
// meaning, unit, named values).
std::string catalogueJson();
std::string sourceJsonSchema();
// The same as a Markdown reference (docs/classes.md), by family.
std::string catalogueMarkdown();

// A parameter's default as a source value ("#RRGGBBAA" for colours; the name
// of an int that has one, as dump writes it).
SourceValue defaultAsSource(const ParamSpec& paramEntry, const ValueNames* names = nullptr);
const char* recordName(OwnRecord r);

}  // namespace pelmar::show
