// Graph loader: the file layout read end to end, and every class of bad file
// stopping with a message that names the problem.
#include <gtest/gtest.h>
#include <zlib.h>

#include "graph/factory.h"
#include "graph/float_ops.h"
#include "graph/loader.h"
#include "graph_fixture.h"
#include "support/show_bytes.h"

namespace pelmar::testing {
namespace {

// A FloatOperator record: type id, tagged constant, no children.
ShowBytes floatOp(float v, int32_t children = 0) {
  ShowBytes b;
  b.i32(TypeIds::FloatOperator).constFloat(v).i32(children);
  return b;
}
ShowBytes addOp(int32_t children) {
  ShowBytes b;
  b.i32(TypeIds::Add).i32(children);
  return b;
}
// The sections after the main tree, all empty.
ShowBytes emptyTail() {
  ShowBytes b;
  b.i32(0).i32(0).i32(0);  // links, timeline end, settings
  return b;
}

std::unique_ptr<GraphLoader> load(const ShowBytes& data, bool expectOk = true, bool precalc = true) {
  auto loader = std::make_unique<GraphLoader>();
  bool ok = loader->openData(data.bytes) && loader->loadMain(precalc);
  EXPECT_EQ(ok, expectOk) << loader->error();
  return loader;
}

TEST_F(GraphTest, LoaderBuildsTreeLinksTimelineAndBinding) {
  ShowBytes s;
  s.i32(100);                                     // progress total
  s.i32(2);                                       // two roots
  s.append(addOp(2));                             // 1: Add
  s.append(floatOp(1.5f)).append(floatOp(2.5f));  // 2, 3
  s.i32(TypeIds::ArrayConstant).i32(0);           // 4
  ShowBytes file;
  file = s;
  // ArrayConstant parameters: count, value (two tagged records).
  file.bytes.resize(file.bytes.size() - 4);
  file.constInt(4).constFloat(0).i32(0);
  file.i32(1).i32(1).i32(3).i32(0);                        // link: Add gets FloatOperator 3 again in front
  file.i32(1).i32(1).f32(0).f32(10).f32(0).f32(1).i32(0);  // one track, one clip
  file.i32(6).i32(2).i32(2).i32(2).i32(2).i32(2).i32(4);   // settings: five floats, sample source
  auto loader = load(file);
  const Graph& g = loader->graph();
  ASSERT_EQ(g.roots.size(), 2u);
  ASSERT_EQ(g.table.size(), 5u);
  EXPECT_EQ(g.table[1]->inputs.size(), 3u);
  EXPECT_EQ(g.table[1]->inputs[0], g.table[3]);
  EXPECT_EQ(g.sampleSource, g.table[4]);
  EXPECT_EQ(DemoContext::instance().timeline().size(), 1u);
  // A second load in the same process replaces the timeline rather than
  // adding to it (the first graph's clips would dangle once it is gone).
  auto again = load(file);
  ASSERT_EQ(DemoContext::instance().timeline().size(), 1u);
  EXPECT_EQ(DemoContext::instance().timeline()[0][0]->op, again->graph().table[1]);
}

TEST_F(GraphTest, LoaderWithoutMagicHasNoLoadingScreenAndLinkPositionClamps) {
  ShowBytes s;
  s.i32(0).i32(1).append(addOp(1)).append(floatOp(2));
  s.append(floatOp(5));  // a second top-level? no: counted as root 2 below
  ShowBytes file;
  file.i32(0).i32(2).append(addOp(1)).append(floatOp(2)).append(floatOp(5));
  file.i32(1).i32(1).i32(3).i32(99);  // position past the end appends
  file.i32(0).i32(0);
  auto loader = load(file);
  const Graph& g = loader->graph();
  EXPECT_EQ(g.loadingScreen, nullptr);
  ASSERT_EQ(g.table[1]->inputs.size(), 2u);
  EXPECT_EQ(g.table[1]->inputs[1], g.table[3]);
  EXPECT_FLOAT_EQ(static_cast<FloatOperator*>(g.table[1])->getValue(), 7);
}

TEST_F(GraphTest, LoadingScreenGraphIsReadFirstWithItsOwnNumbering) {
  ShowBytes file;
  file.i32(kLoadingScreenMagic).i32(1).append(floatOp(1)).i32(0);  // first graph, no links
  file.i32(0).i32(1).append(floatOp(2)).append(emptyTail());
  auto loader = load(file);
  const Graph& g = loader->graph();
  ASSERT_NE(g.loadingScreen, nullptr);
  EXPECT_FLOAT_EQ(static_cast<FloatOperator*>(g.loadingScreen)->getValue(), 1);
  EXPECT_FLOAT_EQ(static_cast<FloatOperator*>(g.table[1])->getValue(), 2);
}

struct BadFile {
  const char* name;
  ShowBytes data;
  const char* message;
};

TEST_F(GraphTest, BadFilesStopWithAMessageNamingTheProblem) {
  std::vector<BadFile> cases;
  cases.push_back({"empty", ShowBytes{}, "truncated"});
  {
    ShowBytes b;
    b.i32(0).i32(1).i32(9);
    cases.push_back({"unknown type id", b, "unknown type id 9 (at byte 8)"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(1).i32(TypeIds::FloatOperator).u8(0).f32(1);  // children count missing
    cases.push_back({"truncated record", b, "truncated"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(1).append(floatOp(1)).i32(1).i32(1).i32(2).i32(0);
    cases.push_back({"link source outside", b, "link table source: operator number 2 is outside 1..1"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(1).append(floatOp(1)).i32(0).i32(1).i32(5).f32(0).f32(1).f32(0).f32(1).i32(0);
    cases.push_back({"clip outside", b, "timeline clip: operator number 5"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(1).append(floatOp(1)).i32(0).i32(0).i32(6).i32(1).i32(1).i32(1).i32(1).i32(1).i32(1);
    cases.push_back({"sample source not an array", b, "sample source 1 is not an array operator"});
  }
  {
    ShowBytes b;  // float parameter of a Clamp linking to itself
    b.i32(0).i32(1).i32(TypeIds::Clamp).link(1).constFloat(1).i32(0).append(emptyTail());
    cases.push_back({"cycle", b, "cyclic"});
  }
  {
    // An adapter reading an Add that reads the adapter back: no invalidation
    // cycle (adapters invalidate their components, not their dependents), but
    // updates and the clip analysis would go round forever.
    ShowBytes b;
    b.i32(0).i32(1).i32(TypeIds::Float2Adapter).i32(1).append(addOp(0));
    b.i32(1).i32(2).i32(1).i32(0);
    b.i32(1).i32(1).f32(0).f32(1).f32(0).f32(1).i32(0).i32(0);
    cases.push_back({"cycle through an adapter's inputs", b, "reads its own result"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(1);
    for (int i = 0; i < kMaxTreeDepth + 2; ++i) b.i32(TypeIds::Add).i32(1);
    cases.push_back({"too deep", b, "nested deeper"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(10001);
    for (int i = 0; i < 10001; ++i) b.append(floatOp(0));
    cases.push_back({"too many operators", b, "more than 9999 operators"});
  }
  {
    ShowBytes b;
    b.i32(0).i32(1).append(floatOp(1)).i32(2000000000);
    cases.push_back({"link table larger than data", b, "link table of 2000000000 entries"});
  }
  {
    ShowBytes b;  // a colour parameter may not be linked (Canvas-free: use a Noise range? no: vec2)
    b.i32(0).i32(1).i32(TypeIds::Noise).link(1).constInt(0).i32(0).append(emptyTail());
    cases.push_back({"vector link to a non-adapter", b, "of a kind this link cannot use"});
  }
  for (const BadFile& c : cases) {
    DemoContext::reset();
    auto loader = load(c.data, false);
    EXPECT_NE(loader->error().find(c.message), std::string::npos) << c.name << ": " << loader->error();
  }
}

TEST_F(GraphTest, LongChainsAndPathExplosionsAreRejected) {
  // A chain of Adds longer than the dependency bound, built with cross links
  // so the tree itself stays flat.
  {
    ShowBytes b;
    const int n = kMaxDependencyDepth + 5;
    b.i32(0).i32(n);
    for (int i = 0; i < n; ++i) b.append(addOp(0));
    b.i32(n - 1);
    for (int i = 1; i < n; ++i) b.i32(i + 1).i32(i).i32(0);
    b.i32(0).i32(0);
    auto loader = load(b, false);
    EXPECT_NE(loader->error().find("chain of more than"), std::string::npos) << loader->error();
  }
  DemoContext::reset();
  {
    // 40 layers of diamonds: 2^40 paths from the top.
    ShowBytes b;
    const int layers = 40;
    b.i32(0).i32(2 * layers + 1);
    for (int i = 0; i < 2 * layers + 1; ++i) b.append(addOp(0));
    // node 1 is the top; layer k has nodes 2k and 2k+1, each reading both of layer k-1.
    std::vector<std::array<int32_t, 3>> links;
    for (int k = 1; k <= layers; ++k)
      for (int j = 0; j < 2; ++j) {
        int32_t target = 2 * k + j;
        if (k == 1) {
          links.push_back({target, 1, 0});
        } else {
          links.push_back({target, 2 * (k - 1), 0});
          links.push_back({target, 2 * (k - 1) + 1, 0});
        }
      }
    b.i32(int32_t(links.size()));
    for (auto& l : links) b.i32(l[0]).i32(l[1]).i32(l[2]);
    b.i32(0).i32(0);
    auto loader = load(b, false);
    EXPECT_NE(loader->error().find("dependency paths"), std::string::npos) << loader->error();
  }
}

TEST_F(GraphTest, CompressedFilesAreCheckedBeforeReading) {
  GraphLoader missing;
  EXPECT_FALSE(missing.openFile("/nonexistent/data.bin"));
  EXPECT_NE(missing.error().find("cannot open /nonexistent/data.bin"), std::string::npos);

  const uint8_t junk[] = {1, 2, 3, 4, 5};
  GraphLoader bad;
  EXPECT_FALSE(bad.openCompressed(junk, sizeof junk));
  EXPECT_NE(bad.error().find("decompression failed"), std::string::npos) << bad.error();

  std::vector<uint8_t> big(kDecompressedCapacity + 10, 0);
  uLongf len = compressBound(uLong(big.size()));
  std::vector<uint8_t> z(len);
  ASSERT_EQ(compress(z.data(), &len, big.data(), uLong(big.size())), Z_OK);
  GraphLoader tooBig;
  EXPECT_FALSE(tooBig.openCompressed(z.data(), len));
  EXPECT_NE(tooBig.error().find("larger than the capacity"), std::string::npos) << tooBig.error();

  ShowBytes ok;
  ok.i32(0).i32(1).append(floatOp(3)).append(emptyTail());
  len = compressBound(uLong(ok.bytes.size()));
  z.assign(len, 0);
  ASSERT_EQ(compress(z.data(), &len, ok.bytes.data(), uLong(ok.bytes.size())), Z_OK);
  z.resize(len - 3);  // cut short
  GraphLoader cut;
  EXPECT_FALSE(cut.openCompressed(z.data(), z.size()));
}

// The one decompressor: the limit is inclusive, the output grows in steps
// (so streams of several megabytes cross step boundaries), and a stream cut
// short is never taken for a complete one.
TEST(Container, DecompressionKeepsToItsLimitAndFindsStreamsCutShort) {
  struct Case {
    size_t bytes, limit;
    bool ok;
  } cases[] = {{999, 1000, true}, {1000, 1000, true},         {1001, 1000, false},
               {0, 1000, true},   {3u << 20, 3u << 20, true}, {(3u << 20) + 1, 3u << 20, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> plain(c.bytes);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + i / 251);
    uLongf len = compressBound(uLong(plain.size()));
    std::vector<uint8_t> z(len);
    ASSERT_EQ(compress(z.data(), &len, plain.data(), uLong(plain.size())), Z_OK);
    z.resize(len);
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_EQ(decompressShow(z.data(), z.size(), out, error, c.limit), c.ok) << c.bytes << " / " << c.limit;
    if (c.ok) {
      EXPECT_EQ(out, plain) << c.bytes;
      z.resize(z.size() - 5);
      EXPECT_FALSE(decompressShow(z.data(), z.size(), out, error, c.limit)) << "cut short, " << c.bytes;
      EXPECT_NE(error.find("decompression failed"), std::string::npos) << error;
    } else {
      EXPECT_TRUE(out.empty());
      EXPECT_NE(error.find("larger than the capacity of " + std::to_string(c.limit)), std::string::npos) << error;
    }
  }
}

TEST_F(GraphTest, FactoryCreatesEveryClassOfTheTableAndNothingElse) {
  for (TypeId id : {-1, 0, 1, 8, 9, 115, 1000}) EXPECT_EQ(create(id), nullptr) << id;
  for (TypeId id = kFirstTypeId; id <= kLastTypeId; ++id) {
    auto op = create(id);
    ASSERT_NE(op, nullptr) << classInfo(id)->name;
    EXPECT_EQ(op->typeId(), id) << classInfo(id)->name;
  }
}

TEST(Catalogue, CoversEveryIdOnceWithParameterKindsAndNames) {
  ASSERT_EQ(catalogueSize(), 105);
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    EXPECT_EQ(c.id, kFirstTypeId + i);
    EXPECT_EQ(classInfo(c.name), &c);
  }
  EXPECT_EQ(paramCount(classInfo("PerlinNoise1D")->params), 6);
  EXPECT_EQ(classInfo("Canvas")->record, OwnRecord::Size);
}

}  // namespace
}  // namespace pelmar::testing
