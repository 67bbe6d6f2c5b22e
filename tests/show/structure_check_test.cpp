// The structural checks: shows the player loads but draws wrongly. Each
// mistake is reported at its line with the operator path; a clip that draws
// nothing at all is an error of `check` (exit 1), the rest are warnings, and
// build writes the show either way, since the player accepts it.
#include <gtest/gtest.h>

#include "show/compiler.h"
#include "show/show_test_util.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;

// A screen target and a scene drawn by one clip from 20 s to 30 s; `scene`
// is the camera's input.
std::string clipShow(const std::string& scene, const std::string& rootParams = "{}") {
  return "{\"graph\": [{\"type\": \"RenderMerge\", \"id\": \"frame\", \"params\": " + rootParams +
         ", \"inputs\": [\n"
         "{\"type\": \"RenderTarget\", \"params\": {\"mode\": \"screen\"}},\n"
         "{\"type\": \"SceneToRender\", \"inputs\": [{\"type\": \"Camera\", \"inputs\": [\n" +
         scene + "]}]}]}],\n\"timeline\": [[{\"operator\": \"frame\", \"start\": 20, \"end\": 30}]]}";
}

// One case: a trace name, the source, the expected line and severity, and text that must appear in
// the finding's location and in its message.
struct Row {
  const char* name;
  std::string source;
  int line;
  Severity severity;
  const char* where;
  const char* says;
};

// Each source holds exactly one mistake.
std::vector<Row> rows() {
  const std::string mesh = "{\"type\": \"MeshToScene\", \"inputs\": [{\"type\": \"Cube\"}]}";
  return {
      {"mesh leaf without a mesh", clipShow("{\"type\": \"MeshToScene\"}"), 4, Severity::Warning,
       "graph[0].inputs[1].inputs[0].inputs[0] (MeshToScene)",
       "MeshToScene takes exactly 1 input (mesh), got none: it does nothing"},
      {"texture missing", clipShow("{\"type\": \"SetTexture\", \"inputs\": [" + mesh + "]}"), 4, Severity::Warning,
       "(SetTexture)", "SetTexture takes exactly 2 inputs (scene textured, texture"},
      {"wrong family", "{\"graph\": [{\"type\": \"BitmapToRender\", \"inputs\": [\n{\"type\": \"Cube\"}]}]}", 2,
       Severity::Warning, "graph[0] (BitmapToRender)",
       "input 0 is graph[0].inputs[0] (Cube), a mesh operator, but BitmapToRender's input 0 is the bitmap (a bitmap "
       "operator): it does nothing"},
      {"adapter where a value goes",
       "{\"graph\": [{\"type\": \"Add\", \"inputs\": [\n{\"type\": \"Float2Adapter\", \"inputs\": [{\"type\": "
       "\"Add\"}, "
       "{\"type\": \"Add\"}]}]}]}",
       2, Severity::Warning, "graph[0] (Add)", "a Float2Adapter, which gives no single value"},
      {"too many inputs",
       "{\"graph\": [{\"type\": \"Layer2D\", \"inputs\": [\n{\"type\": \"RenderTarget\"}, {\"type\": "
       "\"RenderTarget\"}]}]}",
       1, Severity::Warning, "graph[0] (Layer2D)", "Layer2D takes exactly 1 input (image), got 2"},
      {"input added by a cross link counts",
       "{\"graph\": [{\"type\": \"Sub\", \"id\": \"s\", \"inputs\": [{\"type\": \"Add\"}]},\n"
       "{\"type\": \"Add\", \"id\": \"a\"}, {\"type\": \"Add\", \"id\": \"b\"}],\n"
       "\"links\": [{\"target\": \"s\", \"source\": \"a\"}, {\"target\": \"s\", \"source\": \"b\"}]}",
       1, Severity::Warning, "graph[0] (Sub \"s\")", "Sub takes exactly 2 inputs (minuend, subtrahend), got 3"},
      {"clip ends before it starts",
       "{\"graph\": [{\"type\": \"RenderTarget\", \"id\": \"t\"}],\n\"timeline\": [[\n"
       "{\"operator\": \"t\", \"start\": 5, \"end\": 2}]]}",
       3, Severity::ClipError, "timeline[0][0]", "the clip ends at 2 s, not after its start at 5 s: it is never drawn"},
      {"clip of a mesh",
       "{\"graph\": [{\"type\": \"Cube\", \"id\": \"c\"}],\n\"timeline\": [[\n{\"operator\": \"c\", \"start\": 0, "
       "\"end\": 2}]]}",
       3, Severity::ClipError, "timeline[0][0]",
       "the clip's operator graph[0] (Cube \"c\") is a mesh operator: the player draws only render operators"},
      {"clip of a scene drawn without its scene",
       "{\"graph\": [{\"type\": \"SceneToRender\", \"id\": \"s\"}],\n\"timeline\": [[{\"operator\": \"s\", \"start\": "
       "0, "
       "\"end\": 2}]]}",
       1, Severity::ClipError, "graph[0] (SceneToRender \"s\")",
       "SceneToRender takes exactly 1 input (scene), got none: this clip draws nothing"},
      {"keys outside the drawn time",
       clipShow(
           "{\"type\": \"SceneTransform\", \"params\": {\"rotation\":\n{\"keys\": [[0, [0, 0, 0]], [5, [0, 3, 0]]]}}, "
           "\"inputs\": [" +
           mesh + "]}"),
       5, Severity::Warning, "(SceneTransform)",
       "parameter \"rotation\": its keys lie at 0..5 s, outside every time it is drawn at: 20..30 s (timeline[0][0], "
       "show time); it stays at one end"},
  };
}

// Each row must compile without errors and give exactly one finding, which must match the row's
// line, severity, location and message.
TEST(ShowStructureCheck, EachMistakeIsReportedAtItsLineWithItsSeverity) {
  ScratchDir dir;
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    CompileResult r = compileSource(row.source, "show.json");
    for (const Diagnostic& d : r.errors) ADD_FAILURE() << d.text();
    ASSERT_TRUE(r.show);
    // When there are more findings than expected, the second one is printed, since the first is
    // the one the row expects.
    ASSERT_EQ(r.findings.size(), 1u) << (r.findings.empty() ? "" : r.findings[1].text());
    const Diagnostic& d = r.findings[0];
    EXPECT_EQ(d.line, row.line) << d.text();
    EXPECT_EQ(d.severity, row.severity) << d.text();
    EXPECT_NE(d.where.find(row.where), std::string::npos) << d.text();
    EXPECT_NE(d.message.find(row.says), std::string::npos) << d.text();
    // check: a clip that draws nothing fails it; build writes the show either way.
    const std::string src = dir.write("show.json", row.source);
    auto checked = runTool({"check", src});
    // Only a clip that draws nothing (ClipError) makes `check` exit 1.
    EXPECT_EQ(checked.code, row.severity == Severity::ClipError ? 1 : 0) << checked.err;
    // The report must have the form "path:line: warning: " or "path:line: error: ".
    EXPECT_NE(checked.err.find(src + ":" + std::to_string(row.line) + ": " +
                               (row.severity == Severity::Warning ? "warning: " : "error: ")),
              std::string::npos)
        << checked.err;
    // build writes the show whatever the severity, because the player still loads it.
    EXPECT_EQ(runTool({"build", src, "-o", dir.file("data.bin")}).code, 0);
  }
}

// Each of these shows must compile and give no findings at all.
TEST(ShowStructureCheck, SoundShowsAndAnimationsOnClipTimeHaveNoFindings) {
  const std::string mesh = "{\"type\": \"MeshToScene\", \"inputs\": [{\"type\": \"Cube\"}]}";
  const std::string cases[] = {
      clipShow(mesh),
      // Keys inside the drawn span, or repeating beyond it.
      clipShow(
          "{\"type\": \"SceneTransform\", \"params\": {\"rotation\": {\"keys\": [[18, [0, 0, 0]], [22, [0, 3, 0]]]}}, "
          "\"inputs\": [" +
          mesh + "]}"),
      clipShow(
          "{\"type\": \"SceneTransform\", \"params\": {\"rotation\": {\"after\": \"cycle\", \"keys\": [[0, [0, 0, 0]], "
          "[5, [0, 3, 0]]]}}, \"inputs\": [" +
          mesh + "]}"),
      // The clip's root runs on clip time: 0..10 s meets keys at 0..5 s.
      "{\"graph\": [{\"type\": \"RenderTarget\", \"id\": \"t\", \"params\": {\"clearColor\": {\"keys\": "
      "[[0, \"#000000FF\"], [5, \"#FF0000FF\"]]}}}],\n\"timeline\": [[{\"operator\": \"t\", \"start\": 20, \"end\": "
      "30}]]}",
  };
  // A show that fails to compile stops the test with its first error.
  for (const std::string& source : cases) {
    CompileResult r = compileSource(source, "show.json");
    ASSERT_TRUE(r.show) << (r.errors.empty() ? "" : r.errors[0].text());
    // Any finding counts as a failure and is printed together with its source.
    for (const Diagnostic& d : r.findings) ADD_FAILURE() << d.text() << "\n" << source;
  }
}

}  // namespace
}  // namespace pelmar::show
