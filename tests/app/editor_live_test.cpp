// Edits reaching the running show: a parameter or curve edit changes the next
// frame without a reload, and that frame is the one a fresh load of the
// edited source draws; a structural edit reloads at the same time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "app/editor_live.h"
#include "app/frame.h"
#include "base/gl.h"
#include "graph/params.h"
#include "support/gl_fixture.h"

namespace pelmar {
namespace {

using show::EditEffect;
using show::EditorDocument;
using show::OpRef;
using show::SourceValue;

constexpr const char* kSource = R"({"graph": [
  {"type": "RenderMerge", "id": "frame", "inputs": [
    {"type": "RenderTarget", "id": "screen", "params": {"mode": "screen", "clearColor": "#202080FF"}},
    {"type": "Layer2D", "id": "square", "params": {"scale": [0.5, 0.5],
      "angle": {"keys": [[0, 0], [10, 0]]}}, "inputs": [
      {"type": "BitmapToRender", "params": {"mipmaps": 0, "magFilter": "nearest"},
       "inputs": [{"type": "Canvas", "id": "paint", "size": [8, 8], "params": {"fill": "#C04020FF"}}]}]}]}],
  "timeline": [[{"operator": "frame", "start": 0, "end": 10}]]})";

const OpRef kScreen{0, 0}, kSquare{0, 1}, kPaint{0, 1, 0, 0};

class EditorLiveGLTest : public GLTestBase {
 protected:
  std::vector<uint8_t> frameAt(LiveShow& show, double t) {
    show.drawAt(t, width(), height());
    glFinish();
    return readPixelsRGBA();
  }
  // The frame a fresh load of the document draws at t.
  std::vector<uint8_t> freshFrameAt(LiveShow& show, const EditorDocument& doc, double t) {
    std::string error;
    EXPECT_TRUE(show.load(doc.stream(), error)) << error;
    return frameAt(show, t);
  }
  std::array<uint8_t, 4> pixel(const std::vector<uint8_t>& rgba, int x, int y) {
    const uint8_t* p = pixelAt(rgba, width(), x, y);
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(EditorLiveGLTest, ParameterAndCurveEditsChangeTheNextFrameWithoutAReload) {
  EditorDocument doc;
  std::string error;
  ASSERT_TRUE(doc.openText(kSource, "live.json", error)) << error;
  LiveShow show;
  ASSERT_TRUE(show.load(doc.stream(), error)) << error;
  const std::vector<uint8_t> first = frameAt(show, 1);
  EXPECT_EQ(pixel(first, 2, 2), (std::array<uint8_t, 4>{0x20, 0x20, 0x80, 0xFF}));
  EXPECT_EQ(pixel(first, 32, 32), (std::array<uint8_t, 4>{0xC0, 0x40, 0x20, 0xFF}));

  struct Edit {
    const char* name;
    std::function<show::CommandResult(EditorDocument&)> run;
  };
  const Edit edits[] = {
      {"clear colour",
       [](EditorDocument& d) { return d.setValue(kScreen, "clearColor", SourceValue::makeString("#10C010FF")); }},
      {"fill of a bitmap",
       [](EditorDocument& d) { return d.setValue(kPaint, "fill", SourceValue::makeString("#F0F0F0FF")); }},
      {"layer scale",
       [](EditorDocument& d) {
         SourceValue v = SourceValue::makeArray();
         v.push(SourceValue::makeFloat(0.25f));
         v.push(SourceValue::makeFloat(0.25f));
         return d.setValue(kSquare, "scale", std::move(v));
       }},
      {"a key of the angle", [](EditorDocument& d) { return d.moveKey(kSquare, "angle", 0, 1, 10, 450); }},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    const Operator* square = show.operatorNumbered(doc.operatorNode(kSquare)->number);
    const std::vector<uint8_t> before = frameAt(show, 1);
    const show::CommandResult r = e.run(doc);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.effect.kind, EditEffect::Kind::Live);
    bool rebuilt = true;
    ASSERT_TRUE(show.apply(r.effect, doc, error, &rebuilt)) << error;
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(show.operatorNumbered(doc.operatorNode(kSquare)->number), square);  // the same operators
    const std::vector<uint8_t> live = frameAt(show, 1);
    EXPECT_NE(live, before);
    EXPECT_EQ(live, freshFrameAt(show, doc, 1));
  }
  // The last colours are the edited ones.
  const std::vector<uint8_t> last = frameAt(show, 1);
  EXPECT_EQ(pixel(last, 2, 2), (std::array<uint8_t, 4>{0x10, 0xC0, 0x10, 0xFF}));
}

TEST_F(EditorLiveGLTest, StructuralEditsAndTheirUndoReloadAtTheSameTime) {
  EditorDocument doc;
  std::string error;
  ASSERT_TRUE(doc.openText(kSource, "live.json", error)) << error;
  LiveShow show;
  ASSERT_TRUE(show.load(doc.stream(), error)) << error;
  const std::vector<uint8_t> original = frameAt(show, 2);

  show::CommandResult r = doc.deleteOperator(kPaint);
  ASSERT_TRUE(r.ok) << r.error;
  bool rebuilt = false;
  ASSERT_TRUE(show.apply(r.effect, doc, error, &rebuilt)) << error;
  EXPECT_TRUE(rebuilt);
  const std::vector<uint8_t> without = frameAt(show, 2);
  // The square no longer shows the canvas (an upload without an image draws white).
  EXPECT_NE(pixel(without, 32, 32), pixel(original, 32, 32));
  EXPECT_EQ(pixel(without, 2, 2), pixel(original, 2, 2));

  r = doc.undo();
  ASSERT_TRUE(show.apply(r.effect, doc, error, &rebuilt)) << error;
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(frameAt(show, 2), original);

  // A clip moved live: at 1 s nothing is drawn once the clip starts at 5 s.
  r = doc.moveClip(0, 0, 5);
  ASSERT_EQ(r.effect.kind, EditEffect::Kind::Live);
  ASSERT_TRUE(show.apply(r.effect, doc, error, &rebuilt)) << error;
  EXPECT_FALSE(rebuilt);
  EXPECT_EQ(pixel(frameAt(show, 1), 32, 32), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(frameAt(show, 6), original);
}

TEST_F(EditorLiveGLTest, AFloatThatFollowsTheMusicIsPlottedWithTheMusicOfEachTime) {
  // The bundled show's "bass": the sample source's spectrum, summed and scaled.
  EditorDocument doc;
  std::string error;
  ASSERT_TRUE(doc.open(std::string(PELMAR_SOURCE_DIR) + "/demo/show.json", error)) << error;
  LiveShow show;
  ASSERT_TRUE(show.load(doc.stream(), error)) << error;
  ASSERT_NE(show.graph()->sampleSource, nullptr);
  const auto bass = doc.findById("bass");
  ASSERT_TRUE(bass);
  const int32_t number = doc.operatorNode(*bass)->number;
  SampleHandOver handOver;
  handOver.setSource(show.graph()->sampleSource);
  // The music: silent for a second, then a loud 300 Hz tone.
  auto music = [&](double t) {
    const int n = handOver.wanted();
    std::vector<float> block(size_t(n) * 2);
    for (int i = 0; i < n; ++i)
      block[size_t(2 * i)] = block[size_t(2 * i + 1)] =
          t >= 1 ? 0.8f * float(std::sin(2 * 3.14159265 * 300 * i / 44100.0)) : 0.0f;
    handOver.deposit(block.data(), n);
    handOver.apply();
  };
  const std::vector<float> plot = show.sampleFloat(number, nullptr, 0, 2, 41, music, 0.5);
  ASSERT_EQ(plot.size(), 41u);
  for (size_t i = 0; i < plot.size(); ++i) {
    if (i < 20)
      EXPECT_EQ(plot[i], 0.0f) << "sample " << i << " (silence)";
    else
      EXPECT_GT(plot[i], 0.1f) << "sample " << i << " (the tone)";
  }
  // Afterwards the show hears the music of `now` again: silence.
  auto* level = dynamic_cast<FloatOperator*>(show.operatorNumbered(number));
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->getValue(), 0.0f);
}

}  // namespace
}  // namespace pelmar
