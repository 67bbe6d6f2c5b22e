// The link table: the loader builds each target's inputs at once, and the
// lists must be exactly those of applying the records one by one in file
// order (insert at min(position, inputs so far), append the target to the
// source's dependents). Checked against that rule written out plainly, on
// crafted orders and on the repository's shows; the loader's long loops ask
// the progress sink whether to go on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graph/loader.h"
#include "graph/records.h"
#include "graph_fixture.h"
#include "show/compiler.h"
#include "show/show_binary.h"
#include "support/crafted_shows.h"
#include "support/show_bytes.h"

namespace pelmar::testing {
namespace {

using Lists = std::map<int32_t, std::vector<int32_t>>;  // operator number -> numbers

// The rule as written: one insertion per record.
void applyOneByOne(const std::vector<records::LinkEntry>& links, Lists& inputs, Lists& dependents) {
  for (const records::LinkEntry& e : links) {
    std::vector<int32_t>& in = inputs[e.target];
    in.insert(in.begin() + std::ptrdiff_t(std::min(size_t(e.position), in.size())), e.source);
    dependents[e.source].push_back(e.target);
  }
}

// The numbers of an operator list, 0 for an operator that has none.
std::vector<int32_t> numbers(const std::vector<Operator*>& ops, const std::vector<Operator*>& table) {
  std::vector<int32_t> out;
  for (Operator* op : ops) {
    auto it = std::find(table.begin(), table.end(), op);
    out.push_back(it == table.end() ? 0 : int32_t(it - table.begin()));
  }
  return out;
}

// Targets 1 (an Add with the Adds 2 and 3 as inputs) and 4 (an Add without
// inputs); sources 5 to 9 (Adds).
TEST_F(GraphTest, LinkTableGivesTheListsOfInsertingEachRecordInTurn) {
  struct Row {
    const char* name;
    std::vector<records::LinkEntry> links;
  };
  std::vector<Row> rows = {
      {"every record in front", {{1, 5, 0}, {1, 6, 0}, {1, 7, 0}, {4, 8, 0}, {4, 9, 0}, {4, 5, 0}}},
      {"every record past the end", {{1, 5, 9}, {1, 6, 3}, {4, 7, 1 << 30}, {4, 8, 1}, {4, 9, 5}}},
      {"positions equal to the count so far", {{1, 5, 2}, {1, 6, 3}, {1, 7, 4}, {4, 8, 0}, {4, 9, 1}}},
      {"middle positions", {{1, 5, 1}, {1, 6, 1}, {1, 7, 2}, {1, 8, 1}, {1, 9, 4}, {1, 5, 3}}},
      {"targets interleaved, one source many times",
       {{4, 5, 0}, {1, 5, 1}, {4, 5, 1}, {1, 6, 0}, {4, 7, 1}, {1, 5, 7}, {4, 5, 2}}},
      {"an input of the tree linked again", {{1, 2, 0}, {1, 3, 1}, {4, 2, 0}}},
  };
  std::vector<records::LinkEntry> mixed;
  uint32_t seed = 99;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t target = (seed >> 9) % 3 == 0 ? 4 : 1;
    mixed.push_back({target, 5 + int32_t((seed >> 12) % 5), int32_t((seed >> 16) % 9 == 0 ? 1000 : (seed >> 20) % 40)});
  }
  rows.push_back({"400 records, mixed", mixed});

  for (const Row& row : rows) {
    ShowBytes s;
    s.i32(0).i32(7);
    s.i32(TypeIds::Add).i32(2).append(crafted::leaf(TypeIds::Add)).append(crafted::leaf(TypeIds::Add));
    for (int k = 0; k < 6; ++k) s.append(crafted::leaf(TypeIds::Add));
    s.i32(int32_t(row.links.size()));
    for (const records::LinkEntry& e : row.links) records::writeLinkEntry(s, e.target, e.source, e.position);
    s.i32(0).i32(0);  // no timeline, no settings
    GraphLoader loader;
    ASSERT_TRUE(loader.openData(s.bytes) && loader.loadMain(false)) << row.name << ": " << loader.error();
    const std::vector<Operator*>& table = loader.graph().table;
    Lists inputs = {{1, {2, 3}}}, dependents = {{2, {1}}, {3, {1}}};
    applyOneByOne(row.links, inputs, dependents);
    for (int32_t n = 1; n <= 9; ++n) {
      EXPECT_EQ(numbers(table[size_t(n)]->inputs, table), inputs[n]) << row.name << ": inputs of " << n;
      EXPECT_EQ(numbers(table[size_t(n)]->dependents, table), dependents[n]) << row.name << ": dependents of " << n;
    }
  }
}

// The shows of the repository: every numbered operator's inputs are those of
// its children followed by the link records applied one by one (the link
// pass may add one more at the end, for a linked value of its own).
TEST_F(GraphTest, RepositoryShowsGetTheInputsOfInsertingEachRecordInTurn) {
  namespace fs = std::filesystem;
  const fs::path root = PELMAR_SOURCE_DIR;
  std::vector<fs::path> sources = {root / "demo/show.json", root / "tests/e2e/render_show.json",
                                   root / "tests/e2e/lit_show.json"};
  for (const auto& entry : fs::directory_iterator(root / "demo/examples"))
    if (entry.path().extension() == ".json") sources.push_back(entry.path());
  int shows = 0;
  for (const fs::path& source : sources) {
    show::CompileResult compiled = show::compileFile(source.string());
    ASSERT_TRUE(compiled.show) << source;
    Lists expected, unused;
    std::vector<const show::OpNode*> stack;
    for (const auto& r : compiled.show->main.roots) stack.push_back(r.get());
    while (!stack.empty()) {
      const show::OpNode* node = stack.back();
      stack.pop_back();
      std::vector<int32_t>& in = expected[node->number];
      for (const auto& child : node->inputs) {
        in.push_back(child->number);
        stack.push_back(child.get());
      }
    }
    std::vector<records::LinkEntry> links;
    for (const show::Link& l : compiled.show->main.links) links.push_back({l.target, l.source, l.position});
    applyOneByOne(links, expected, unused);

    DemoContext::reset();
    GraphLoader loader;
    ASSERT_TRUE(loader.openData(show::encodeShow(*compiled.show)) && loader.loadMain(false))
        << source << ": " << loader.error();
    const std::vector<Operator*>& table = loader.graph().table;
    for (size_t n = 1; n < table.size(); ++n) {
      std::vector<int32_t> got = numbers(table[n]->inputs, table);
      const std::vector<int32_t>& want = expected[int32_t(n)];
      ASSERT_GE(got.size(), want.size()) << source << ": operator " << n;
      EXPECT_LE(got.size(), want.size() + 1) << source << ": operator " << n;
      got.resize(want.size());
      EXPECT_EQ(got, want) << source << ": operator " << n;
    }
    shows += links.empty() ? 0 : 1;
  }
  EXPECT_GE(shows, 1) << "no show of the repository has links";
}

// Counts the polls; stops the load at poll number `stopAt` (0: never).
struct PollingSink : ProgressSink {
  int polls = 0, stopAt = 0;
  void progressFrame(const GraphLoader&) override {}
  bool keepLoading() override { return ++polls != stopAt; }
};

TEST_F(GraphTest, LongLoopsAskTheSinkAndStopWhenItSaysSo) {
  const int32_t links = 100000;
  const std::vector<uint8_t> stream = crafted::manyLinksShow(links);
  PollingSink counting;
  GraphLoader all(nullptr, &counting);
  ASSERT_TRUE(all.openData(stream) && all.loadMain(false)) << all.error();
  EXPECT_EQ(all.graph().table[2]->inputs.size(), size_t(links));
  // Reading the records and applying them, one poll every kPollInterval steps.
  EXPECT_GE(counting.polls, 2 * links / int(kPollInterval) - 1);

  PollingSink stopping;
  stopping.stopAt = 3;
  GraphLoader stopped(nullptr, &stopping);
  EXPECT_FALSE(stopped.openData(stream) && stopped.loadMain(false));
  EXPECT_EQ(stopped.error(), "loading was stopped");
  EXPECT_EQ(stopping.polls, 3);
}

}  // namespace
}  // namespace pelmar::testing
