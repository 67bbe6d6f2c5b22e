// The class catalogue as JSON (`pelmar-show schema`) and a JSON Schema of the
// show source (`pelmar-show schema --json-schema`) for editors.
#pragma once
#include <string>

#include "graph/catalogue.h"
#include "show/json_source.h"
#include "show/show_model.h"

namespace pelmar::show {

std::string catalogueJson();
std::string sourceJsonSchema();

// A parameter's default as a source value ("#RRGGBBAA" for colours).
SourceValue defaultAsSource(const ParamSpec& paramEntry);
const char* recordName(OwnRecord r);

}  // namespace pelmar::show
