// Fuzz target of ExternalBitmap's own record: any bytes are read as the
// record (a whole PNG file, then the embedded parameters). Whatever the
// bytes, loading must stop with an error or give an image within the size
// bound, and reading must stay inside the record.
//
// The corpus (corpus/external_bitmap/) holds the PNG images of the
// repository's shows and a few damaged ones.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bitmap/external.h"
#include "graph/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pelmar;
  Reader reader(data, size);
  ExternalBitmap bitmap;
  bitmap.load(reader);
  if (reader.failed()) return 0;
  bitmap.update();
  const PixelBuffer& pixels = bitmap.getBitmap();
  if (reader.cursor() > size || pixels.width < 0 || pixels.height < 0 || pixels.width > kMaxBitmapSide ||
      pixels.height > kMaxBitmapSide || (pixels.count() > 0) != (pixels.pixels != nullptr)) {
    std::fprintf(stderr, "external_bitmap: %dx%d image, cursor %zu of %zu\n", pixels.width, pixels.height,
                 reader.cursor(), size);
    std::abort();
  }
  // Every pixel is readable.
  volatile uint32_t sum = 0;
  for (size_t i = 0; i < pixels.count(); ++i) sum = sum + pixels.pixels[i];
  return 0;
}
