// The byte layout of data.bin: the decompressed stream <-> ShowModel, and the
// zlib container around it. The fixed-size records are read and written by
// graph/records.h and the stream is inflated by graph/container.h, shared
// with the player.
//
//   encodeShow      - model (numbers set) -> stream; fills in the progress total
//                     (show_encode.cpp)
//   decodeShow      - stream -> model (numbers set, no ids); every count and
//                     index is checked against the bytes that remain
//                     (show_decode.cpp)
//   compressStream  - the zlib container (decompressShow in graph/container.h)
//   pngLength       - length of the PNG file at the start of a byte range,
//                     found by walking its chunks to IEND
//   progressTotalFor - the progress total a stream of that size gets
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graph/container.h"
#include "show/show_model.h"

namespace pelmar::show {

std::vector<uint8_t> encodeShow(const ShowModel& show);

struct DecodeResult {
  std::unique_ptr<ShowModel> show;
  std::string error;  // names the byte offset and the bad value
};
DecodeResult decodeShow(const std::vector<uint8_t>& stream);

std::vector<uint8_t> compressStream(const std::vector<uint8_t>& stream);

// 0 when the bytes do not start with a well-formed PNG.
size_t pngLength(const uint8_t* data, size_t size);

// The reading phase of the loader shows cursor / total of the bar's first
// 30 %: a total equal to the stream's size fills that part evenly to its end.
int32_t progressTotalFor(size_t streamSize, bool hasLoading);

// What the player would refuse in an authored mesh record (an index outside
// its table, a face of more than four corners, too many vertices), or "",
// worded for the source file that gave it; records read from a stream are
// checked by records::readMeshRecord instead.
std::string describeMeshProblem(const MeshRecord& mesh);

}  // namespace pelmar::show
