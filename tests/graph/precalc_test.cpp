// Precalculation on worker threads: which subtrees leave the main thread and
// in which groups, and that the bundled show's bitmaps and meshes come out
// byte for byte as they do on one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bitmap/bitmap_operator.h"
#include "graph/catalogue.h"
#include "graph/factory.h"
#include "graph/float_ops.h"
#include "graph/loader.h"
#include "graph/precalc.h"
#include "mesh/mesh_operator.h"
#include "show/compiler.h"
#include "show/show_binary.h"
#include "graph_fixture.h"

namespace pelmar::testing {
namespace {

using PrecalcTest = GraphTest;

// A small graph built by type id: node i has class ids[i]; edges (a, b) make b an input of a.
struct Built {
  std::vector<std::unique_ptr<Operator>> all;
  std::vector<Operator*> roots;
  Operator* at(size_t i) const { return all[i].get(); }
};

Built build(const std::vector<TypeId>& ids, const std::vector<std::pair<int, int>>& edges,
            const std::vector<int>& roots) {
  Built b;
  for (TypeId id : ids) {
    b.all.push_back(create(id));
    EXPECT_TRUE(b.all.back()) << id;
  }
  for (auto [a, in] : edges) b.at(size_t(a))->addInput(b.at(size_t(in)));
  for (int r : roots) b.roots.push_back(b.at(size_t(r)));
  return b;
}

// The groups as lists of node indices.
std::vector<std::vector<int>> groupsOf(const Built& b) {
  std::map<const Operator*, int> index;
  for (size_t i = 0; i < b.all.size(); ++i) index[b.all[i].get()] = int(i);
  std::vector<std::vector<int>> out;
  for (const SubtreeGroup& g : cpuSubtrees(b.roots, b.all)) {
    out.emplace_back();
    for (Operator* t : g.tops) out.back().push_back(index.at(t));
  }
  return out;
}

TEST_F(PrecalcTest, SubtreesUnderGLOperatorsAreGroupedByWhatTheyShare) {
  struct Case {
    const char* name;
    std::vector<TypeId> ids;
    std::vector<std::pair<int, int>> edges;
    std::vector<int> roots;
    std::vector<std::vector<int>> groups;
  };
  const Case cases[] = {
      {"two textures of one layer stay apart",
       {TypeIds::Layer2D, TypeIds::Radial, TypeIds::Canvas},
       {{0, 1}, {0, 2}},
       {0},
       {{1}, {2}}},
      {"a texture read by two roots is one group",
       {TypeIds::Layer2D, TypeIds::Layer2D, TypeIds::Merge, TypeIds::Canvas},
       {{0, 2}, {1, 2}, {2, 3}},
       {0, 1},
       {{2}}},
      {"two bitmaps over one canvas share it",
       {TypeIds::Layer2D, TypeIds::Merge, TypeIds::Radial, TypeIds::Canvas},
       {{0, 1}, {0, 2}, {1, 3}, {2, 3}},
       {0},
       {{1, 2}}},
      {"a bitmap root and the mesh of a scene",
       {TypeIds::Radial, TypeIds::MeshToScene, TypeIds::Cube},
       {{1, 2}},
       {0, 1},
       {{0}, {2}}},
      {"a bitmap over a render operator stays on the main thread",
       {TypeIds::Layer2D, TypeIds::Merge, TypeIds::BitmapToRender, TypeIds::Canvas, TypeIds::Radial},
       {{0, 1}, {1, 2}, {2, 3}, {1, 4}},
       {0},
       {{3}, {4}}},
      {"floats alone are not worth a thread",
       {TypeIds::Layer2D, TypeIds::Add, TypeIds::GlobalTime},
       {{0, 1}, {1, 2}},
       {0},
       {}},
      {"nothing under a GL root but GL operators", {TypeIds::Layer2D, TypeIds::RenderFloodFill}, {{0, 1}}, {0}, {}},
  };
  for (const Case& c : cases) {
    DemoContext::reset();
    const Built b = build(c.ids, c.edges, c.roots);
    EXPECT_EQ(groupsOf(b), c.groups) << c.name;
  }
}

// Two bitmaps whose parameters link to the two components of one adapter
// read that adapter's inputs while they update: they must not run apart.
TEST_F(PrecalcTest, BitmapsReadingOneAdapterShareAGroup) {
  Built b = build({TypeIds::Layer2D, TypeIds::Radial, TypeIds::Radial, TypeIds::Float2Adapter, TypeIds::GlobalTime},
                  {{0, 1}, {0, 2}, {3, 4}}, {0});
  auto* adapter = static_cast<Float2Adapter*>(b.at(3));
  // The radius of one and the centre of the other, as a parameter link wires them.
  b.at(1)->param(0)->addInput(adapter->component(0));
  b.at(2)->param(0)->addInput(adapter->component(1));
  EXPECT_EQ(groupsOf(b), (std::vector<std::vector<int>>{{1, 2}}));
}

// Every MeshMultiplyRandom draws from one process-wide generator: two of
// them never run side by side, and a loading screen that has one (updated
// on the main thread meanwhile) keeps the groups from running at all.
TEST_F(PrecalcTest, MeshRandomGeneratorIsNeverDrawnFromTwice) {
  Built apart = build({TypeIds::MeshToScene, TypeIds::MeshToScene, TypeIds::MeshMultiplyRandom,
                       TypeIds::MeshMultiplyRandom, TypeIds::Cube, TypeIds::Plane},
                      {{0, 2}, {1, 3}, {2, 4}, {3, 5}}, {0, 1});
  EXPECT_EQ(groupsOf(apart), (std::vector<std::vector<int>>{{2, 3}}));
  EXPECT_TRUE(reachesProcessState(apart.roots[0], apart.all));
  Built plain = build({TypeIds::MeshToScene, TypeIds::Cube}, {{0, 1}}, {0});
  EXPECT_FALSE(reachesProcessState(plain.roots[0], plain.all));
}

// Every group runs, the caller hears of each one, and a fault names the top
// whose update threw.
TEST_F(PrecalcTest, RunsEveryGroupAndReportsEachAndTheFirstFault) {
  struct Thrower : Probe {
    void update() override { throw std::runtime_error("boom"); }
  };
  std::vector<std::unique_ptr<Probe>> probes;
  std::vector<SubtreeGroup> groups;
  for (int i = 0; i < 6; ++i) {
    probes.push_back(i == 3 ? std::make_unique<Thrower>() : std::make_unique<Probe>());
    groups.push_back({{probes.back().get()}, size_t(i)});
  }
  int finished = 0;
  const SubtreeFault fault = runSubtrees(groups, 2, [&] { ++finished; });
  EXPECT_EQ(finished, 6);
  EXPECT_EQ(fault.top, probes[3].get());
  EXPECT_TRUE(fault.error);
  for (int i = 0; i < 6; ++i)
    if (i != 3) {
      EXPECT_EQ(probes[size_t(i)]->updates, 1) << i;
    }
}

// FNV-1a of every bitmap's and mesh's result by operator number.
std::map<size_t, uint64_t> digests(const std::vector<Operator*>& table, size_t& bitmaps, size_t& meshes) {
  auto hash = [](uint64_t h, const void* p, size_t n) {
    const auto* bytes = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
  };
  std::map<size_t, uint64_t> out;
  bitmaps = meshes = 0;
  for (size_t n = 1; n < table.size(); ++n) {
    uint64_t h = 14695981039346656037ull;
    if (auto* bm = dynamic_cast<BitmapOperator*>(table[n])) {
      const PixelBuffer& p = bm->getBitmap();
      const int32_t size[2] = {p.width, p.height};
      h = hash(h, size, sizeof size);
      if (p.pixels) h = hash(h, p.pixels, size_t(p.width) * size_t(p.height) * 4);
      ++bitmaps;
    } else if (auto* mesh = dynamic_cast<MeshOperator*>(table[n])) {
      const MeshData& m = mesh->mesh();
      const int32_t counts[5] = {m.meshTag, m.pointCount, m.lineCount, m.triangleCount, m.quadCount};
      h = hash(h, counts, sizeof counts);
      h = hash(h, m.vertices.data(), m.vertices.size() * sizeof(MeshVertex));
      ++meshes;
    } else {
      continue;
    }
    out[n] = h;
  }
  return out;
}

// Operators downstream of a SystemTime: their results follow the wall
// clock, which may tick between two loads.
std::set<size_t> clockDriven(const std::vector<Operator*>& table) {
  std::set<const Operator*> seen;
  std::vector<Operator*> stack;
  for (Operator* op : table)
    if (op && op->typeId() == TypeIds::SystemTime) stack.push_back(op);
  while (!stack.empty()) {
    Operator* op = stack.back();
    stack.pop_back();
    if (!seen.insert(op).second) continue;
    for (Operator* d : op->dependents)
      if (d) stack.push_back(d);
  }
  std::set<size_t> out;
  for (size_t n = 1; n < table.size(); ++n)
    if (seen.count(table[n])) out.insert(n);
  return out;
}

// The bundled show's bitmap and mesh subtrees: on one thread in operator
// number order, then again (a fresh load) in groups on four worker threads,
// more than the cores, so groups really run side by side. Every bitmap and
// mesh of the show is in some group, and every one comes out the same but
// those that show the clock.
TEST_F(PrecalcTest, BundledShowBitmapsAndMeshesMatchTheSerialOrder) {
  const std::string source = (std::filesystem::path(PELMAR_SOURCE_DIR) / "demo/show.json").string();
  show::CompileResult compiled = show::compileFile(source);
  ASSERT_TRUE(compiled.show) << source;
  const std::vector<uint8_t> stream = show::encodeShow(*compiled.show);

  auto loadGraph = [&](GraphLoader& loader) {
    DemoContext::reset();
    DemoContext::instance().setScreenSize(320, 180);
    ASSERT_TRUE(loader.openData(stream) && loader.loadMain(false)) << loader.error();
    DemoContext::instance().setTime(0);
  };

  std::map<size_t, uint64_t> serial, parallel;
  std::map<size_t, std::string> names;
  std::set<size_t> clock;
  size_t bitmaps = 0, meshes = 0, groupCount = 0;
  {
    GraphLoader loader;
    loadGraph(loader);
    const std::vector<Operator*>& table = loader.graph().table;
    for (size_t n = 1; n < table.size(); ++n)
      if (dynamic_cast<BitmapOperator*>(table[n]) || dynamic_cast<MeshOperator*>(table[n])) pullUpdate(table[n]);
    serial = digests(table, bitmaps, meshes);
    clock = clockDriven(table);
    for (const auto& entry : serial) names[entry.first] = classInfo(table[entry.first]->typeId())->name;
  }
  {
    GraphLoader loader;
    loadGraph(loader);
    const Graph& g = loader.graph();
    const std::vector<SubtreeGroup> groups = cpuSubtrees(g.roots, g.owned);
    groupCount = groups.size();
    int finished = 0;
    const SubtreeFault fault = runSubtrees(groups, 4, [&] { ++finished; });
    EXPECT_FALSE(fault.error);
    EXPECT_EQ(size_t(finished), groups.size());
    for (size_t n = 1; n < g.table.size(); ++n) {
      if (dynamic_cast<BitmapOperator*>(g.table[n]) || dynamic_cast<MeshOperator*>(g.table[n])) {
        EXPECT_FALSE(g.table[n]->isDirty()) << "operator " << n << " was left to the main thread";
      }
    }
    size_t b2 = 0, m2 = 0;
    parallel = digests(g.table, b2, m2);
  }
  EXPECT_GT(bitmaps, 20u);
  EXPECT_GT(meshes, 5u);
  EXPECT_GT(groupCount, 4u);  // enough to keep two cores busy
  ASSERT_EQ(serial.size(), parallel.size());
  EXPECT_LE(clock.size(), 8u);  // the clock is one corner of the show
  for (const auto& [n, h] : serial) {
    if (!clock.count(n)) {
      EXPECT_EQ(parallel[n], h) << "operator " << n << " (" << names[n] << ")";
    }
  }
}

}  // namespace
}  // namespace pelmar::testing
