// pelmar-show eval of render and scene operators: drawn in a headless context
// at --size and written as a PNG of what a clip would put on screen.
#include <gtest/gtest.h>
#include <png.h>

#include "app_test_util.h"

namespace pelmar::testing {
namespace {

ProcessResult runShowTool(const std::string& args, const std::string& workDir) {
  return runProgram("pelmar-show", args, workDir);
}

// An effect reading an off-screen target that another clip fills: eval draws
// the active clips first, so it shows what the player's frame shows.
TEST(ShowEvalGLTest, AnEffectFedByAnOffScreenTargetMatchesThePlayersFrame) {
  ScratchDir dir;
  const std::string source = R"({"graph": [
    {"type": "RenderMerge", "id": "fill", "inputs": [
      {"type": "RenderTarget", "id": "off", "params": {"mode": "texture", "width": 64, "height": 64,
       "clearColor": "#C03020FF"}},
      {"type": "Layer2D", "params": {"scale": [0.5, 0.5]}, "inputs": [
        {"type": "BitmapToRender", "params": {"mipmaps": 0, "magFilter": "nearest"},
         "inputs": [{"type": "Canvas", "size": [8, 8], "params": {"fill": "#20C040FF"}}]}]}]},
    {"type": "RenderMerge", "id": "frame", "inputs": [
      {"type": "RenderTarget", "params": {"mode": "screen", "clearColor": "#000000FF"}},
      {"type": "fxContrast", "id": "fx", "params": {"factor": [1, 1, 1, 1]}}]}],
    "links": [{"target": "fx", "source": "off"}],
    "timeline": [[{"operator": "fill", "start": 0, "end": 10}], [{"operator": "frame", "start": 0, "end": 10}]]})";
  std::ofstream(dir.file("show.json")) << source;
  ASSERT_EQ(runShowTool("build show.json -o data.bin", dir.path().string()).code, 0);
  ProcessResult r = runShowTool("eval show.json --id fx --time 1 --size 64x64 --out fx.png", dir.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_EQ(r.output.find("black"), std::string::npos) << r.output;
  ProcessResult played = runProgram(
      "pelmar", "--headless --size 64x64 --data data.bin --music absent.mp3 --shot 1 --out .", dir.path().string());
  ASSERT_EQ(played.code, 0) << played.output;
  const Picture eval = readPng(dir.file("fx.png")), frame = readPng(dir.file("frame_001000.png"));
  ASSERT_EQ(eval.width, 64);
  ASSERT_EQ(frame.width, 64);
  for (auto [x, y] : {std::pair{2, 2}, {61, 61}, {32, 32}, {20, 40}})
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(eval.at(x, y)[c], frame.at(x, y)[c], 2) << x << "," << y << " " << c;
  EXPECT_NEAR(eval.at(2, 2)[0], 0xC0, 2);    // the target's clear colour
  EXPECT_NEAR(eval.at(32, 32)[1], 0xC0, 2);  // the layer drawn into it
}

TEST(ShowEvalGLTest, RenderAndSceneOperatorsAreDrawnAtTheGivenSize) {
  ScratchDir dir;
  const std::string source = R"({"graph": [
    {"type": "RenderTarget", "id": "screen", "params": {"mode": 0,
     "clearColor": {"keys": [[0, [0, 0, 0, 255]], [2, [200, 100, 50, 255]]]}}},
    {"type": "MeshToScene", "id": "cube", "inputs": [{"type": "Cube", "params": {"size": [1, 1, 1]}}]}]})";
  std::ofstream(dir.file("show.json")) << source;
  ProcessResult built = runShowTool("build show.json -o data.bin", dir.path().string());
  ASSERT_EQ(built.code, 0) << built.output;

  // A render operator at a time: the clear colour of that moment everywhere.
  ProcessResult r =
      runShowTool("eval data.bin --id screen --time 1 --size 32x16 --out screen.png", dir.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  Picture screen = readPng(dir.file("screen.png"));
  ASSERT_EQ(screen.width, 32);
  ASSERT_EQ(screen.height, 16);
  for (auto [x, y] : {std::pair{0, 0}, {31, 15}, {16, 8}}) {
    const uint8_t* p = screen.at(x, y);
    EXPECT_NEAR(p[0], 100, 1) << x << "," << y;
    EXPECT_NEAR(p[1], 50, 1);
    EXPECT_NEAR(p[2], 25, 1);
    EXPECT_EQ(p[3], 255);
  }

  // A scene operator through the default camera (5 units away, 45 degrees):
  // the unit cube covers the middle of the picture and nothing of its edges.
  r = runShowTool("eval data.bin --id cube --size 64x64 --out cube.png", dir.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  Picture cube = readPng(dir.file("cube.png"));
  ASSERT_EQ(cube.width, 64);
  EXPECT_GT(cube.at(32, 32)[0], 200);
  EXPECT_GT(cube.at(28, 36)[0], 200);
  EXPECT_EQ(cube.at(2, 2)[0], 0);
  EXPECT_EQ(cube.at(32, 6)[0], 0);  // the cube is about 15 pixels across, centred

  // A picture needs a file to go to.
  EXPECT_EQ(runShowTool("eval data.bin --id cube", dir.path().string()).code, 2);
}

}  // namespace
}  // namespace pelmar::testing
