// The zlib container: inflating with a bound on the output.
#include "graph/container.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace pelmar {

bool decompressShow(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error, size_t limit) {
  out.clear();
  // Zero-initialising the stream leaves the allocator fields null, so zlib uses its default
  // allocators. It also makes avail_out start at 0, so the first pass through the loop allocates
  // the output.
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    error = "decompression failed: zlib could not start";
    return false;
  }
  // The output may grow to one byte past the limit: a stream that fills it
  // is larger than the limit, whatever follows.
  size_t inputLeft = size;
  const uint8_t* input = data;
  size_t produced = 0;
  int rc = Z_OK;
  for (;;) {
    if (z.avail_out == 0) {
      if (produced > limit) break;
      // The buffer doubles from a 1 MiB floor and is capped at limit + 1. With the default limit
      // the sizes are 1048576, 2097152, 4194304, 8388608, 16777216 and then 18426824. Filling that
      // last size makes produced exceed the limit, and the loop stops.
      const size_t grown = std::min(limit + 1, std::max<size_t>(produced * 2, size_t(1) << 20));
      out.resize(grown);
      z.next_out = out.data() + produced;
      // avail_out is a uInt, so one buffer larger than UINT_MAX is offered in pieces. Each time
      // avail_out reaches 0 the next pass offers the rest.
      z.avail_out = uInt(std::min<size_t>(grown - produced, UINT_MAX));
    }
    if (z.avail_in == 0 && inputLeft > 0) {
      // The input is handed over in chunks of at most UINT_MAX bytes for the same reason.
      const size_t chunk = std::min<size_t>(inputLeft, UINT_MAX);
      z.next_in = const_cast<Bytef*>(input);
      z.avail_in = uInt(chunk);
      input += chunk;
      inputLeft -= chunk;
    }
    const uInt before = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    produced += before - z.avail_out;
    if (rc == Z_STREAM_END) break;
    // With room in the output and no input left, Z_BUF_ERROR can never turn into progress.
    // Stopping here keeps the loop from spinning on a truncated stream.
    if (rc == Z_BUF_ERROR && z.avail_out > 0 && z.avail_in == 0 && inputLeft == 0) break;  // input ends early
    // A Z_BUF_ERROR that does not match the case above only means the output is full or this chunk
    // is used up. The loop continues and the next pass grows or refills the buffer.
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  // The size check comes before the zlib result, so an oversized stream reports its size whatever
  // inflate last returned.
  if (produced > limit) {
    error = "decompressed data is larger than the capacity of " + std::to_string(limit) + " bytes";
  } else if (rc != Z_STREAM_END) {
    error = std::string("decompression failed: ") + (rc == Z_DATA_ERROR  ? "the data is not a valid zlib stream"
                                                     : rc == Z_BUF_ERROR ? "the zlib stream is incomplete"
                                                     : rc == Z_MEM_ERROR ? "out of memory"
                                                                         : "zlib error " + std::to_string(rc));
  } else {
    out.resize(produced);
    out.shrink_to_fit();
    return true;
  }
  // On every failure `out` is left empty and its memory is released.
  out.clear();
  out.shrink_to_fit();
  return false;
}

}  // namespace pelmar
