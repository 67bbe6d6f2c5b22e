// The container of data.bin: one zlib stream around the show data. This is
// the one decompressor of the project; the player's loader, pelmar-show and
// the tests all inflate through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelmar {

inline constexpr size_t kDecompressedCapacity = 18426823;  // bytes of show data at most
inline constexpr size_t kMaxCompressedSize = 256u << 20;   // bytes of data.bin at most

// Inflates the whole zlib stream in `data` into `out` (at most `limit`
// bytes). On failure `out` is empty and `error` says why: "decompression
// failed: ..." for data that is not a zlib stream or ends early, "decompressed
// data is larger than the capacity of N bytes" beyond the limit.
bool decompressShow(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error,
                    size_t limit = kDecompressedCapacity);

}  // namespace pelmar
