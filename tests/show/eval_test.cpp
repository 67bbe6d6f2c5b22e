// pelmar-show eval: results of CPU-side operators at a show time, in the
// forms scripts rely on (one JSON object, or an RGBA PNG of the pixels).
#include <gtest/gtest.h>
#include <png.h>

#include "graph/factory.h"
#include "show/show_test_util.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;

// The JSON text written in one canonical layout, to compare values not spacing.
std::string canonical(const std::string& json) {
  ParseResult p = parseSource(json);
  return p.value ? writeSource(*p.value) : "not JSON: " + json;
}

// Builds the source and returns the data file's path.
std::string buildShow(const ScratchDir& dir, const std::string& source, const std::string& name = "data.bin") {
  auto r = runTool({"build", dir.write("show.json", source), "-o", dir.file(name)});
  EXPECT_EQ(r.code, 0) << r.err;
  return dir.file(name);
}

TEST(ShowEval, FloatDrivenByAnAnimationAtSeveralTimes) {
  ScratchDir dir;
  const std::string data = buildShow(dir, R"({"graph": [
    {"type": "FloatOperator", "id": "ramp",
     "value": {"keys": [[0, 0], [2, 10]], "before": "constant", "after": "cycle"}}]})");
  struct {
    const char* time;
    const char* out;
  } cases[] = {{"-1", "{\"value\": 0}\n"},    {"0", "{\"value\": 0}\n"},     {"0.5", "{\"value\": 2.5}\n"},
               {"1.5", "{\"value\": 7.5}\n"}, {"2.5", "{\"value\": 2.5}\n"}, {"0.1", "{\"value\": 0.5}\n"}};
  for (auto& c : cases) {
    auto r = runTool({"eval", data, "--op", "1", "--time", c.time});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << "time " << c.time;
  }
  // By id through the table beside the data file, and into a file.
  auto r = runTool({"eval", data, "--id", "ramp", "--time", "1", "--out", dir.file("v.json")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(testing::readText(dir.file("v.json")), "{\"value\": 5}\n");
}

TEST(ShowEval, ClipsGiveTheirOperatorsTheClipLocalTime) {
  ScratchDir dir;
  const std::string data = buildShow(dir, R"({"graph": [
    {"type": "Add", "id": "clipRoot", "inputs": [{"type": "LocalTime"}]}],
    "timeline": [[{"operator": "clipRoot", "start": 10, "end": 20, "offset": 1, "scale": 2}]]})");
  EXPECT_EQ(runTool({"eval", data, "--id", "clipRoot", "--time", "14"}).out, "{\"value\": 3}\n");
  // Outside the clip the local time is the show time.
  EXPECT_EQ(runTool({"eval", data, "--id", "clipRoot", "--time", "25"}).out, "{\"value\": 25}\n");
}

TEST(ShowEval, ArraysSplinesTextsAndAdapters) {
  ScratchDir dir;
  const std::string data = buildShow(dir, R"({"graph": [
    {"type": "ArrayConstant", "id": "arr", "params": {"count": 3, "value": 1.5}},
    {"type": "SplineRamp", "id": "ramp",
     "params": {"startParam": 0, "startPoint": [0, 0, 0], "endParam": 1, "endPoint": [2, 4, 6]}},
    {"type": "StringOperator", "id": "hello", "text": "h\u00e9llo \"x\""},
    {"type": "Float3Adapter", "id": "xyz", "inputs": [
      {"type": "FloatOperator", "value": 0.1}, {"type": "FloatOperator", "value": -2}, {"type": "LocalTime"}]}]})");
  EXPECT_EQ(runTool({"eval", data, "--id", "arr"}).out, "{\"values\": [1.5, 1.5, 1.5]}\n");
  EXPECT_EQ(canonical(runTool({"eval", data, "--id", "ramp", "--samples", "3", "--range", "0", "1"}).out),
            canonical("{\"points\": [[0, 0, 0], [1, 2, 3], [2, 4, 6]]}"));
  EXPECT_EQ(runTool({"eval", data, "--id", "hello"}).out, "{\"text\": \"h\u00e9llo \\\"x\\\"\"}\n");
  EXPECT_EQ(runTool({"eval", data, "--id", "xyz", "--time", "7"}).out, "{\"values\": [0.1, -2, 7]}\n");
}

TEST(ShowEval, MeshGivesItsCountsTagAndEveryVertex) {
  ScratchDir dir;
  const std::string data = buildShow(dir, R"({"graph": [{"type": "ExternalMesh", "id": "tri", "mesh": {
    "positions": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "normals": [[0, 0, 1]], "tangents": [], "binormals": [],
    "colors": [[10, 20, 30, 40]], "uvs": [[0.5, 0.25]],
    "vertices": [[0, 0, -1, -1, 0, [0]], [1, 0, -1, -1, 0, [0]], [2, 0, -1, -1, 0, [0]]],
    "faces": [[0, 1, 2]]}}]})");
  auto r = runTool({"eval", data, "--id", "tri"});
  ASSERT_EQ(r.code, 0) << r.err;
  ParseResult p = parseSource(r.out);
  ASSERT_TRUE(p.value) << r.out;
  const SourceValue& m = *p.value;
  EXPECT_EQ(m.find("meshTag")->integer, 2);
  EXPECT_EQ(m.find("pointCount")->integer, 0);
  EXPECT_EQ(m.find("lineCount")->integer, 0);
  EXPECT_EQ(m.find("triangleCount")->integer, 1);
  EXPECT_EQ(m.find("quadCount")->integer, 0);
  const auto& vs = m.find("vertices")->items;
  ASSERT_EQ(vs.size(), 3u);
  EXPECT_EQ(writeSource(*vs[1].find("position")), "[1, 0, 0]\n");
  EXPECT_EQ(writeSource(*vs[1].find("normal")), "[0, 0, 1]\n");
  EXPECT_EQ(writeSource(*vs[1].find("color")), "[10, 20, 30, 40]\n");
  EXPECT_EQ(writeSource(*vs[1].find("uv0")), "[0.5, 0.25]\n");
  for (const char* field : {"tangent", "binormal", "uv1"}) EXPECT_TRUE(vs[0].find(field)) << field;
}

TEST(ShowEval, BitmapIsAnRgbaPngOfThePixelBufferRowZeroOnTop) {
  ScratchDir dir;
  // Without an input, a rectangle writes its colour inside and the colour
  // with alpha 0 outside: here the top-left quarter of the 512 x 512 image.
  const std::string data = buildShow(dir, R"({"graph": [
    {"type": "Rect", "id": "box", "params": {"position": [0, 0], "size": [127, 127], "color": "#10203040"}}]})");
  auto r = runTool({"eval", data, "--id", "box", "--out", dir.file("box.png")});
  ASSERT_EQ(r.code, 0) << r.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, dir.file("box.png").c_str())) << image.message;
  EXPECT_EQ(image.width, 512u);
  EXPECT_EQ(image.height, 512u);
  EXPECT_EQ(image.format, uint32_t(PNG_FORMAT_RGBA));  // 8-bit RGBA as stored
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
  auto at = [&](int x, int y) {
    const size_t i = size_t(y * 512 + x) * 4;
    return std::vector<uint8_t>(px.begin() + long(i), px.begin() + long(i) + 4);
  };
  const std::vector<uint8_t> inside{0x10, 0x20, 0x30, 0x40}, outside{0x10, 0x20, 0x30, 0};
  EXPECT_EQ(at(0, 0), inside);
  EXPECT_EQ(at(255, 255), inside);
  EXPECT_EQ(at(256, 0), outside);
  EXPECT_EQ(at(0, 256), outside);  // the bottom rows are the last rows of the file
  EXPECT_EQ(at(511, 511), outside);
  // A bitmap result needs a file to go to.
  EXPECT_EQ(runTool({"eval", data, "--id", "box"}).code, 2);
}

TEST(ShowEval, RefusesWhatItCannotComputeAndSaysWhy) {
  ScratchDir dir;
  std::string source =
      R"({"graph": [{"type": "SceneAdd", "id": "scene"}, {"type": "FloatOperator", "id": "x", "value": 4})";
  source += "]}";
  const std::string data = buildShow(dir, source);

  EXPECT_EQ(runTool({"eval", data, "--id", "x"}).out, "{\"value\": 4}\n");
  // A scene operator is drawn as a picture (tests/app/show_eval_gl_test.cpp),
  // which needs a file to go to.
  auto scene = runTool({"eval", data, "--id", "scene"});
  EXPECT_EQ(scene.code, 2);
  EXPECT_NE(scene.err.find("the result is a picture: give --out FILE.png"), std::string::npos) << scene.err;
  auto missing = runTool({"eval", data, "--op", "9"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("has no operator 9"), std::string::npos) << missing.err;
}

TEST(ShowEval, AnIdTableWrittenForOtherDataIsNotUsed) {
  ScratchDir dir;
  const std::string data = buildShow(dir, R"({"graph": [{"type": "FloatOperator", "id": "a", "value": 1}]})");
  const std::string table = testing::readText(dir.file("data.bin.ids.json"));
  buildShow(dir, R"({"graph": [{"type": "FloatOperator", "id": "a", "value": 2}]})");
  dir.write("data.bin.ids.json", table);  // stale: describes the first build
  auto r = runTool({"eval", data, "--id", "a"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("no id table for this file"), std::string::npos) << r.err;
  EXPECT_EQ(runTool({"eval", data, "--op", "1"}).out, "{\"value\": 2}\n");
}

}  // namespace
}  // namespace pelmar::show

namespace pelmar::show {
namespace {

// eval takes a show source as well as a data.bin, and every id dump writes:
// the source's, and the ones it makes up for unnamed operators.
TEST(ShowEval, ReadsASourceAndTheIdsDumpMakesUp) {
  ScratchDir dir;
  const std::string source =
      R"({"graph": [{"type": "FloatOperator", "value": 3}, {"type": "FloatOperator", "id": "x", "value": 5}]})";
  const std::string src = dir.write("show.json", source);
  EXPECT_EQ(testing::runTool({"eval", src, "--id", "x"}).out, "{\"value\": 5}\n");
  EXPECT_EQ(testing::runTool({"eval", src, "--id", "floatOperator_1"}).out, "{\"value\": 3}\n");
  ASSERT_EQ(testing::runTool({"build", src, "-o", dir.file("data.bin")}).code, 0);
  EXPECT_EQ(testing::runTool({"eval", dir.file("data.bin"), "--id", "floatOperator_1"}).out, "{\"value\": 3}\n");
  const auto missing = testing::runTool({"eval", src, "--id", "y"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no operator of the main graph has the id \"y\""), std::string::npos) << missing.err;
  // A source that does not build says why, as build does.
  const auto broken =
      testing::runTool({"eval", dir.write("bad.json", "{\"graph\": [{\"type\": \"Nope\"}]}"), "--op", "1"});
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("unknown class \"Nope\""), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace pelmar::show
