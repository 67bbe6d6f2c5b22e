// The tool and the player read the format the same way: every show the tool
// writes is accepted by the player's loader (with stand-ins for classes not
// built into this program yet), which reads each record to the byte.
#include <gtest/gtest.h>

#include "graph/loader.h"
#include "platform/png_write.h"
#include "show/compiler.h"
#include "show/eval.h"
#include "show/show_test_util.h"
#include "show_generator.h"
#include "support/show_bytes.h"

namespace pelmar::show {
namespace {

using testing::ScratchDir;

// Loads the stream with the player's loader, without precalculation.
std::string loadInPlayer(const std::vector<uint8_t>& stream) {
  DemoContext::reset();
  GraphLoader loader;
  if (!loader.openData(stream) || !loader.loadMain(false)) return loader.error();
  return "";
}

std::vector<uint8_t> withStandIns(const std::vector<uint8_t>& stream) {
  DecodeResult d = decodeShow(stream);
  EXPECT_TRUE(d.show) << d.error;
  if (!d.show) return {};
  dropLoadingScreen(*d.show);
  return encodeShow(*d.show);
}

TEST(ShowPlayerAgreement, ExampleShowsLoadInThePlayer) {
  for (const char* name : {"basics", "animation", "assets", "unusual"}) {
    SCOPED_TRACE(name);
    CompileResult r = compileFile(testing::sourceDir() + "/demo/examples/" + name + ".json");
    ASSERT_TRUE(r.show);
    const std::vector<uint8_t> stream = encodeShow(*r.show);
    EXPECT_EQ(loadInPlayer(withStandIns(stream)), "");
  }
}

TEST(ShowPlayerAgreement, GeneratedShowsLoadInThePlayer) {
  ScratchDir dir;
  std::string error;
  ASSERT_TRUE(pelmar::writePng(dir.file("tiny.png"), 1, 1, {1, 2, 3, 4}, error)) << error;
  const std::vector<uint8_t> png = *readFileBytes(dir.file("tiny.png"));
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto show = testing::ShowGenerator(seed, png).make();
    ASSERT_EQ(loadInPlayer(withStandIns(encodeShow(*show))), "");
  }
}

// Graph shapes at the edge of what the player accepts: the tool draws the
// line in the same place. The player gets the stream from the independent
// writer, the tool the equivalent source.
TEST(ShowPlayerAgreement, ToolAndPlayerRefuseTheSameGraphShapes) {
  using pelmar::testing::ShowBytes;
  auto finish = [](ShowBytes b) {
    b.i32(0).i32(0).i32(0);  // no links, no tracks, no settings
    ShowBytes whole;
    whole.i32(0).append(b);
    return whole.bytes;
  };
  // An Add whose input links its value back to the Add.
  {
    ShowBytes b;
    b.i32(1).i32(39).i32(1).i32(14).link(1).i32(0);
    EXPECT_NE(loadInPlayer(finish(b)).find("cyclic"), std::string::npos);
    CompileResult r = compileSource(
        R"({"graph": [{"type": "Add", "id": "a", "inputs": [{"type": "FloatOperator", "value": {"link": "a"}}]}]})",
        "s.json");
    ASSERT_FALSE(r.show);
    EXPECT_NE(r.errors[0].message.find("closes a cycle"), std::string::npos);
  }
  // Chains of float operators, each linked to the one before it: the player
  // follows kMaxDependencyDepth operators and no more.
  for (int length : {kMaxDependencyDepth, kMaxDependencyDepth + 1}) {
    SCOPED_TRACE(length);
    ShowBytes b;
    b.i32(length).i32(14).constFloat(1).i32(0);
    std::string src = R"({"graph": [{"type": "FloatOperator", "id": "f1", "value": 1})";
    for (int i = 2; i <= length; ++i) {
      b.i32(14).link(i - 1).i32(0);
      src += ", {\"type\": \"FloatOperator\", \"id\": \"f" + std::to_string(i) + "\", \"value\": {\"link\": \"f" +
             std::to_string(i - 1) + "\"}}";
    }
    src += "]}";
    const bool accepted = length <= kMaxDependencyDepth;
    EXPECT_EQ(loadInPlayer(finish(b)).empty(), accepted);
    CompileResult r = compileSource(src, "s.json");
    EXPECT_EQ(bool(r.show), accepted) << (r.errors.empty() ? "" : r.errors[0].text());
    if (r.show) {
      // The same bytes after the progress total.
      const std::vector<uint8_t> mine = encodeShow(*r.show), theirs = finish(b);
      EXPECT_EQ(std::vector<uint8_t>(mine.begin() + 4, mine.end()),
                std::vector<uint8_t>(theirs.begin() + 4, theirs.end()));
    }
  }
}

}  // namespace
}  // namespace pelmar::show
