// The side table of ids that `build` writes beside data.bin (DATA.ids.json),
// so that `eval --id` and `dump` can name operators as the source did. It
// records the decompressed stream's size and CRC-32 and is ignored when they
// do not match the data file it sits beside.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "show/compiler.h"

namespace pelmar::show {

std::string idTablePath(const std::string& dataPath);
std::string idTableText(const IdTable& ids, const std::vector<uint8_t>& stream);
// The table for this stream, or nothing when there is none or it is stale.
std::optional<IdTable> readIdTable(const std::string& dataPath, const std::vector<uint8_t>& stream);

}  // namespace pelmar::show
