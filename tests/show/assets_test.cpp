// Embedded assets: OBJ files imported into the mesh record, PNG files that
// must decode (and are converted when the player cannot show their kind),
// mesh records whose indices must stay inside their tables.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "bitmap/external.h"
#include "graph/loader.h"
#include "platform/png_write.h"
#include "show/compiler.h"
#include "show/show_test_util.h"
#include "support/row_names.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;

TEST(ShowAssets, ObjImportSharesCornersComputesMissingNormalsAndSplitsLargePolygons) {
  ScratchDir dir;
  const std::string obj = dir.write("shape.obj",
                                    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 0.5 0\n"
                                    "vn 0 0 -1\n"
                                    // A quad with a normal, then a pentagon without: one polygon
                                    // normal for it, and three triangles.
                                    "f 1//1 2//1 3//1 4//1\n"
                                    "f 1 2 3 4 5\n");
  MeshRecord m;
  std::string error;
  ASSERT_TRUE(importObj(obj, m, error)) << error;
  ASSERT_EQ(m.positions.size(), 5u);
  ASSERT_EQ(m.normals.size(), 2u);
  // Counter-clockwise in the xy plane: the polygon normal is +z.
  EXPECT_EQ(m.normals[1], (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(m.colors, (std::vector<std::array<uint8_t, 4>>{{255, 255, 255, 255}}));
  // Four corners of the quad, five of the pentagon (other normal): nine references.
  ASSERT_EQ(m.refs.size(), 9u);
  EXPECT_EQ(m.refs[4].position, 0);
  EXPECT_EQ(m.refs[4].normal, 1);
  EXPECT_EQ(m.refs[4].tangent, -1);
  EXPECT_TRUE(m.refs[4].uvs.empty());
  const std::vector<std::vector<int32_t>> faces = {{0, 1, 2, 3}, {4, 5, 6}, {4, 6, 7}, {4, 7, 8}};
  EXPECT_EQ(m.faces, faces);
}

TEST(ShowAssets, ObjProblemsAreReported) {
  ScratchDir dir;
  MeshRecord m;
  std::string error;
  EXPECT_FALSE(importObj(dir.write("mixed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3\n"), m, error));
  EXPECT_NE(error.find("some corners have texture coordinates and others have none"), std::string::npos) << error;
  EXPECT_FALSE(importObj(dir.write("far.obj", "v 0 0 0\nf 1 2 3\n"), m, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  EXPECT_FALSE(importObj(dir.file("absent.obj"), m, error));
}

TEST(ShowAssets, PngIsEmbeddedUpToIendAndMustDecode) {
  ScratchDir dir;
  std::string error;
  const std::vector<uint8_t> rgba = {1, 2, 3, 4};
  ASSERT_TRUE(pelmar::writePng(dir.file("p.png"), 1, 1, rgba, error)) << error;
  std::vector<uint8_t> png = *readFileBytes(dir.file("p.png"));
  // Bytes after IEND are not part of the image and are left out.
  std::vector<uint8_t> padded = png;
  padded.insert(padded.end(), {'x', 'y', 'z'});
  writeFileBytes(dir.file("padded.png"), padded.data(), padded.size());
  CompileResult r =
      compileSource(R"({"graph": [{"type": "ExternalBitmap", "png": "padded.png"}]})", dir.file("s.json"));
  ASSERT_TRUE(r.show);
  EXPECT_EQ(r.show->main.roots[0]->png, png);

  // Well-formed chunks around a damaged image: the chunk walk accepts it,
  // libpng does not, and neither does the compiler.
  std::vector<uint8_t> damaged = png;
  const size_t idat =
      size_t(std::search(damaged.begin(), damaged.end(), std::begin("IDAT"), std::end("IDAT") - 1) - damaged.begin());
  damaged[idat + 6] ^= 0xFF;
  writeFileBytes(dir.file("damaged.png"), damaged.data(), damaged.size());
  EXPECT_EQ(pngLength(damaged.data(), damaged.size()), damaged.size());
  auto bad = runTool(
      {"check", dir.write("bad.json", "{\"graph\": [\n{\"type\": \"ExternalBitmap\", \"png\": \"damaged.png\"}]}")});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find(":2: graph[0] (ExternalBitmap): "), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("does not decode"), std::string::npos) << bad.err;
}

// ---------------------------------------------------------------------------
// PNG kinds the player shows as a red square

// A PNG of any kind written by libpng from raw samples (big-endian for 16
// bits), with an optional palette and tRNS chunk.
struct PngFile {
  int width, height, colorType, bitDepth;
  std::vector<uint8_t> samples;       // rows packed as the PNG stores them
  std::vector<png_color> palette;     // palette images
  std::vector<uint8_t> transparency;  // tRNS alphas of the palette entries
  bool interlaced = false;
};

void appendTo(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void noFlush(png_structp) {}

std::vector<uint8_t> encode(const PngFile& f) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test image";
    return {};
  }
  png_set_write_fn(png, &out, appendTo, noFlush);
  png_set_IHDR(png, info, png_uint_32(f.width), png_uint_32(f.height), f.bitDepth, f.colorType,
               f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!f.palette.empty()) png_set_PLTE(png, info, f.palette.data(), int(f.palette.size()));
  if (!f.transparency.empty()) png_set_tRNS(png, info, f.transparency.data(), int(f.transparency.size()), nullptr);
  const size_t rowBytes = f.samples.size() / size_t(f.height);
  std::vector<png_bytep> rows;
  for (int y = 0; y < f.height; ++y) rows.push_back(const_cast<uint8_t*>(f.samples.data()) + rowBytes * size_t(y));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The pixels the player's ExternalBitmap holds after loading `data.bin`, as
// bytes R, G, B, A (its only operator).
std::vector<uint8_t> pixelsInPlayer(const std::string& dataPath, int& width, int& height) {
  DemoContext::reset();
  GraphLoader loader;
  if (!loader.openData(testing::streamOf(dataPath)) || !loader.loadMain(false)) {
    ADD_FAILURE() << loader.error();
    return {};
  }
  auto* e = dynamic_cast<ExternalBitmap*>(loader.graph().table.at(1));
  if (!e) {
    ADD_FAILURE() << "operator 1 is not an ExternalBitmap";
    return {};
  }
  const PixelBuffer& b = e->getBitmap();
  width = b.width;
  height = b.height;
  const auto* bytes = reinterpret_cast<const uint8_t*>(b.pixels);
  return std::vector<uint8_t>(bytes, bytes + b.count() * 4);
}

uint8_t to8(unsigned v16) { return uint8_t((v16 * 255 + 32767) / 65535); }

struct RedPngCase {
  const char* name;
  PngFile png;
  std::vector<uint8_t> want;  // RGBA, row by row
  const char* kind;
};

std::vector<RedPngCase> redPngCases() {
  return {
      {"palette with transparency",
       {3, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 2, 1, 0}, {{10, 20, 30}, {200, 100, 50}, {0, 255, 7}}, {255, 128}},
       {10, 20, 30, 255, 200, 100, 50, 128, 0, 255, 7, 255, 0, 255, 7, 255, 200, 100, 50, 128, 10, 20, 30, 255},
       "a palette PNG (8-bit)"},
      // Two pixels per byte, high nibble first.
      {"4-bit palette",
       {2, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x10}, {{1, 2, 3}, {250, 251, 252}}, {}},
       {250, 251, 252, 255, 1, 2, 3, 255},
       "a palette PNG (4-bit)"},
      {"grey",
       {2, 2, PNG_COLOR_TYPE_GRAY, 8, {0, 90, 180, 255}, {}, {}},
       {0, 0, 0, 255, 90, 90, 90, 255, 180, 180, 180, 255, 255, 255, 255, 255},
       "a grey PNG (8-bit)"},
      // One bit per pixel: 1 is white.
      {"1-bit grey",
       {3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}, {}, {}},
       {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255},
       "a grey PNG (1-bit)"},
      {"grey and alpha",
       {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {40, 200, 250, 0}, {}, {}},
       {40, 40, 40, 200, 250, 250, 250, 0},
       "a grey-and-alpha PNG (8-bit)"},
      {"16-bit grey",
       {2, 1, PNG_COLOR_TYPE_GRAY, 16, {0x12, 0xF0, 0xFF, 0x7F}, {}, {}},
       {to8(0x12F0), to8(0x12F0), to8(0x12F0), 255, to8(0xFF7F), to8(0xFF7F), to8(0xFF7F), 255},
       "a grey PNG (16-bit)"},
      {"16-bit RGBA, interlaced",
       {2,
        2,
        PNG_COLOR_TYPE_RGB_ALPHA,
        16,
        {0x00, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0x12, 0x34, 0x01, 0x01, 0x02, 0x02, 0x03, 0x03, 0x04, 0x04,
         0xAB, 0xCD, 0x00, 0x00, 0xFF, 0x00, 0x80, 0x00, 0x7F, 0xFF, 0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF},
        {},
        {},
        true},
       {to8(0x0080), to8(0x8080), to8(0xFFFF), to8(0x1234), to8(0x0101), to8(0x0202), to8(0x0303), to8(0x0404),
        to8(0xABCD), to8(0x0000), to8(0xFF00), to8(0x8000), to8(0x7FFF), to8(0x8000), to8(0x007F), to8(0xFFFF)},
       "a RGBA PNG (16-bit)"},
  };
}

class ShowAssetsRedPng : public ::testing::TestWithParam<RedPngCase> {};

TEST_P(ShowAssetsRedPng, PngsThePlayerShowsRedAreBuiltAsEightBitRgbaThatDecodesToTheirPixels) {
  const RedPngCase& c = GetParam();
  testing::ScratchDir dir;
  {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> original = encode(c.png);
    ASSERT_TRUE(writeFileBytes(dir.file("image.png"), original.data(), original.size()));
    const std::string src =
        dir.write("show.json", "{\"graph\": [\n  {\"type\": \"ExternalBitmap\", \"png\": \"image.png\"}]}");
    const std::string says = std::string(":2: warning: graph[0] (ExternalBitmap): ") + dir.file("image.png") + " is " +
                             c.kind + ", which the player shows as a red square; embedded converted to 8-bit RGBA";
    auto checked = testing::runTool({"check", src});
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_NE(checked.err.find(says), std::string::npos) << checked.err;
    auto built = testing::runTool({"build", src, "-o", dir.file("data.bin")});
    ASSERT_EQ(built.code, 0) << built.err;
    EXPECT_NE(built.err.find(says), std::string::npos) << built.err;

    int width = 0, height = 0;
    EXPECT_EQ(pixelsInPlayer(dir.file("data.bin"), width, height), c.want);
    EXPECT_EQ(width, c.png.width);
    EXPECT_EQ(height, c.png.height);
  }
}

INSTANTIATE_TEST_SUITE_P(ShowAssets, ShowAssetsRedPng, ::testing::ValuesIn(redPngCases()),
                         pelmar::testing::rowNames([](const RedPngCase& c) { return c.name; }));

TEST(ShowAssets, ImagesThePlayerShowsAreEmbeddedAsTheyAreWithoutAWord) {
  testing::ScratchDir dir;
  // 8-bit RGB with a tRNS chunk: the player copies the RGB bytes (alpha 255)
  // and so does build; converting would have applied the transparency.
  const std::vector<uint8_t> rgb = encode({1, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3}, {}, {}});
  ASSERT_TRUE(writeFileBytes(dir.file("rgb.png"), rgb.data(), rgb.size()));
  const std::string src = dir.write("show.json", R"({"graph": [{"type": "ExternalBitmap", "png": "rgb.png"}]})");
  CompileResult r = compileFile(src);
  ASSERT_TRUE(r.show);
  EXPECT_EQ(r.show->main.roots[0]->png, rgb);
  EXPECT_TRUE(r.findings.empty());
}

// What dump writes from a data.bin keeps its bytes: a palette image embedded
// with "keepBytes" (the player shows it red, and check says so) is dumped
// with "keepBytes" again, so that building the dump gives the same stream.
TEST(ShowAssets, DumpedImagesOfOtherKindsKeepTheirBytesThroughARoundTrip) {
  testing::ScratchDir dir;
  const std::vector<uint8_t> palette = encode({2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{9, 8, 7}, {1, 2, 3}}, {}});
  ASSERT_TRUE(writeFileBytes(dir.file("p.png"), palette.data(), palette.size()));
  const std::string src = dir.write(
      "show.json", "{\"graph\": [\n  {\"type\": \"ExternalBitmap\", \"png\": \"p.png\", \"keepBytes\": true}]}");
  auto built = testing::runTool({"build", src, "-o", dir.file("data.bin")});
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_NE(built.err.find(":2: warning: graph[0] (ExternalBitmap): " + dir.file("p.png") +
                           " is a palette PNG (8-bit), which the player shows as a red square; embedded as it is"),
            std::string::npos)
      << built.err;
  const std::vector<uint8_t> stream = testing::streamOf(dir.file("data.bin"));
  EXPECT_NE(std::search(stream.begin(), stream.end(), palette.begin(), palette.end()), stream.end());

  std::filesystem::create_directories(dir.file("dumped"));
  auto dumped = testing::runTool({"dump", dir.file("data.bin"), "-o", dir.file("dumped/show.json")});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  EXPECT_NE(testing::readText(dir.file("dumped/show.json")).find("\"keepBytes\": true"), std::string::npos);
  auto rebuilt = testing::runTool({"build", dir.file("dumped/show.json"), "-o", dir.file("again.bin")});
  ASSERT_EQ(rebuilt.code, 0) << rebuilt.err;
  EXPECT_EQ(testing::streamOf(dir.file("again.bin")), stream);

  // "keepBytes" is a yes or no, and only an ExternalBitmap has it.
  auto wrong = testing::runTool({"check", dir.write("w.json", R"({"graph": [
    {"type": "ExternalBitmap", "png": "p.png", "keepBytes": 1},
    {"type": "Radial", "keepBytes": true}]})")});
  EXPECT_EQ(wrong.code, 1);
  EXPECT_NE(wrong.err.find(":2: graph[0] (ExternalBitmap): \"keepBytes\" is true or false, got 1"), std::string::npos)
      << wrong.err;
  EXPECT_NE(wrong.err.find(":3: graph[1] (Radial): unknown field \"keepBytes\""), std::string::npos) << wrong.err;
}

struct MeshIndexCase {
  const char* mesh;
  const char* says;
};
const MeshIndexCase kMeshIndexCases[] = {
    {R"({"positions": [[0,0,0]], "normals": [[0,0,1]], "colors": [[1,1,1,1]], "vertices": [[1, 0, -1, -1, 0, []]]})",
     "vertex reference 0: position index 1 is outside the 1 positions"},
    {R"({"positions": [[0,0,0]], "normals": [[0,0,1]], "colors": [], "vertices": [[0, 0, -1, -1, 0, []]]})",
     "colour index 0 is outside the 0 colours"},
    {R"({"positions": [[0,0,0]], "normals": [[0,0,1]], "colors": [[1,1,1,1]], "vertices": [[0, 0, 0, -1, 0, []]]})",
     "tangent index 0 is outside the 0 tangents"},
    {R"({"positions": [[0,0,0]], "normals": [[0,0,1]], "colors": [[1,1,1,1]], "vertices": [[0, 0, -1, -1, 0, []]],
        "faces": [[0, 0, 0, 0, 0]]})",
     "face 0 has 5 corners; faces have at most 4"},
    {R"({"positions": [[0,0,0]], "normals": [[0,0,1]], "colors": [[1,1,1,1]], "vertices": [[0, 0, -1, -1, 0, []]],
        "faces": [[0, 1, 0]]})",
     "face 0: vertex reference 1 is outside the 1 references"},
};

class ShowAssetsMeshIndex : public ::testing::TestWithParam<MeshIndexCase> {};

TEST_P(ShowAssetsMeshIndex, MeshRecordIndicesMustLieInsideTheirTables) {
  const MeshIndexCase& c = GetParam();
  ScratchDir dir;
  auto r = runTool({"check", dir.write("m.json", std::string("{\"graph\": [{\"type\": \"ExternalMesh\", \"mesh\": ") +
                                                     c.mesh + "}]}")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

// Named by what the row reports, without the "vertex reference 0: " it
// starts with: position_index_1_is_outside_the_1_positions, ...
INSTANTIATE_TEST_SUITE_P(ShowAssets, ShowAssetsMeshIndex, ::testing::ValuesIn(kMeshIndexCases),
                         pelmar::testing::rowNames([](const MeshIndexCase& c) {
                           const std::string says = c.says;
                           const size_t colon = says.find(": ");
                           return colon == std::string::npos ? says : says.substr(colon + 2);
                         }));

}  // namespace
}  // namespace pelmar::show
