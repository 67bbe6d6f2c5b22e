// Asset files of a show: file access, the PNG check, the mesh record in JSON.
// (OBJ import is in obj_import.cpp.)
#include "show/assets.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bitmap/bitmap_operator.h"
#include "show/show_binary.h"

namespace pelmar::show {

// Reads the whole file in 64 KiB chunks, appending each chunk to the result. A file that cannot be
// opened or fails mid-read gives nullopt. An empty file gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  // fread returning 0 means either end of file or a read error; ferror tells the two apart, so a
  // truncated read is not mistaken for a short file.
  const bool bad = std::ferror(f);
  std::fclose(f);
  if (bad) return std::nullopt;
  return data;
}

// True only when every byte was written and fclose succeeded. fclose runs even after a short
// write, and its result counts because it flushes buffered data.
bool writeFileBytes(const std::string& path, const void* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// An empty path, a path starting with '/', or an empty dir is returned unchanged. For example, dir
// "shows/a" and path "tex.png" give "shows/a/tex.png".
std::string resolvePath(const std::string& dir, const std::string& path) {
  if (path.empty() || path[0] == '/' || dir.empty()) return path;
  return (std::filesystem::path(dir) / path).string();
}

// Gives "" for a bare file name such as "show.json", which resolvePath then treats as having no
// directory.
std::string directoryOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// Uses libpng's simplified API. The header read checks the signature and gives the size. The side
// limit is checked before any pixel buffer is allocated, so an oversized image costs no memory.
// The full decode into a throwaway RGBA buffer catches errors that only appear in the pixel data.
std::string checkPng(const std::vector<uint8_t>& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return image.message;
  if (image.width > uint32_t(kMaxBitmapSide) || image.height > uint32_t(kMaxBitmapSide)) {
    png_image_free(&image);
    return "image of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " exceeds " +
           std::to_string(kMaxBitmapSide) + " pixels per side";
  }
  image.format = PNG_FORMAT_RGBA;
  const size_t bytes = PNG_IMAGE_SIZE(image);
  std::vector<uint8_t> pixels(bytes);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return image.message;
  return "";
}

// Reads the raw IHDR bytes instead of decoding. The bytes are "IHDR" at offsets 12..15, bit depth
// at 24 and colour type at 25. Only 8-bit RGB or RGBA gives "". For example, colour type palette
// with depth 4 gives "a palette PNG (4-bit)", and 16-bit RGBA gives "a RGBA PNG (16-bit)".
std::string pngKindNotShown(const std::vector<uint8_t>& png) {
  // IHDR is the first chunk: signature (8), length (4), "IHDR" (4), width (4),
  // height (4), bit depth (1), colour type (1).
  if (png.size() < 26 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return "a PNG without its header";
  const int depth = png[24], colorType = png[25];
  if (depth == 8 && (colorType == PNG_COLOR_TYPE_RGB || colorType == PNG_COLOR_TYPE_RGB_ALPHA)) return "";
  // Any colour type not matched above falls through to "RGBA".
  const char* kind = colorType == PNG_COLOR_TYPE_PALETTE      ? "palette"
                     : colorType == PNG_COLOR_TYPE_GRAY       ? "grey"
                     : colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? "grey-and-alpha"
                     : colorType == PNG_COLOR_TYPE_RGB        ? "RGB"
                                                              : "RGBA";
  return std::string("a ") + kind + " PNG (" + std::to_string(depth) + "-bit)";
}

namespace {

// The state of one conversion. Plain data only: libpng leaves decodeRgba8 by
// longjmp on errors, which must not skip a destructor.
struct Rgba8Decode {
  // The input bytes; offset is the read position, advanced only by decodeRead.
  const uint8_t* data;
  size_t size, offset;
  // Filled by decodeError and truncated to the buffer's size; it becomes convertPngToRgba8's
  // returned complaint.
  char message[200];
  png_uint_32 width, height;
  // Kept here rather than in a local so the caller can free it even when decoding longjmps out
  // halfway.
  unsigned char* pixels;  // width x height x 4, malloc'd
};

// libpng's read callback. The bound is written as n > size - offset because offset never exceeds
// size, so the subtraction cannot wrap. png_error does not return; it ends in decodeError's
// longjmp.
void decodeRead(png_structp png, png_bytep out, size_t n) {
  auto* st = static_cast<Rgba8Decode*>(png_get_io_ptr(png));
  if (n > st->size - st->offset) png_error(png, "the data ends inside the image");
  std::memcpy(out, st->data + st->offset, n);
  st->offset += n;
}

// Copies libpng's message before jumping back to the setjmp in decodeRgba8, which then returns
// false.
void decodeError(png_structp png, png_const_charp message) {
  auto* st = static_cast<Rgba8Decode*>(png_get_error_ptr(png));
  std::snprintf(st->message, sizeof st->message, "%s", message ? message : "unknown error");
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors change the result.
void decodeWarning(png_structp, png_const_charp) {}

// Every libpng call that can fail comes after the setjmp, so any error lands back here and returns
// false. The transforms are requested before png_read_update_info, and only then are row sizes
// final.
bool decodeRgba8(png_structp png, png_infop info, Rgba8Decode* st) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, st, decodeRead);
  // Makes png_read_info reject an image wider or taller than kMaxBitmapSide before any rows are
  // read.
  png_set_user_limits(png, png_uint_32(kMaxBitmapSide), png_uint_32(kMaxBitmapSide));
  png_read_info(png, info);
  int depth = 0, colorType = 0;
  png_get_IHDR(png, info, &st->width, &st->height, &depth, &colorType, nullptr, nullptr, nullptr);
  // Every kind becomes 8-bit R, G, B, A with the stored values: no gamma
  // transform is asked for, so none is applied.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  // Traced for a 2-bit grey image: expand to 8 bits, grey to RGB, then a 0xFF filler, ending at 4
  // bytes per pixel.
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  // Halves 16-bit channels to 8 bits, so 16-bit RGBA ends as 8-bit RGBA with no filler.
  if (depth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // The filler is added only when no alpha exists yet. Adding it to an image that already has
  // alpha, or gets alpha from tRNS, would make 5 bytes per pixel.
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !transparency) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t rowBytes = size_t(st->width) * 4;
  // Guards the buffer size below: if any kind escaped the transforms above, the rows would not be
  // width x 4 bytes and would overrun the buffer.
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "the image did not convert to 8-bit RGBA");
  st->pixels = static_cast<unsigned char*>(std::malloc(rowBytes * st->height + 1));
  if (!st->pixels) png_error(png, "out of memory");
  // For interlaced images, every row is read once per pass into the same full-width buffer, and
  // libpng merges each pass into it.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < st->height; ++y) png_read_row(png, st->pixels + rowBytes * y, nullptr);
  // Reads the chunks after the image data, so an error there also fails the conversion.
  png_read_end(png, info);
  return true;
}

}  // namespace

std::string convertPngToRgba8(const std::vector<uint8_t>& png, std::vector<uint8_t>& out) {
  // Zero-initialised so pixels is null and message empty if decoding never reaches them;
  // std::free(nullptr) below is then harmless.
  Rgba8Decode st{};
  st.data = png.data();
  st.size = png.size();
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, decodeError, decodeWarning);
  png_infop info = reader ? png_create_info_struct(reader) : nullptr;
  // Short-circuits, so decodeRgba8 runs only when both libpng structures exist.
  const bool decoded = reader && info && decodeRgba8(reader, info, &st);
  // The reader is gone after this line, but st.pixels survives because this code allocated it with
  // malloc, not libpng.
  png_destroy_read_struct(&reader, &info, nullptr);
  std::string problem = decoded ? "" : reader ? st.message : "libpng could not be set up";
  if (decoded) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = st.width;
    image.height = st.height;
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t bytes = 0;
    // Encoding takes two steps: ask for the needed size, write into a buffer of that size, then
    // shrink out to the bytes actually written. A stride of 0 means rows packed at width x 4
    // bytes.
    if (png_image_write_get_memory_size(image, bytes, 0, st.pixels, 0, nullptr)) {
      out.resize(bytes);
      if (!png_image_write_to_memory(&image, out.data(), &bytes, 0, st.pixels, 0, nullptr)) problem = image.message;
      out.resize(bytes);
    } else {
      problem = image.message;
    }
    png_image_free(&image);
  }
  // Runs on every path, including a decode that failed after the malloc.
  std::free(st.pixels);
  return problem;
}

// ---------------------------------------------------------------------------
// Mesh record as JSON:
// {"positions": [[x, y, z], ...], "normals": [...], "tangents": [...],
//  "binormals": [...], "colors": [[r, g, b, a], ...], "uvs": [[u, v], ...],
//  "vertices": [[position, normal, tangent, binormal, color, [uv, ...]], ...],
//  "faces": [[vertex, ...], ...]}

SourceValue meshToSource(const MeshRecord& m) {
  // The output mirrors the layout in the comment above. Float tables become arrays of number
  // arrays, colours are written as integers 0..255 so the bytes survive exactly, and each vertex
  // is five indices plus a nested array of uv indices. This is the six-item form meshFromSource
  // expects.
  SourceValue out = SourceValue::makeObject();
  auto floats = [&](const char* name, const auto& table) {
    SourceValue& a = out.add(name, SourceValue::makeArray());
    for (const auto& e : table) {
      SourceValue& row = a.push(SourceValue::makeArray());
      for (float f : e) row.push(SourceValue::makeFloat(f));
    }
  };
  floats("positions", m.positions);
  floats("normals", m.normals);
  floats("tangents", m.tangents);
  floats("binormals", m.binormals);
  SourceValue& colors = out.add("colors", SourceValue::makeArray());
  for (const auto& c : m.colors) {
    SourceValue& row = colors.push(SourceValue::makeArray());
    for (uint8_t b : c) row.push(SourceValue::makeInt(b));
  }
  floats("uvs", m.uvs);
  SourceValue& refs = out.add("vertices", SourceValue::makeArray());
  for (const MeshRef& r : m.refs) {
    SourceValue& row = refs.push(SourceValue::makeArray());
    for (int32_t i : {r.position, r.normal, r.tangent, r.binormal, r.color}) row.push(SourceValue::makeInt(i));
    SourceValue& uv = row.push(SourceValue::makeArray());
    for (int32_t i : r.uvs) uv.push(SourceValue::makeInt(i));
  }
  SourceValue& faces = out.add("faces", SourceValue::makeArray());
  for (const auto& f : m.faces) {
    SourceValue& row = faces.push(SourceValue::makeArray());
    for (int32_t i : f) row.push(SourceValue::makeInt(i));
  }
  return out;
}

namespace {

// Prefixes the message with the source line of the value it is about.
std::string at(const SourceValue& v, const std::string& msg) { return "line " + std::to_string(v.line) + ": " + msg; }

// Only values parsed as integers within int32 range pass; a float such as 1.0 or an out-of-range
// integer returns false.
bool toInt(const SourceValue& v, int32_t& out) {
  if (v.type != SourceValue::Type::Int || v.integer < INT32_MIN || v.integer > INT32_MAX) return false;
  out = int32_t(v.integer);
  return true;
}

// A missing field leaves the table empty rather than failing. Each row must hold exactly N
// numbers, so for positions, [1, 2] is rejected.
template <size_t N>
std::string readFloatRows(const SourceValue* a, const char* name, std::vector<std::array<float, N>>& out) {
  out.clear();
  if (!a) return "";
  if (!a->isArray()) return at(*a, std::string("\"") + name + "\" must be an array");
  for (const SourceValue& row : a->items) {
    if (!row.isArray() || row.items.size() != N)
      return at(row, std::string("each of \"") + name + "\" has " + std::to_string(N) + " numbers");
    std::array<float, N> e{};
    for (size_t k = 0; k < N; ++k) {
      auto f = floatFromValue(row.items[k]);
      if (!f) return at(row, std::string("each of \"") + name + "\" has " + std::to_string(N) + " numbers");
      e[k] = *f;
    }
    out.push_back(e);
  }
  return "";
}

std::string readIntList(const SourceValue& row, std::vector<int32_t>& out, const char* what) {
  if (!row.isArray()) return at(row, std::string(what) + " must be an array of integers");
  out.clear();
  for (const SourceValue& i : row.items) {
    int32_t x;
    if (!toInt(i, x)) return at(i, std::string(what) + " must be an array of integers");
    out.push_back(x);
  }
  return "";
}

}  // namespace

// All field names are checked before any table is read, so a misspelt field is reported even when
// the rest is valid. Each table is cleared before it is refilled, so nothing from an earlier
// record is kept. After an error, though, the record is left partly filled.
std::string meshFromSource(const SourceValue& v, MeshRecord& m) {
  if (!v.isObject()) return at(v, "a mesh is an object");
  for (const auto& mem : v.members) {
    static const char* const kKnown[] = {"positions", "normals", "tangents", "binormals",
                                         "colors",    "uvs",     "vertices", "faces"};
    bool known = false;
    for (const char* k : kKnown) known = known || mem.first == k;
    if (!known) return at(mem.second, "unknown mesh field \"" + mem.first + "\"");
  }
  std::string e;
  if (!(e = readFloatRows(v.find("positions"), "positions", m.positions)).empty()) return e;
  if (!(e = readFloatRows(v.find("normals"), "normals", m.normals)).empty()) return e;
  if (!(e = readFloatRows(v.find("tangents"), "tangents", m.tangents)).empty()) return e;
  if (!(e = readFloatRows(v.find("binormals"), "binormals", m.binormals)).empty()) return e;
  if (!(e = readFloatRows(v.find("uvs"), "uvs", m.uvs)).empty()) return e;
  m.colors.clear();
  if (const SourceValue* c = v.find("colors")) {
    if (!c->isArray()) return at(*c, "\"colors\" must be an array");
    for (const SourceValue& row : c->items) {
      std::vector<int32_t> b;
      if (!(e = readIntList(row, b, "a colour")).empty()) return e;
      // A colour must be exactly four integers, each 0..255; for example, [255, 0, 0, 256] fails
      // at the 256.
      if (b.size() != 4) return at(row, "a colour has 4 bytes");
      std::array<uint8_t, 4> col{};
      for (size_t k = 0; k < 4; ++k) {
        if (b[k] < 0 || b[k] > 255) return at(row, "a colour has 4 bytes of 0..255");
        col[k] = uint8_t(b[k]);
      }
      m.colors.push_back(col);
    }
  }
  m.refs.clear();
  if (const SourceValue* r = v.find("vertices")) {
    if (!r->isArray()) return at(*r, "\"vertices\" must be an array");
    for (const SourceValue& row : r->items) {
      // The first five items must be integers and the sixth a list of integers, matching
      // meshToSource's row layout.
      if (!row.isArray() || row.items.size() != 6)
        return at(row, "a vertex is [position, normal, tangent, binormal, color, [uv, ...]]");
      MeshRef ref;
      int32_t* fields[] = {&ref.position, &ref.normal, &ref.tangent, &ref.binormal, &ref.color};
      for (size_t k = 0; k < 5; ++k)
        if (!toInt(row.items[k], *fields[k]))
          return at(row, "a vertex is [position, normal, tangent, binormal, color, [uv, ...]]");
      if (!(e = readIntList(row.items[5], ref.uvs, "a vertex's texture coordinates")).empty()) return e;
      m.refs.push_back(std::move(ref));
    }
  }
  m.faces.clear();
  if (const SourceValue* f = v.find("faces")) {
    if (!f->isArray()) return at(*f, "\"faces\" must be an array");
    for (const SourceValue& row : f->items) {
      std::vector<int32_t> face;
      if (!(e = readIntList(row, face, "a face")).empty()) return e;
      m.faces.push_back(std::move(face));
    }
  }
  // Each table is checked on its own above; describeMeshProblem then judges the record as a whole,
  // and its message is tagged with the mesh object's line.
  const std::string problem = describeMeshProblem(m);
  return problem.empty() ? "" : at(v, problem);
}

}  // namespace pelmar::show
