// pelmar-show check (and the same checks inside build): every problem is
// reported with the file, the line, the operator path and what is wrong, and
// the exit codes say fine (0), problems (1) or usage (2).
#include <gtest/gtest.h>

#include "show/compiler.h"
#include "show/show_test_util.h"
#include "support/row_names.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;

// One row of the problem table: a show source with a single fault, the line the report must start
// with, and two substrings that must appear somewhere in the same report. The newlines inside
// source put the fault on a known line, so moving a newline in a row changes the line that row
// must expect.
struct ErrorCase {
  const char* name;
  std::string source;
  int line;
  const char* where;  // the operator path part of the message
  // Only a part of the message is matched, so a row may pin just the key words, such as "cannot
  // read" for a missing PNG, and the rest of the wording stays free.
  const char* says;
};

std::vector<ErrorCase> errorCases() {
  return {
      {"unknown class", "{\"graph\": [\n{\"type\": \"Radail\"}\n]}", 2, "graph[0]", "unknown class \"Radail\""},
      {"unknown parameter", "{\"graph\": [\n{\"type\": \"Radial\", \"id\": \"sun\",\n \"params\": {\"radus\": 5}}]}", 3,
       "graph[0] (Radial \"sun\")", "unknown parameter \"radus\" (Radial has parameters mode, center, radius"},
      {"float for an int", "{\"graph\": [{\"type\": \"Radial\",\n\"params\": {\"radius\": 2.5}}]}", 2,
       "graph[0] (Radial)", "parameter \"radius\" (Int): expected an integer, got 2.5"},
      {"short vector", "{\"graph\": [{\"type\": \"Radial\", \"params\": {\n\"center\": [1]}}]}", 2, "graph[0] (Radial)",
       "parameter \"center\" (Vector2Int): expected [x, y] of integers"},
      {"bad colour", "{\"graph\": [{\"type\": \"Canvas\", \"params\": {\"fill\": \"#12\"}}]}", 1, "graph[0] (Canvas)",
       "parameter \"fill\" (Color): expected a colour"},
      {"number for a text", "{\"graph\": [{\"type\": \"StringOperator\",\n\n\"text\": 5}]}", 3,
       "graph[0] (StringOperator)", "text: expected a string, got 5"},
      {"key without time", "{\"graph\": [{\"type\": \"FloatOperator\", \"value\": {\"keys\": [\n{\"value\": 1}]}}]}", 2,
       "graph[0] (FloatOperator)", "a key needs a time and a value"},
      {"link to a missing id",
       "{\"graph\": [{\"type\": \"Radial\", \"params\": {\"radius\":\n {\"link\": \"nowhere\"}}}]}", 2,
       "graph[0] (Radial)", "parameter \"radius\" (Int) link names \"nowhere\", but no operator has that id"},
      {"2-component link to a float",
       "{\"graph\": [{\"type\": \"Layer2D\", \"params\": {\"position\": {\"link\": \"f\"}}},\n"
       "{\"type\": \"FloatOperator\", \"id\": \"f\"}]}",
       1, "graph[0] (Layer2D)", "links to graph[1] (FloatOperator \"f\"): a 2-component link needs a Float2Adapter"},
      {"3-component link to a 2-adapter",
       "{\"graph\": [{\"type\": \"SceneTransform\", \"params\": {\"scale\": {\"link\": \"a\"}}},\n"
       "{\"type\": \"Float2Adapter\", \"id\": \"a\"}]}",
       1, "graph[0] (SceneTransform)", "a 3-component link needs a Float3Adapter"},
      {"int link to a bitmap",
       "{\"graph\": [{\"type\": \"Radial\", \"id\": \"r\", \"params\": {\"radius\": {\"link\": \"c\"}}},\n"
       "{\"type\": \"Canvas\", \"id\": \"c\"}]}",
       1, "graph[0] (Radial \"r\")", "an int or float link needs a float operator"},
      {"text link to a float",
       "{\"graph\": [{\"type\": \"TextFromFloat\", \"params\": {\"format\": {\"link\": \"f\"}}},\n"
       "{\"type\": \"FloatOperator\", \"id\": \"f\"}]}",
       1, "graph[0] (TextFromFloat)", "a text link needs a text operator"},
      {"colour link", "{\"graph\": [{\"type\": \"Canvas\", \"params\": {\n\"fill\": {\"link\": \"x\"}}}]}", 2,
       "graph[0] (Canvas)", "colour parameters cannot be linked"},
      {"4-float link", "{\"graph\": [{\"type\": \"fxContrast\", \"params\": {\n\"factor\": {\"link\": \"x\"}}}]}", 2,
       "graph[0] (fxContrast)", "4-float parameters cannot be linked"},
      {"link into the loading screen",
       "{\"loadingScreen\": {\"graph\": [{\"type\": \"RenderTarget\"}, {\"type\": \"FloatOperator\", \"id\": "
       "\"p\"}]},\n"
       "\"graph\": [{\"type\": \"FloatOperator\", \"value\":\n{\"link\": \"p\"}}]}",
       3, "graph[0] (FloatOperator)", "which is in the loading screen, not in the main graph"},
      {"cyclic graph",
       "{\"graph\": [{\"type\": \"Add\", \"id\": \"sum\", \"inputs\": [\n"
       "{\"type\": \"FloatOperator\", \"id\": \"back\", \"value\": {\"link\": \"sum\"}}]}]}",
       2, "graph[0].inputs[0] (FloatOperator \"back\")",
       "value link to \"sum\" closes a cycle: Add \"sum\" -> FloatOperator \"back\" -> Add \"sum\""},
      // The operator first in the file only reads from the cycle: it is not
      // part of the report.
      {"cycle through cross links",
       "{\"graph\": [{\"type\": \"Add\", \"id\": \"c\"},\n{\"type\": \"Add\", \"id\": \"a\"}, {\"type\": \"Add\", "
       "\"id\": \"b\"}],\n"
       "\"links\": [{\"target\": \"a\", \"source\": \"b\"}, {\"target\": \"b\", \"source\": \"a\"}, {\"target\": "
       "\"c\", \"source\": \"b\"}]}",
       3, "links[", "closes a cycle: Add \"a\" -> Add \"b\" -> Add \"a\""},
      // The adapter passes no change to what reads it, but updates and the
      // clip analysis read through it and would go round forever.
      {"cycle through an adapter's input",
       "{\"graph\": [{\"type\": \"Float2Adapter\", \"id\": \"ad\", \"inputs\": [\n{\"type\": \"Add\", \"id\": "
       "\"a\"}]}],\n"
       "\"links\": [{\"target\": \"a\", \"source\": \"ad\"}]}",
       3, "links[0]",
       "the link from \"ad\" to \"a\" closes a cycle: Float2Adapter \"ad\" -> Add \"a\" -> Float2Adapter \"ad\""},
      {"clip naming a missing operator",
       "{\"graph\": [],\n\"timeline\": [[\n{\"operator\": \"intro\", \"start\": 0, \"end\": 5}]]}", 3, "timeline[0][0]",
       "clip names \"intro\", but no operator has that id"},
      {"cross link to a missing id",
       "{\"graph\": [{\"type\": \"Add\", \"id\": \"a\"}],\n\"links\": [\n{\"target\": \"a\", \"source\": \"b\"}]}", 3,
       "links[0]", "source names \"b\""},
      {"id used twice", "{\"graph\": [{\"type\": \"Add\", \"id\": \"a\"},\n{\"type\": \"Sub\", \"id\": \"a\"}]}", 2,
       "graph[1] (Sub \"a\")", "id \"a\" is already used by graph[0] (Add \"a\") on line 1"},
      {"settings binding with a gap",
       "{\"graph\": [{\"type\": \"FloatOperator\", \"id\": \"f\"}],\n\"settings\": {\"samples\": \"f\",\n\"quality\": "
       "\"f\"}}",
       3, "settings", "\"aspectRatio\", \"msLinear\" must be bound too"},
      {"sample source not an array",
       "{\"graph\": [{\"type\": \"FloatOperator\", \"id\": \"f\"}],\n\"settings\": {\"samples\": \"f\", "
       "\"aspectRatio\": \"f\",\n"
       "\"msLinear\": \"f\", \"quality\": \"f\", \"vertexTextures\": \"f\",\n\"sampleSource\": \"f\"}}",
       4, "settings", "the sample source receives the music's samples, so it needs an array operator"},
      {"setting on a bitmap",
       "{\"graph\": [{\"type\": \"Canvas\", \"id\": \"c\"}],\n\"settings\": {\n\"samples\": \"c\"}}", 3, "settings",
       "needs a float operator"},
      {"size out of range", "{\"graph\": [{\"type\": \"Canvas\",\n\"size\": [-1, 64]}]}", 2, "graph[0] (Canvas)",
       "size -1x64 must be 0..8192 pixels per side"},
      {"missing png", "{\"graph\": [{\"type\": \"ExternalBitmap\",\n\"png\": \"missing.png\"}]}", 2,
       "graph[0] (ExternalBitmap)", "cannot read"},
      {"record on the wrong class", "{\"graph\": [{\"type\": \"Radial\",\n\"size\": [4, 4]}]}", 2, "graph[0] (Radial)",
       "unknown field \"size\" (Radial has no own record)"},
      {"loading screen that cannot be drawn",
       "{\"loadingScreen\": {\"graph\": [\n{\"type\": \"Canvas\"}]}, \"graph\": []}", 2,
       "loadingScreen.graph[0] (Canvas)", "its first operator must be a render operator"},
      {"unknown section", "{\"graph\": [],\n\"timelines\": []}", 2, "", "unknown section \"timelines\""},
      {"misspelt clip id",
       "{\"graph\": [{\"type\": \"RenderTarget\", \"id\": \"intro\"}],\n\"timeline\": [[\n{\"operator\": \"intor\", "
       "\"start\": 0, \"end\": 5}]]}",
       3, "timeline[0][0]", "clip names \"intor\", but no operator has that id; did you mean \"intro\"?"},
      {"misspelt link id",
       "{\"graph\": [{\"type\": \"Add\", \"id\": \"bass\"}, {\"type\": \"ArrayFFT\", \"id\": \"spectrum\"}],\n"
       "\"links\": [{\"target\": \"bass\", \"source\": \"spectrun\"}]}",
       2, "links[0]", "did you mean \"spectrum\"?"},
      // JSON syntax: what is missing, and where.
      {"trailing comma", "{\"graph\": [\n{\"type\": \"Add\"}\n,]}", 3, "",
       "a value is expected after the comma after the value on line 2: remove the trailing comma before ']'"},
      {"missing comma between members", "{\"graph\": [{\"type\": \"Add\",\n\"id\": \"a\"\n\"params\": {}}]}", 3, "",
       "missing comma after the value on line 2 (or '}' to close the object opened on line 1; found string literal)"},
      {"missing comma between operators", "{\"graph\": [{\"type\": \"Add\"}\n{\"type\": \"Sub\"}]}", 2, "",
       "missing comma after the value on line 1 (or ']' to close the array opened on line 1"},
      {"missing colon", "{\"graph\": [{\"type\"\n \"Add\"}]}", 2, "", "missing ':' after the key on line 1"},
      {"unclosed object", "{\"graph\": [{\"type\": \"Add\"}]\n", 1, "",
       "the file ends inside the object opened on line 1: missing '}'"},
  };
}

// An empty fixture: it only lets TEST_P take one ErrorCase per row.
class ShowCheckProblem : public ::testing::TestWithParam<ErrorCase> {};

// Each row runs the real check command on its own scratch file, so no row sees another row's
// source.
TEST_P(ShowCheckProblem, EachProblemIsReportedWithFileLinePathAndMessage) {
  const ErrorCase& c = GetParam();
  ScratchDir dir;
  SCOPED_TRACE(c.name);
  const std::string src = dir.write("show.json", c.source);
  auto r = runTool({"check", src});
  // 1 means problems were found, as opposed to 2 for a usage error.
  EXPECT_EQ(r.code, 1);
  const std::string prefix = src + ":" + std::to_string(c.line) + ": ";
  EXPECT_EQ(r.err.rfind(prefix, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
}

// Test names are built from each row's name, so a failure names the case rather than an index.
INSTANTIATE_TEST_SUITE_P(ShowCheck, ShowCheckProblem, ::testing::ValuesIn(errorCases()),
                         pelmar::testing::rowNames([](const ErrorCase& c) { return c.name; }));

// The size record rule is the player's: 0..8192 per side, 0 an empty bitmap.
const std::pair<const char*, int> kSizeRecordCases[] = {
    {"[0, 768]", 0}, {"[768, 0]", 0}, {"[8192, 1]", 0}, {"[-4, 4]", 1}, {"[8193, 1]", 1}};

// A row holds the size record text put into a Canvas and the exit code check must give for it.
class ShowCheckSizeRecord : public ::testing::TestWithParam<std::pair<const char*, int>> {};

// Checks the edges of the 0..8192 range from both sides: 8192 passes and 8193 fails, a 0 on either
// side passes, and a negative side fails.
TEST_P(ShowCheckSizeRecord, SizeRecordSidesFrom0To8192PassAndOthersFail) {
  const auto& [size, code] = GetParam();
  ScratchDir dir;
  // The size text is pasted into the JSON as it stands, so each row's text must itself be a valid
  // JSON array.
  const std::string src =
      dir.write("show.json", std::string("{\"graph\": [{\"type\": \"Canvas\", \"size\": ") + size + "}]}");
  auto r = runTool({"check", src});
  EXPECT_EQ(r.code, code) << size << ": " << r.err;
}

INSTANTIATE_TEST_SUITE_P(ShowCheck, ShowCheckSizeRecord, ::testing::ValuesIn(kSizeRecordCases),
                         pelmar::testing::rowNames([](const std::pair<const char*, int>& c) { return c.first; }));

TEST(ShowCheck, ReportsEveryProblemNotOnlyTheFirst) {
  ScratchDir dir;
  const std::string src = dir.write("show.json",
                                    "{\"graph\": [\n"
                                    "{\"type\": \"Radial\", \"params\": {\"radius\": \"big\"}},\n"
                                    "{\"type\": \"Nope\"},\n"
                                    "{\"type\": \"Canvas\", \"params\": {\"fil\": 1}}\n"
                                    "]}");
  auto r = runTool({"check", src});
  EXPECT_EQ(r.code, 1);
  // The radius gets a string for its Int. Only the path is pinned here, not the wording of the
  // type error.
  EXPECT_NE(r.err.find(src + ":2: graph[0] (Radial)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(src + ":3: graph[1]: unknown class"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(src + ":4: graph[2] (Canvas): unknown parameter \"fil\""), std::string::npos) << r.err;
}

// 9999 operators pass and 10000 fail, which puts the limit exactly at the player's table size.
TEST(ShowCheck, MoreOperatorsThanThePlayersTableHolds) {
  ScratchDir dir;
  for (int n : {9999, 10000}) {
    std::string text = "{\"graph\": [\n";
    for (int i = 0; i < n; ++i) text += std::string(i ? ",\n" : "") + "{\"type\": \"Add\"}";
    text += "]}";
    // The same big.json is rewritten for each count.
    auto r = runTool({"check", dir.write("big.json", text)});
    if (n == 9999) {
      EXPECT_EQ(r.code, 0) << r.err;
    } else {
      EXPECT_EQ(r.code, 1);
      // The first operator past the limit is named.
      EXPECT_NE(
          r.err.find(":10001: graph[9999] (Add): the main graph has 10000 operators; the player's table holds 9999"),
          std::string::npos)
          << r.err;
    }
  }
}

// Exactly kMaxTreeDepth levels pass and one more fails. Each level is the only input of the level
// above it.
TEST(ShowCheck, TreesNestedDeeperThanThePlayerReadsAreRefused) {
  ScratchDir dir;
  for (int levels : {kMaxTreeDepth, kMaxTreeDepth + 1}) {
    std::string text = "{\"graph\": [";
    // Every level after the first opens an inputs array inside the object before it. For 2 levels
    // the text so far is {"graph": [{"type": "Add", "inputs": [{"type": "Add".
    for (int i = 0; i < levels; ++i) text += std::string(i ? ", \"inputs\": [" : "") + "{\"type\": \"Add\"";
    // Each level but the last is closed with '}]', which closes an object and the inputs array
    // around it. The final '}' closes the outermost operator, so two levels end in '}]}' before
    // the graph's ']}'.
    for (int i = 0; i < levels; ++i) text += i + 1 < levels ? "}]" : "}";
    text += "]}";
    auto r = runTool({"check", dir.write("deep.json", text)});
    // Only the refused depth must name the fault; the passing depth only needs code 0.
    EXPECT_EQ(r.code, levels == kMaxTreeDepth ? 0 : 1) << levels << ": " << r.err;
    if (levels > kMaxTreeDepth) {
      EXPECT_NE(r.err.find("nested deeper than"), std::string::npos) << r.err;
    }
  }
}

// build runs the same checks. A bad parameter fails with the check's message, and no output file
// may appear, so a failed build leaves no data.bin behind.
TEST(ShowCheck, BuildRunsTheSameChecksAndWritesNothingOnError) {
  ScratchDir dir;
  const std::string src = dir.write("bad.json", "{\"graph\": [{\"type\": \"Radial\", \"params\": {\"radus\": 1}}]}");
  auto r = runTool({"build", src, "-o", dir.file("data.bin")});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("unknown parameter \"radus\""), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.file("data.bin")));
}

// A missing source file counts as a problem (1), not as usage. Code 2 covers no command, an
// unknown command, build without -o, a second source, an unknown schema option and eval without
// --op or --id. --help exits 0.
TEST(ShowCheck, ExitCodesSayFineProblemsOrUsage) {
  ScratchDir dir;
  const std::string good = dir.write("good.json", "{\"graph\": [{\"type\": \"Add\"}]}");
  EXPECT_EQ(runTool({"check", good}).code, 0);
  EXPECT_EQ(runTool({"check", dir.file("absent.json")}).code, 1);
  EXPECT_EQ(runTool({}).code, 2);
  EXPECT_EQ(runTool({"compile", good}).code, 2);
  EXPECT_EQ(runTool({"build", good}).code, 2);  // no -o
  EXPECT_EQ(runTool({"check", good, good}).code, 2);
  EXPECT_EQ(runTool({"schema", "--xml"}).code, 2);
  EXPECT_EQ(runTool({"eval", dir.file("x.bin")}).code, 2);  // no --op/--id
  EXPECT_EQ(runTool({"--help"}).code, 0);
}

}  // namespace
}  // namespace pelmar::show

namespace pelmar::show {
namespace {

// check prints the player's memory estimate and warns above 1 GB without
// failing: such a show still plays on a machine with enough memory.
TEST(ShowCheck, ReportsThePlayersMemoryEstimateAndWarnsAboveOneGigabyte) {
  // Each Canvas is 8192 by 8192, the largest size the record allows.
  ScratchDir dir;
  // Rewrites the same show.json with n such Canvases and returns its path. The rows below call it
  // one after another, each replacing the file before it.
  auto canvases = [&](int n) {
    std::string s = "{\"graph\": [";
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + "{\"type\": \"Canvas\", \"size\": [8192, 8192]}";
    return dir.write("show.json", s + "]}");
  };
  // One row: how many Canvases, the estimate text check must print, and whether a warning is
  // expected.
  struct Row {
    int canvases;
    const char* estimate;
    bool warns;
  };
  // The expected texts match 256 MB per Canvas. Two make 512 MB, which is under the 1 GB line.
  // Five make 1280 MB, which is printed as 1.2 GB and warned about.
  for (const Row& row : {Row{2, "needs 512 MB", false}, Row{5, "needs 1.2 GB", true}}) {
    auto r = runTool({"check", canvases(row.canvases)});
    // The code is 0 even for the warned row: the warning does not become a problem.
    EXPECT_EQ(r.code, 0) << r.err;
    // The estimate goes to standard output, and the warning goes to standard error.
    EXPECT_NE(r.out.find(row.estimate), std::string::npos) << r.out;
    // The estimate also lists what it counts, here the number of Canvases of that size, with a
    // multiplication sign between the sides.
    EXPECT_NE(r.out.find(std::to_string(row.canvases) + " Canvas of 8192 \u00d7 8192"), std::string::npos) << r.out;
    if (row.warns) {
      EXPECT_NE(r.err.find("warning: the show needs more than 1.0 GB"), std::string::npos) << r.err;
    } else {
      // Under the limit, nothing on standard error may even contain the word warning.
      EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
}  // namespace pelmar::show
