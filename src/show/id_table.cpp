// Side table of ids beside data.bin: written by build, read by eval and dump.
#include "show/id_table.h"

#include <zlib.h>

#include "show/assets.h"
#include "show/json_source.h"

namespace pelmar::show {

namespace {
// Computes the CRC-32 of the whole stream with zlib, starting from zlib's initial value; build and
// read both use this function, so a stream read back unchanged gives the same number.
uint32_t crcOf(const std::vector<uint8_t>& s) {
  return uint32_t(crc32(crc32(0, nullptr, 0), s.data(), uInt(s.size())));
}
}  // namespace

// Appends the suffix to the full path, so "show/data.bin" gives "show/data.bin.ids.json".
std::string idTablePath(const std::string& dataPath) { return dataPath + ".ids.json"; }

// Writes streamSize and streamCrc32 first, then the main and loadingScreen maps as objects from id
// to operator number, in the maps' key order; readIdTable checks the two stream fields against the
// data it is given.
std::string idTableText(const IdTable& ids, const std::vector<uint8_t>& stream) {
  SourceValue root = SourceValue::makeObject();
  root.add("streamSize", SourceValue::makeInt(int64_t(stream.size())));
  root.add("streamCrc32", SourceValue::makeInt(crcOf(stream)));
  SourceValue& main = root.add("main", SourceValue::makeObject());
  for (auto& [id, n] : ids.main) main.add(id, SourceValue::makeInt(n));
  SourceValue& loading = root.add("loadingScreen", SourceValue::makeObject());
  for (auto& [id, n] : ids.loading) loading.add(id, SourceValue::makeInt(n));
  return writeSource(root);
}

// Returns nothing when the file is missing, is not a JSON object, lacks either stream field as an
// integer, or records a size or CRC that differs from `stream`; the CRC is compared widened to
// int64 because it is stored as a non-negative integer.
std::optional<IdTable> readIdTable(const std::string& dataPath, const std::vector<uint8_t>& stream) {
  auto bytes = readFileBytes(idTablePath(dataPath));
  if (!bytes) return std::nullopt;
  ParseResult p = parseSource(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!p.value || !p.value->isObject()) return std::nullopt;
  const SourceValue* size = p.value->find("streamSize");
  const SourceValue* crc = p.value->find("streamCrc32");
  if (!size || !crc || size->type != SourceValue::Type::Int || crc->type != SourceValue::Type::Int ||
      size->integer != int64_t(stream.size()) || crc->integer != int64_t(crcOf(stream)))
    return std::nullopt;
  IdTable t;
  // Skips entries that are not integers in 1..INT32_MAX instead of rejecting the table; a missing
  // or non-object section leaves its map empty.
  auto fill = [](const SourceValue* o, std::map<std::string, int32_t>& out) {
    if (!o || !o->isObject()) return;
    for (auto& [id, n] : o->members)
      if (n.type == SourceValue::Type::Int && n.integer > 0 && n.integer <= INT32_MAX) out[id] = int32_t(n.integer);
  };
  fill(p.value->find("main"), t.main);
  fill(p.value->find("loadingScreen"), t.loading);
  return t;
}

}  // namespace pelmar::show
