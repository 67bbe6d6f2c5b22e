// build(dump(x)) gives back x's decompressed stream byte for byte: for every
// show source in the repository, for shows written by hand by an independent
// writer, and for many generated valid shows that reach every corner of the
// format (every tag, special floats, raw counts, assets, both graphs).
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "platform/png_write.h"
#include "show/compiler.h"
#include "show/decompiler.h"
#include "show/show_test_util.h"
#include "support/show_bytes.h"
#include "show_generator.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;
using testing::streamOf;

// Dumps the stream into `dir` and compiles the dumped source again.
std::vector<uint8_t> dumpAndRebuild(const std::vector<uint8_t>& stream, const ScratchDir& dir,
                                    const IdTable* ids = nullptr) {
  DecodeResult decoded = decodeShow(stream);
  EXPECT_TRUE(decoded.show) << decoded.error;
  if (!decoded.show) return {};
  DumpResult dumped = decompile(*decoded.show, ids);
  EXPECT_FALSE(dumped.source.empty()) << dumped.error;
  for (auto& [name, bytes] : dumped.files) writeFileBytes(dir.file(name), bytes.data(), bytes.size());
  const std::string src = dir.write("dumped.json", dumped.source);
  CompileResult rebuilt = compileFile(src);
  for (const Diagnostic& d : rebuilt.errors) ADD_FAILURE() << d.text();
  return rebuilt.show ? encodeShow(*rebuilt.show) : std::vector<uint8_t>{};
}

// Every show source under demo/ and tests/ (an object with a "graph"). The
// fuzz corpora hold copies of these sources without their asset folders:
// they are inputs for the fuzz targets, not shows.
std::vector<std::string> repositoryShows() {
  std::vector<std::string> found;
  const auto corpora = std::filesystem::path(testing::sourceDir()) / "tests" / "fuzz";
  for (const char* top : {"demo", "tests"}) {
    const auto root = std::filesystem::path(testing::sourceDir()) / top;
    if (!std::filesystem::exists(root)) continue;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it){}; ++it) {
      const auto& e = *it;
      if (e.path() == corpora) {
        it.disable_recursion_pending();
        continue;
      }
      if (e.path().extension() != ".json" || e.path().string().find(".mesh.json") != std::string::npos) continue;
      ParseResult p = parseSource(testing::readText(e.path().string()));
      if (p.value && p.value->isObject() && p.value->find("graph")) found.push_back(e.path().string());
    }
  }
  return found;
}

TEST(ShowRoundTrip, EveryShowSourceInTheRepositoryComesBackByteForByte) {
  const auto shows = repositoryShows();
  ASSERT_GE(shows.size(), 4u) << "the examples in demo/examples are missing";
  for (const std::string& src : shows) {
    SCOPED_TRACE(src);
    CompileResult r = compileFile(src);
    for (const Diagnostic& d : r.errors) ADD_FAILURE() << d.text();
    if (!r.show) continue;
    const std::vector<uint8_t> stream = encodeShow(*r.show);
    ScratchDir dir;
    const IdTable ids = collectIds(*r.show);
    EXPECT_EQ(dumpAndRebuild(stream, dir, &ids), stream);
    EXPECT_EQ(dumpAndRebuild(stream, dir), stream);  // with made-up ids
  }
}

TEST(ShowRoundTrip, TheFormatDocumentsExampleBuildsAndComesBack) {
  const std::string doc = testing::readText(testing::sourceDir() + "/docs/show-format.md");
  const size_t start = doc.find("```jsonc\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = doc.find("```", start + 9);
  CompileResult r = compileSource(doc.substr(start + 9, end - start - 9), "show-format.md");
  for (const Diagnostic& d : r.errors) ADD_FAILURE() << d.text();
  ASSERT_TRUE(r.show);
  const std::vector<uint8_t> stream = encodeShow(*r.show);
  ScratchDir dir;
  EXPECT_EQ(dumpAndRebuild(stream, dir), stream);
}

// Every data.bin kept under demo/, and the bundled show's data.bin as the
// build compiles it from demo/show.json (demo/CMakeLists.txt builds it before
// this test program).
TEST(ShowRoundTrip, DataFilesInTheRepositoryComeBackByteForByte) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::sourceDir()) / "demo";
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(root))
    if (e.path().filename() == "data.bin") files.push_back(e.path());
  const fs::path built = fs::path(PELMAR_BINARY_DIR) / "demo" / "data.bin";
  if (fs::exists(root / "show.json")) {
    ASSERT_TRUE(fs::exists(built)) << built << " is missing: build the target demo-show";
    files.push_back(built);
  }
  if (files.empty()) GTEST_SKIP() << "no data.bin under demo/ and no bundled show";
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::vector<uint8_t> stream = streamOf(path.string());
    ASSERT_FALSE(stream.empty());
    ScratchDir dir;
    EXPECT_EQ(dumpAndRebuild(stream, dir), stream);
  }
}

// A show assembled byte by byte, with the lead's independent writer: a
// loading screen, animations, links, a bare tag, an own float record, a
// negative child count, a negative track count, a progress total that is not
// the stream's size.
std::vector<uint8_t> handWrittenShow() {
  using pelmar::testing::ShowBytes;
  ShowBytes b;
  b.i32(465144);     // loading screen follows
  b.i32(1).i32(32);  // one root: RenderTarget
  b.constInt(0).constInt(64).constInt(64).constInt(0).constInt(1).constInt(3).u8(0).u32(0xFF204080u);
  b.i32(0);                                                                 // no inputs
  b.i32(0);                                                                 // no links
  b.i32(4321);                                                              // progress total
  b.i32(3);                                                                 // main graph: three roots
  b.i32(27);                                                                // Radial
  b.u8(1).curve(1, 2, {{0, 0, 0}, {1, 2, 1}});                              // mode, animated
  b.u8(2).i32(4);                                                           // center -> Float2Adapter (number 4)
  b.u8(0).i32(90);                                                          // radius
  b.u8(0).u32(0xFFFFFFFFu).u8(9).u8(0).u32(0x80808080u);                    // colours, the middle one a bare tag
  b.i32(-2);                                                                // no inputs, written as -2
  b.i32(14).u8(1).curve(0, 3, {{0, 5, 2}, {4, 9, 3, 0.5f, -0.5f, 0.25f}});  // FloatOperator, animated
  b.i32(1).i32(13).i32(0);                                                  // one input: LocalTime
  b.i32(10).i32(2);                                                         // Float2Adapter with two inputs
  b.i32(14).u8(0).f32(0.25f).i32(0);
  b.i32(14).u8(2).i32(2).i32(0);                    // linked to the animated FloatOperator
  b.i32(1).i32(1).i32(3).i32(99);                   // cross link: LocalTime (3) into the Radial (1), past its end
  b.i32(1).i32(1).f32(0).f32(10).f32(0.5f).f32(2);  // a track with one clip
  b.i32(-1);                                        // an empty track
  b.i32(0);                                         // end of timeline
  b.i32(0);                                         // no settings binding
  return b.bytes;
}

TEST(ShowRoundTrip, ShowFromAnotherWriterIsDumpedAndRebuiltByteForByte) {
  ScratchDir dir;
  const std::vector<uint8_t> stream = handWrittenShow();
  uLongf size = compressBound(uLong(stream.size()));
  std::vector<uint8_t> file(size);
  ASSERT_EQ(compress(file.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  writeFileBytes(dir.file("data.bin"), file.data(), size);

  auto dumped = runTool({"dump", dir.file("data.bin"), "-o", dir.file("show.json")});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  const std::string source = testing::readText(dir.file("show.json"));
  // Readable ids from class names, and the corners written explicitly.
  EXPECT_NE(source.find("\"id\": \"radial_1\""), std::string::npos) << source;
  EXPECT_NE(source.find("\"gamma\": {\"tag\": 9}"), std::string::npos) << source;
  EXPECT_NE(source.find("\"childCount\": -2"), std::string::npos) << source;
  EXPECT_NE(source.find("\"progressTotal\": 4321"), std::string::npos) << source;

  auto built = runTool({"build", dir.file("show.json"), "-o", dir.file("again.bin")});
  ASSERT_EQ(built.code, 0) << built.err;
  EXPECT_EQ(streamOf(dir.file("again.bin")), stream);
}

TEST(ShowRoundTrip, GeneratedValidShowsComeBackByteForByte) {
  ScratchDir dir;
  // A real PNG for ExternalBitmap records.
  std::string error;
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 9, 9, 9};
  ASSERT_TRUE(pelmar::writePng(dir.file("tiny.png"), 2, 2, rgba, error)) << error;
  const std::vector<uint8_t> png = *readFileBytes(dir.file("tiny.png"));

  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto show = testing::ShowGenerator(seed, png).make();
    const std::vector<uint8_t> stream = encodeShow(*show);
    ASSERT_EQ(dumpAndRebuild(stream, dir), stream);
  }
}

TEST(ShowRoundTrip, BuildWritesTheZlibStreamThePlayerReads) {
  ScratchDir dir;
  const std::string src = dir.write("s.json", R"({"graph": [{"type": "FloatOperator", "id": "x", "value": 2.5}]})");
  auto built = runTool({"build", src, "-o", dir.file("data.bin")});
  ASSERT_EQ(built.code, 0) << built.err;
  const std::vector<uint8_t> file = *readFileBytes(dir.file("data.bin"));
  std::vector<uint8_t> stream;
  std::string error;
  ASSERT_TRUE(decompressShow(file.data(), file.size(), stream, error)) << error;
  // progress total = stream size, one root: FloatOperator, tag 0, 2.5, no inputs;
  // no links, no tracks, no settings.
  pelmar::testing::ShowBytes expect;
  expect.i32(33).i32(1).i32(14).constFloat(2.5f).i32(0).i32(0).i32(0).i32(0);
  EXPECT_EQ(stream, expect.bytes);
  // The id table beside it names the operator.
  EXPECT_NE(testing::readText(dir.file("data.bin.ids.json")).find("\"x\": 1"), std::string::npos);
}

}  // namespace
}  // namespace pelmar::show
