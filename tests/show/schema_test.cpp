// pelmar-show schema: the catalogue lists every class with its parameters as
// the class tables give them, and the JSON Schema accepts the example sources
// and refuses a misspelt parameter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "show/json_source.h"
#include "show/schema.h"
#include "show/show_test_util.h"

namespace pelmar::show {
namespace {

using testing::runTool;
using testing::ScratchDir;

// Embedded parameter counts of every class, from the classes' parameter tables
// as the format defines them (written out here, not read from the catalogue).
const std::map<std::string, int> kExpectedParamCounts = {
    {"Float2Adapter", 0},
    {"Noise", 2},
    {"Multiply", 0},
    {"LocalTime", 0},
    {"FloatOperator", 0},
    {"SceneToRender", 0},
    {"Camera", 15},
    {"ZBuffer", 2},
    {"SceneTransform", 4},
    {"SceneAdd", 0},
    {"Material", 11},
    {"SetTexture", 4},
    {"MeshToScene", 1},
    {"Plane", 2},
    {"BitmapToRender", 4},
    {"ExternalBitmap", 0},
    {"RenderFloodFill", 13},
    {"Radial", 6},
    {"Canvas", 1},
    {"PerlinNoise", 7},
    {"RenderText", 5},
    {"Layer2D", 13},
    {"RenderTarget", 7},
    {"SceneTransformUV", 4},
    {"MeshTransform", 4},
    {"Cube", 2},
    {"Merge", 6},
    {"Rect", 3},
    {"Transform2D", 4},
    {"Add", 0},
    {"SystemTime", 3},
    {"fxPS2Blur", 3},
    {"fxResize", 2},
    {"RenderText2", 8},
    {"ChannelMixer", 5},
    {"RenderTransform", 1},
    {"SceneDustParticles", 15},
    {"AdjustLevel2D", 5},
    {"GlobalTime", 0},
    {"RenderMerge", 0},
    {"fxDisplace2D", 3},
    {"Fog", 5},
    {"SceneTwistedLines", 18},
    {"DrawStyle", 6},
    {"CanvasSize", 4},
    {"Displace", 3},
    {"RenderMotionBlur", 2},
    {"RenderRadialBlur", 6},
    {"RenderHalfRadialBlur", 7},
    {"TextSubLine", 2},
    {"StringOperator", 0},
    {"MeshMultiply", 5},
    {"Line", 4},
    {"Point", 0},
    {"RenderDisplace2DHeight", 2},
    {"RenderDepthToColor", 4},
    {"Clamp", 2},
    {"Float3Adapter", 0},
    {"Pid", 3},
    {"PerlinNoise1D", 6},
    {"Sub", 0},
    {"Sum", 1},
    {"ArrayFFT", 0},
    {"ArrayConstant", 2},
    {"ArrayFIFO", 2},
    {"TextSub", 2},
    {"TextAdd", 0},
    {"TextFromFloat", 1},
    {"PolarCoords", 0},
    {"Gradient", 6},
    {"HSB2RGB", 0},
    {"Torus", 4},
    {"MeshAdd", 0},
    {"SceneExtract", 1},
    {"fxContrast", 2},
    {"Blur", 5},
    {"RenderSSAO", 4},
    {"SceneSwitch", 1},
    {"PointLight", 6},
    {"SwitchFloat", 1},
    {"Threshold", 1},
    {"RenderDirectionalBlur", 4},
    {"Sphere", 2},
    {"DetectEdges", 2},
    {"SceneWireDeform", 13},
    {"MeshMultiplyRandom", 8},
    {"SplineTransform", 3},
    {"SplineSpiral", 0},
    {"Div", 0},
    {"DepthOfField", 3},
    {"ImageSize", 1},
    {"ExternalMesh", 0},
    {"SceneNormalMapper", 2},
    {"NormalMap", 1},
    {"SceneParticleSphere", 13},
    {"SceneMultiply", 4},
    {"MeshCalcTBNSpace", 0},
    {"MeshSmoothNormals", 1},
    {"SceneSpotLight", 12},
    {"MeshWireDeform", 9},
    {"SplineFromArray", 0},
    {"ArrayFromSpline", 4},
    {"SplineRamp", 4},
    {"TextBlend", 2},
    {"TextLineScroller", 3},
};

// Runs `schema`, reads its output with the project's own source parser and indexes the classes by
// typeId, so the later checks can go by id; a duplicate typeId would overwrite an earlier entry
// and shrink the index, which the size check below catches.
TEST(ShowSchema, CatalogueCoversEveryTypeIdWithItsParameterCount) {
  auto r = runTool({"schema"});
  ASSERT_EQ(r.code, 0);
  ParseResult p = parseSource(r.out);
  ASSERT_TRUE(p.value) << p.error;
  const SourceValue* classes = p.value->find("classes");
  ASSERT_TRUE(classes && classes->isArray());
  // Guards the hand-written table itself: a std::map keeps only the first of two equal keys, so a
  // class listed twice would drop the size below 105 and fail here, not as a puzzling count
  // mismatch further on.
  ASSERT_EQ(kExpectedParamCounts.size(), 105u);
  std::map<int64_t, const SourceValue*> byId;
  for (const SourceValue& c : classes->items) byId[c.find("typeId")->integer] = &c;
  ASSERT_EQ(byId.size(), 105u);
  // 114 - 10 + 1 = 105 ids, so together with the size check above this proves the catalogue's
  // typeIds are exactly the contiguous range 10..114, with none outside it.
  for (int64_t id = 10; id <= 114; ++id) {
    ASSERT_TRUE(byId.count(id)) << id;
    const SourceValue& c = *byId[id];
    const std::string name = c.find("name")->text;
    // Checked before at() below, so a class name the table lacks fails with the name printed
    // instead of throwing std::out_of_range.
    ASSERT_TRUE(kExpectedParamCounts.count(name)) << name;
    const SourceValue& params = *c.find("params");
    EXPECT_EQ(int(params.items.size()), kExpectedParamCounts.at(name)) << name;
    for (const SourceValue& param : params.items) {
      // Every parameter has a lowerCamelCase name, a kind and a default.
      const std::string pn = param.find("name")->text;
      // The char goes through uint8_t before std::islower, because passing a negative char value
      // to islower is undefined; the test wants a first lowercase letter and no underscore
      // anywhere.
      EXPECT_TRUE(!pn.empty() && std::islower(uint8_t(pn[0])) && pn.find('_') == std::string::npos)
          << name << "." << pn;
      EXPECT_TRUE(param.find("kind") && param.find("default")) << name << "." << pn;
    }
  }
  // Own records, and parameter names unique within each class.
  EXPECT_EQ(byId[25]->find("record")->text, "png");
  EXPECT_EQ(byId[101]->find("record")->text, "mesh");
  EXPECT_EQ(byId[14]->find("record")->text, "taggedFloat");
  EXPECT_EQ(byId[60]->find("record")->text, "string");
  for (int id : {28, 54, 100}) EXPECT_EQ(byId[id]->find("record")->text, "size");
  // std::set::insert returns false in .second for a name already present, which marks a repeated
  // parameter name within one class.
  for (auto& [id, c] : byId) {
    std::set<std::string> names;
    for (const SourceValue& param : c->find("params")->items)
      EXPECT_TRUE(names.insert(param.find("name")->text).second) << c->find("name")->text;
  }
}

// Builds a show holding one operator per catalogue class with no parameters given, turns it into a
// binary and dumps that back to source, so the compared values are the ones the built show
// actually holds.
TEST(ShowSchema, DefaultsInTheCatalogueAreWhatAnOmittedParameterBuilds) {
  // A show of every class with nothing given, dumped: each parameter holds the
  // catalogue default.
  ScratchDir dir;
  std::string text = "{\"graph\": [";
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    if (c.record == OwnRecord::Png || c.record == OwnRecord::Mesh) continue;
    text += std::string(i ? ", " : "") + "{\"type\": \"" + c.name + "\"}";
  }
  text += "]}";
  // build must succeed before dump can read all.bin; either failing stops the test, since the dump
  // would be missing.
  ASSERT_EQ(runTool({"build", dir.write("all.json", text), "-o", dir.file("all.bin")}).code, 0);
  ASSERT_EQ(runTool({"dump", dir.file("all.bin"), "-o", dir.file("dumped.json")}).code, 0);
  ParseResult dumped = parseSource(testing::readText(dir.file("dumped.json")));
  ASSERT_TRUE(dumped.value);
  for (const SourceValue& op : dumped.value->find("graph")->items) {
    const ClassInfo* c = classInfo(op.find("type")->text);
    ASSERT_TRUE(c);
    // A class's params array ends at the first entry whose name is null, so the loop needs no
    // count.
    for (int p = 0; c->params[p].name; ++p) {
      const SourceValue* v = op.find("params")->find(c->params[p].name);
      ASSERT_TRUE(v) << c->name << "." << c->params[p].name;
      // Both sides are compared as the text writeSource produces; the class's documented names go
      // to defaultAsSource so a default that has a name is written in the same form the dump uses.
      EXPECT_EQ(writeSource(*v), writeSource(defaultAsSource(c->params[p], paramDoc(*c, p).names)))
          << c->name << "." << c->params[p].name;
    }
  }
}

TEST(ShowSchema, JsonSchemaAcceptsTheExamplesAndRefusesAMisspeltParameter) {
  // std::system returns nonzero when the import fails, and the shell redirection keeps Python's
  // traceback out of the test output.
  if (std::system("python3 -c 'import jsonschema' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 with jsonschema is not installed";
  ScratchDir dir;
  ASSERT_EQ(runTool({"schema", "--json-schema", "-o", dir.file("schema.json")}).code, 0);
  // One validator run for every document (starting python is the slow part).
  // The examples carry comments, which plain JSON readers refuse: each is
  // validated as the same values written without them.
  std::vector<std::string> docs;
  for (const char* name : {"basics", "animation", "assets", "unusual"})
    docs.push_back(testing::readText(testing::sourceDir() + "/demo/examples/" + name + ".json"));
  // Trace: four examples make examples = 5; the five faulty documents pushed next sit at 4..8
  // until the insert at index 4 moves them to 5..9, so indices 0..4 must validate and 5..9 must
  // not.
  const size_t examples = docs.size() + 1;  // and the one with names, inserted below
  // A misspelt parameter name in Radial.
  docs.push_back("{\"graph\": [{\"type\": \"Radial\", \"params\": {\"radus\": 5}}]}");
  // The right name with a string where radius takes a number.
  docs.push_back("{\"graph\": [{\"type\": \"Radial\", \"params\": {\"radius\": \"big\"}}]}");
  // A misspelt class name.
  docs.push_back("{\"graph\": [{\"type\": \"Radail\"}]}");
  // A misspelt named value.
  docs.push_back("{\"graph\": [{\"type\": \"BitmapToRender\", \"params\": {\"magFilter\": \"lienar\"}}]}");
  // A misspelt flag inside an otherwise valid flag combination.
  docs.push_back("{\"graph\": [{\"type\": \"RenderTarget\", \"params\": {\"clearFlags\": \"color|dpeth\"}}]}");
  // Names and flag combinations are valid values.
  docs.insert(docs.begin() + std::ptrdiff_t(examples - 1),
              "{\"graph\": [{\"type\": \"RenderTarget\", \"params\": {\"mode\": \"texture\", "
              "\"clearFlags\": \"color|depth\"}}, {\"type\": \"Layer2D\", \"params\": {\"srcRGB\": \"one\"}}]}");
  // Collects the scratch paths of doc0.json, doc1.json and so on, each prefixed with a space, in
  // document order, so Python's argv[3:] lines up with docs.
  std::string args;
  for (size_t i = 0; i < docs.size(); ++i) {
    ParseResult p = parseSource(docs[i]);
    // A document the project's parser refuses could never reach the validator, so this fails first
    // with the parser's error.
    ASSERT_TRUE(p.value) << p.error;
    args += " " + dir.write("doc" + std::to_string(i) + ".json", writeSource(*p.value));
  }
  // argv[1] is the schema, argv[2] the result file and argv[3:] the documents; the script writes
  // one "ok" or "no" per document, space-separated, in argument order, using the Draft 7
  // validator.
  const std::string cmd =
      "python3 -c 'import json,sys,jsonschema\n"
      "v = jsonschema.Draft7Validator(json.load(open(sys.argv[1])))\n"
      "print(\" \".join(\"ok\" if v.is_valid(json.load(open(f))) else \"no\" for f in sys.argv[3:]), "
      "file=open(sys.argv[2], \"w\"))' " +
      dir.file("schema.json") + " " + dir.file("result.txt") + args;
  // Nonzero when Python fails, for example on a file json.load cannot read; the verdicts would
  // then be missing.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::istringstream result(testing::readText(dir.file("result.txt")));
  // Verdicts are read back in order; a missing one leaves `verdict` empty, which matches neither
  // "ok" nor "no" and fails for that document.
  for (size_t i = 0; i < docs.size(); ++i) {
    std::string verdict;
    result >> verdict;
    EXPECT_EQ(verdict, i < examples ? "ok" : "no") << docs[i].substr(0, 80);
  }
}

// The catalogue carries each class's summary and inputs, and each parameter's
// meaning, unit and named values; the JSON Schema turns them into
// descriptions and enums an editor completes.
TEST(ShowSchema, CatalogueAndJsonSchemaDescribeInputsMeaningsAndNames) {
  // Finds SetTexture by its name rather than by position in the classes array.
  ParseResult cat = parseSource(runTool({"schema"}).out);
  ASSERT_TRUE(cat.value) << cat.error;
  const SourceValue* setTexture = nullptr;
  for (const SourceValue& c : cat.value->find("classes")->items)
    if (c.find("name")->text == "SetTexture") setTexture = &c;
  ASSERT_TRUE(setTexture);
  // SetTexture has two input slots; the second must accept the render family and mention a texture
  // in its role.
  const SourceValue& slots = *setTexture->find("inputs")->find("slots");
  ASSERT_EQ(slots.items.size(), 2u);
  EXPECT_EQ(slots.items[1].find("families")->items[0].text, "render");
  EXPECT_NE(slots.items[1].find("role")->text.find("texture"), std::string::npos);
  // Picked by position: wrapS is the third entry in SetTexture's params.
  const SourceValue& wrapS = setTexture->find("params")->items[2];
  EXPECT_EQ(wrapS.find("default")->text, "repeat");
  // A parameter's "values" maps each allowed name to the integer the show stores for it.
  EXPECT_EQ(wrapS.find("values")->find("clamp_to_edge")->integer, 33071);
  EXPECT_FALSE(wrapS.find("meaning")->text.empty());

  ParseResult schema = parseSource(runTool({"schema", "--json-schema"}).out);
  ASSERT_TRUE(schema.value) << schema.error;
  const SourceValue* defs = schema.value->find("definitions");
  // The JSON Schema keeps each class's parameter object under definitions as "params_" followed by
  // the class name.
  const SourceValue* filter = defs->find("params_BitmapToRender")->find("properties")->find("magFilter");
  ASSERT_TRUE(filter);
  // The description lists the named values in the form "name = number".
  EXPECT_NE(filter->find("description")->text.find("linear = 9729"), std::string::npos);
  bool hasEnum = false;
  // Every anyOf form is searched for an enum, so the test does not depend on which form carries
  // the names.
  for (const SourceValue& form : filter->find("anyOf")->items)
    if (const SourceValue* e = form.find("enum"))
      for (const SourceValue& n : e->items) hasEnum = hasEnum || n.text == "linear_mipmap_linear";
  EXPECT_TRUE(hasEnum);
  const SourceValue* radius = defs->find("params_Radial")->find("properties")->find("radius");
  // A parameter description is its meaning followed by its kind and unit in parentheses.
  EXPECT_EQ(radius->find("description")->text, "distance from inner to outer colour (Int; pixels)");
}

// The committed class reference must equal what catalogueMarkdown() writes now.
TEST(ShowSchema, TheClassReferenceInDocsIsTheOneTheCatalogueWrites) {
  const std::string committed = testing::readText(testing::sourceDir() + "/docs/classes.md");
  EXPECT_TRUE(committed == catalogueMarkdown())
      << "docs/classes.md is stale: run `cmake --build build --target classes-doc` and commit it";
  // The build writes the same text.
  const std::string built = testing::readText(std::string(PELMAR_BINARY_DIR) + "/docs/classes.md");
  if (!built.empty()) {
    EXPECT_TRUE(built == catalogueMarkdown());
  }
}

}  // namespace
}  // namespace pelmar::show
