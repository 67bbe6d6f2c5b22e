// Embedded assets: OBJ files imported into the mesh record, PNG files that
// must decode, mesh records whose indices must stay inside their tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/png_write.h"
#include "show/compiler.h"
#include "show/show_test_util.h"

namespace pelmar::show {
namespace {

using testing::ScratchDir;
using testing::runTool;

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
  CompileResult r = compileSource(R"({"graph": [{"type": "ExternalBitmap", "png": "padded.png"}]})", dir.file("s.json"));
  ASSERT_TRUE(r.show);
  EXPECT_EQ(r.show->main.roots[0]->png, png);

  // Well-formed chunks around a damaged image: the chunk walk accepts it,
  // libpng does not, and neither does the compiler.
  std::vector<uint8_t> damaged = png;
  const size_t idat = size_t(std::search(damaged.begin(), damaged.end(), std::begin("IDAT"), std::end("IDAT") - 1) - damaged.begin());
  damaged[idat + 6] ^= 0xFF;
  writeFileBytes(dir.file("damaged.png"), damaged.data(), damaged.size());
  EXPECT_EQ(pngLength(damaged.data(), damaged.size()), damaged.size());
  auto bad = runTool({"check", dir.write("bad.json", "{\"graph\": [\n{\"type\": \"ExternalBitmap\", \"png\": \"damaged.png\"}]}")});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find(":2: graph[0] (ExternalBitmap): "), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find("does not decode"), std::string::npos) << bad.err;
}

TEST(ShowAssets, MeshRecordIndicesMustLieInsideTheirTables) {
  struct Case {
    const char* mesh;
    const char* says;
  } cases[] = {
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
  ScratchDir dir;
  for (const Case& c : cases) {
    auto r = runTool({"check", dir.write("m.json", std::string("{\"graph\": [{\"type\": \"ExternalMesh\", \"mesh\": ") +
                                                       c.mesh + "}]}")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace pelmar::show
