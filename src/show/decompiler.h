// ShowModel (decoded from a stream) -> show source, every value explicit.
//
// Operators get readable ids made from their class names ("radial_1"), or
// their original ids when the compiler's id table for the stream is at hand.
// Embedded PNG images and meshes become files beside the source, named after
// their operator's id.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "show/compiler.h"
#include "show/show_model.h"

namespace pelmar::show {

struct DumpResult {
  std::string source;  // the JSON text; empty on error
  // Files to write beside the source: name relative to the source's folder, bytes.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  std::string error;
};

DumpResult decompile(ShowModel& show, const IdTable* ids = nullptr);

}  // namespace pelmar::show
