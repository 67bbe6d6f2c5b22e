// Int parameters that choose among named values (GL enumerations, a class's
// own modes and flags) take the name or the number in the source; both build
// the same bytes, dump writes the name, and a misspelt name is reported with
// the choices.
#include <gtest/gtest.h>

#include "show/compiler.h"
#include "show/decompiler.h"
#include "show/show_binary.h"
#include "show/show_test_util.h"

namespace pelmar::show {
namespace {

// Returns an empty vector when compilation produced no show, so callers comparing two builds must
// rule out both being empty.
std::vector<uint8_t> build(const std::string& source) {
  CompileResult r = compileSource(source, "names.json");
  for (const Diagnostic& d : r.errors) ADD_FAILURE() << d.text();
  return r.show ? encodeShow(*r.show) : std::vector<uint8_t>{};
}

// The value is pasted in raw, so callers pass numbers as they are and names through quoteString;
// oneOperator("Radial", "radius", "5") gives {"graph": [{"type": "Radial", "params": {"radius":
// 5}}]}.
std::string oneOperator(const char* cls, const char* param, const std::string& value) {
  return std::string("{\"graph\": [{\"type\": \"") + cls + "\", \"params\": {\"" + param + "\": " + value + "}}]}";
}

TEST(ShowValueNames, EveryNameBuildsTheSameBytesAsItsNumber) {
  int checked = 0;
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    // A class's parameter list ends at the entry whose name is null.
    for (int p = 0; c.params[p].name; ++p) {
      const ValueNames* names = paramDoc(c, p).names;
      if (!names) continue;
      for (int k = 0; k < names->count; ++k) {
        SCOPED_TRACE(std::string(c.name) + "." + c.params[p].name + " = " + names->values[k].name);
        const std::vector<uint8_t> byName =
            build(oneOperator(c.name, c.params[p].name, quoteString(names->values[k].name)));
        const std::vector<uint8_t> byNumber =
            build(oneOperator(c.name, c.params[p].name, std::to_string(names->values[k].value)));
        // Without this, a name and number that both failed to compile would give two empty vectors
        // and pass the comparison.
        ASSERT_FALSE(byName.empty());
        EXPECT_EQ(byName, byNumber);
        ++checked;
      }
    }
  }
  // Guards the walk itself: if the catalogue lost its value names, the loops would check nothing
  // and still pass.
  EXPECT_GT(checked, 100);
  // Flags combine.
  EXPECT_EQ(build(oneOperator("RenderTarget", "clearFlags", "\"depth|color\"")),
            build(oneOperator("RenderTarget", "clearFlags", "3")));
  EXPECT_EQ(build(oneOperator("RenderText2", "style", "\"bold|italic|underline\"")),
            build(oneOperator("RenderText2", "style", "7")));
}

TEST(ShowValueNames, DumpWritesNamesWhereAValueHasOneAndNumbersElsewhere) {
  // Besides named and numbered values, the expected list holds mipmapMinFilter, equationRGB and
  // srcRGB, which the source never sets, so dump writes parameters left at their defaults, by name
  // where they have one.
  const std::string source =
      "{\"graph\": [{\"type\": \"RenderTarget\", \"id\": \"t\", \"params\": {\"mode\": 0, \"clearFlags\": 2}},\n"
      "{\"type\": \"BitmapToRender\", \"id\": \"b\", \"params\": {\"magFilter\": 12345}},\n"
      "{\"type\": \"SceneSwitch\", \"id\": \"s\", \"params\": {\"selector\": 1}},\n"
      "{\"type\": \"Layer2D\", \"id\": \"l\", \"params\": {\"dstRGB\": \"one\"}}]}";
  const std::vector<uint8_t> stream = build(source);
  DecodeResult decoded = decodeShow(stream);
  ASSERT_TRUE(decoded.show) << decoded.error;
  DumpResult dumped = decompile(*decoded.show, nullptr);
  ASSERT_FALSE(dumped.source.empty()) << dumped.error;
  for (const char* expected : {"\"mode\": \"screen\"", "\"clearFlags\": \"depth\"", "\"magFilter\": 12345",
                               "\"mipmapMinFilter\": \"linear_mipmap_linear\"", "\"selector\": 1",
                               "\"dstRGB\": \"one\"", "\"equationRGB\": \"add\"", "\"srcRGB\": \"src_alpha\""})
    EXPECT_NE(dumped.source.find(expected), std::string::npos) << expected << "\n" << dumped.source;
  // Recompiling the dump must reproduce the stream byte for byte, so writing names in place of
  // numbers loses nothing.
  EXPECT_EQ(build(dumped.source), stream);
}

TEST(ShowValueNames, AnUnknownNameListsTheChoicesAndTheNearestOne) {
  struct Case {
    std::string source;
    const char* says;
  } cases[] = {
      {oneOperator("BitmapToRender", "magFilter", "\"lienar\""),
       "parameter \"magFilter\" (Int): unknown name \"lienar\"; the choices are nearest, linear,"},
      {oneOperator("BitmapToRender", "magFilter", "\"lienar\""), "did you mean \"linear\"?"},
      {oneOperator("RenderTarget", "clearFlags", "\"color|dpeth\""),
       "(combined with |), or a number; did you mean \"depth\"?"},
      // A parameter without choices still wants a number.
      {oneOperator("Radial", "radius", "\"big\""), "expected an integer, got \"big\""},
      // Neither a number nor a name.
      {oneOperator("Layer2D", "srcRGB", "true"), "expected an integer or one of zero, one, src_color"},
  };
  // Only the first error is searched, so each case's text must come out as the first diagnostic.
  for (const Case& k : cases) {
    CompileResult r = compileSource(k.source, "names.json");
    ASSERT_FALSE(r.errors.empty()) << k.source;
    EXPECT_NE(r.errors[0].text().find(k.says), std::string::npos) << r.errors[0].text();
  }
}

}  // namespace
}  // namespace pelmar::show
