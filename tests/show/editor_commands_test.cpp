// The editor's command layer without a window: every command changes the
// source and its undo gives the source back byte for byte; what each command
// means for a running show (nothing, live values, a rebuild); saving; clips
// where the built data.bin puts them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "graph/demo_context.h"
#include "graph/loader.h"
#include "show/editor_model.h"
#include "show_test_util.h"

namespace pelmar::show {
namespace {

using testing::ScratchDir;
using Kind = EditEffect::Kind;

// Every test opens this show. It holds a // comment, which the editor's reader accepts and a save
// does not keep. frame merges a screen RenderTarget and layer. layer draws an unnamed
// BitmapToRender over sun, whose radius is a three-key curve at 0, 2 and 4 s that cycles after the
// last key. speed has its own value record, spare is a Cube with no params, and each of the two
// tracks holds one clip of frame, 0..10 and 12..14.
constexpr const char* kShow = R"({
  // A small show the commands work on.
  "graph": [
    {"type": "RenderMerge", "id": "frame", "inputs": [
      {"type": "RenderTarget", "params": {"mode": "screen", "clearColor": "#101820FF"}},
      {"type": "Layer2D", "id": "layer", "params": {"scale": [0.5, 0.5]}, "inputs": [
        {"type": "BitmapToRender", "params": {"magFilter": "linear"}, "inputs": [
          {"type": "Radial", "id": "sun",
           "params": {"radius": {"keys": [[0, 10], [2, 80, "smooth"], [4, 20]], "after": "cycle"},
                      "innerColor": "#FFE080FF"}}]}]}]},
    {"type": "FloatOperator", "id": "speed", "value": 1.5},
    {"type": "Cube", "id": "spare"}
  ],
  "timeline": [[{"operator": "frame", "start": 0, "end": 10}], [{"operator": "frame", "start": 12, "end": 14}]],
  "editor": {"bpm": 124, "offset": 0}
})";

// An OpRef is a path of child indices from the top-level graph. kSun {0, 1, 0, 0} is graph[0],
// then its input 1 (layer), then that one's input 0 (the upload), then that one's input 0. kUpload
// has no id, so a path is the only way to name it.
const OpRef kFrame{0}, kTarget{0, 0}, kLayer{0, 1}, kUpload{0, 1, 0}, kSun{0, 1, 0, 0}, kSpeed{1}, kSpare{2};

// Opens kShow from text under a made-up file name, so no file is read. It uses EXPECT rather than
// ASSERT because this helper returns a value.
EditorDocument openShow() {
  EditorDocument doc;
  std::string error;
  EXPECT_TRUE(doc.openText(kShow, "editor_show.json", error)) << error;
  return doc;
}

// Finds sun's radius by the index of "radius" in Radial's class parameters and returns the keys of
// its single curve. The static empty vector lets it return a reference even when the one-curve
// check fails.
const std::vector<Key>& radiusKeys(const EditorDocument& doc) {
  static const std::vector<Key> none;
  const Value& v = doc.operatorNode(kSun)->params[size_t(paramIndex(classInfo("Radial")->params, "radius"))];
  EXPECT_EQ(v.curves.size(), 1u);
  return v.curves.empty() ? none : v.curves[0].keys;
}

// Shorthands for the source values that commands take.
SourceValue num(float f) { return SourceValue::makeFloat(f); }
SourceValue str(const char* s) { return SourceValue::makeString(s); }

// One command as a callable on a document, with the effect kind it must report. In the refused
// table the kind is not checked.
struct CommandCase {
  const char* name;
  std::function<CommandResult(EditorDocument&)> run;
  Kind effect;
};

// Each case gets a fresh document, so cases cannot affect each other. Do, undo and redo must move
// between two exact texts. Except for the tempo, they must also move between two different
// compiled streams, with dirty set only while the text differs from what was opened.
TEST(EditorCommands, EachCommandChangesTheSourceAndItsUndoGivesItBackByteForByte) {
  const CommandCase cases[] = {
      {"set a float parameter", [](EditorDocument& d) { return d.setValue(kLayer, "angle", num(0.25f)); }, Kind::Live},
      {"set a named value by name", [](EditorDocument& d) { return d.setValue(kUpload, "magFilter", str("nearest")); },
       Kind::Live},
      {"set a colour", [](EditorDocument& d) { return d.setValue(kSun, "innerColor", str("#00FF00FF")); }, Kind::Live},
      {"set a vector",
       [](EditorDocument& d) {
         // Two components for the 2-D scale.
         SourceValue v = SourceValue::makeArray();
         v.push(num(0.25f));
         v.push(num(2));
         return d.setValue(kLayer, "scale", std::move(v));
       },
       Kind::Live},
      {"set the own value record", [](EditorDocument& d) { return d.setValue(kSpeed, "value", num(3)); }, Kind::Live},
      {"reset a parameter to its default", [](EditorDocument& d) { return d.resetValue(kSun, "innerColor"); },
       Kind::Live},
      {"add a key between keys", [](EditorDocument& d) { return d.addKey(kSun, "radius", 0, 1, 40); }, Kind::Live},
      {"add a key past the last", [](EditorDocument& d) { return d.addKey(kSun, "radius", 0, 6, 5); }, Kind::Live},
      {"add a key animates a constant", [](EditorDocument& d) { return d.addKey(kLayer, "scale", 1, 3, 0.75f); },
       Kind::Rebuild},
      {"move a key", [](EditorDocument& d) { return d.moveKey(kSun, "radius", 0, 1, 2.5f, 60); }, Kind::Live},
      {"move several keys together",
       [](EditorDocument& d) {
         // Shifts keys 0 and 1 of the radius curve as one group.
         return d.moveKeys(kSun, "radius", 0, {0, 1}, 0.5f, 5);
       },
       Kind::Live},
      {"stretch several keys together",
       [](EditorDocument& d) {
         // Scales the spacing of keys 1 and 2 by 1.5.
         return d.stretchKeys(kSun, "radius", 0, {1, 2}, 1.5f);
       },
       Kind::Live},
      {"delete a key", [](EditorDocument& d) { return d.deleteKey(kSun, "radius", 0, 1); }, Kind::Live},
      {"curve behaviour after the keys",
       [](EditorDocument& d) { return d.setCurveBehaviour(kSun, "radius", 0, true, "oscillate"); }, Kind::Live},
      {"curve behaviour before the keys",
       [](EditorDocument& d) { return d.setCurveBehaviour(kSun, "radius", 0, false, "cycle"); }, Kind::Live},
      {"key interpolation", [](EditorDocument& d) { return d.setKeyInterpolation(kSun, "radius", 0, 0, "step"); },
       Kind::Live},
      {"add an operator", [](EditorDocument& d) { return d.addOperator(kFrame, 2, "Layer2D"); }, Kind::Rebuild},
      {"add a top-level operator", [](EditorDocument& d) { return d.addOperator({}, 9, "Sphere"); }, Kind::Rebuild},
      {"delete an operator", [](EditorDocument& d) { return d.deleteOperator(kSpare); }, Kind::Rebuild},
      {"move an operator", [](EditorDocument& d) { return d.moveOperator(kSpare, {}, 0); }, Kind::Rebuild},
      {"move an operator under another", [](EditorDocument& d) { return d.moveOperator(kSpare, kFrame, 1); },
       Kind::Rebuild},
      {"link an input", [](EditorDocument& d) { return d.linkInput(kSpare, kSpeed); }, Kind::Rebuild},
      {"link an input of an operator without id", [](EditorDocument& d) { return d.linkInput(kUpload, kSpeed, 1); },
       Kind::Rebuild},
      {"move a clip", [](EditorDocument& d) { return d.moveClip(1, 0, 11.5f); }, Kind::Live},
      {"resize a clip", [](EditorDocument& d) { return d.resizeClip(0, 0, 0.5f, 9); }, Kind::Live},
      {"set the tempo",
       [](EditorDocument& d) {
         // Tempo and offset live in the editor section, and the compiled stream stays equal after
         // this change, hence None.
         return d.setTempo({128, 0.25});
       },
       Kind::None},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorDocument doc = openShow();
    const std::string before = doc.text();
    const std::vector<uint8_t> streamBefore = doc.stream();
    const CommandResult r = c.run(doc);
    // A failed command has nothing to undo, so the checks after it would fail for a different
    // reason.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.effect.kind, c.effect);
    const std::string after = doc.text();
    EXPECT_NE(after, before);
    EXPECT_TRUE(doc.dirty());
    // The tempo is the editor's own: the show does not change.
    EXPECT_EQ(doc.stream() == streamBefore, c.effect == Kind::None);
    ASSERT_TRUE(doc.undo().ok);
    // Byte for byte: undo gives back the text itself, not a re-serialised equivalent.
    EXPECT_EQ(doc.text(), before);
    EXPECT_EQ(doc.stream(), streamBefore);
    EXPECT_FALSE(doc.dirty());
    // Redo must reproduce the exact text the command produced.
    ASSERT_TRUE(doc.redo().ok);
    EXPECT_EQ(doc.text(), after);
    EXPECT_TRUE(doc.dirty());
  }
}

// spare starts with only type and id. Setting size must add params as a third member, written on
// one line.
TEST(EditorCommands, ParameterOfAnOperatorWithoutParamsGetsAParamsObjectBeforeItsInputs) {
  EditorDocument doc = openShow();
  const std::string before = doc.text();
  SourceValue v = SourceValue::makeArray();
  v.push(num(2));
  v.push(num(3));
  v.push(num(4));
  ASSERT_TRUE(doc.setValue(kSpare, "size", v).ok);
  const SourceValue* spare = doc.operatorSource(kSpare);
  ASSERT_EQ(spare->members.size(), 3u);
  EXPECT_EQ(spare->members[2].first, "params");
  EXPECT_NE(doc.text().find(R"("params": {"size": [2, 3, 4]})"), std::string::npos) << doc.text();
  ASSERT_TRUE(doc.undo().ok);
  EXPECT_EQ(doc.text(), before);
}

// A Live effect carries the operator's number and the new value, so a running show can take the
// value without a rebuild.
TEST(EditorCommands, LiveEffectsNameTheOperatorAndTheValueTheLoadedShowTakes) {
  EditorDocument doc = openShow();
  CommandResult r = doc.setValue(kLayer, "angle", num(0.25f));
  ASSERT_EQ(r.effect.values.size(), 1u);
  EXPECT_EQ(r.effect.values[0].number, doc.operatorNode(kLayer)->number);
  EXPECT_FLOAT_EQ(r.effect.values[0].value.floats[0], 0.25f);

  // A key move sends the whole curve, here with key 1 now at 3 s and value 70.
  r = doc.moveKey(kSun, "radius", 0, 1, 3, 70);
  ASSERT_EQ(r.effect.values.size(), 1u);
  ASSERT_EQ(r.effect.values[0].value.curves.size(), 1u);
  EXPECT_FLOAT_EQ(r.effect.values[0].value.curves[0].keys[1].time, 3);
  EXPECT_FLOAT_EQ(r.effect.values[0].value.curves[0].keys[1].value, 70);

  // Moving track 1's clip from 12..14 to start 20 keeps its length of 2, so it ends at 22.
  r = doc.moveClip(1, 0, 20);
  ASSERT_EQ(r.effect.clips.size(), 1u);
  EXPECT_EQ(r.effect.clips[0].track, 1u);
  EXPECT_FLOAT_EQ(r.effect.clips[0].start, 20);
  EXPECT_FLOAT_EQ(r.effect.clips[0].end, 22);

  // The undo of a live change is live too.
  r = doc.undo();
  EXPECT_EQ(r.effect.kind, Kind::Live);
  ASSERT_EQ(r.effect.clips.size(), 1u);
  // The undone clip is reported back at its old start.
  EXPECT_FLOAT_EQ(r.effect.clips[0].start, 12);
}

TEST(EditorCommands, CommandsThatWouldBreakTheShowAreRefusedAndChangeNothing) {
  // kSun lies below kLayer, so moving layer under sun or linking sun to layer would make an
  // operator its own input. frame is named by both clips, so deleting it is refused.
  const CommandCase cases[] = {
      {"unknown parameter", [](EditorDocument& d) { return d.setValue(kSun, "radios", num(1)); }, Kind::None},
      {"wrong kind", [](EditorDocument& d) { return d.setValue(kSun, "radius", str("big")); }, Kind::None},
      {"unknown named value", [](EditorDocument& d) { return d.setValue(kUpload, "magFilter", str("blurry")); },
       Kind::None},
      {"delete an operator a clip names", [](EditorDocument& d) { return d.deleteOperator(kFrame); }, Kind::None},
      {"move an operator into itself", [](EditorDocument& d) { return d.moveOperator(kLayer, kSun, 0); }, Kind::None},
      {"a link that closes a cycle", [](EditorDocument& d) { return d.linkInput(kSun, kLayer); }, Kind::None},
      {"unknown class", [](EditorDocument& d) { return d.addOperator(kFrame, 0, "Radiall"); }, Kind::None},
      {"a clip that ends before it starts", [](EditorDocument& d) { return d.resizeClip(0, 0, 5, 4); }, Kind::None},
      {"no such clip", [](EditorDocument& d) { return d.moveClip(0, 3, 1); }, Kind::None},
      {"keys of a constant", [](EditorDocument& d) { return d.moveKey(kLayer, "angle", 0, 0, 1, 1); }, Kind::None},
      {"several keys, one missing",
       [](EditorDocument& d) {
         // Key 7 does not exist on the three-key curve, so the move of key 1 is refused with it.
         return d.moveKeys(kSun, "radius", 0, {1, 7}, 1, 1);
       },
       Kind::None},
      {"stretch by nothing",
       [](EditorDocument& d) {
         // A factor of 0 would put every selected key on the earliest one.
         return d.stretchKeys(kSun, "radius", 0, {0, 1}, 0);
       },
       Kind::None},
      {"stretch a key that is not there",
       [](EditorDocument& d) {
         // Only keys 0..2 exist on the curve.
         return d.stretchKeys(kSun, "radius", 0, {0, 4}, 2);
       },
       Kind::None},
      {"a curve behaviour without a name",
       [](EditorDocument& d) { return d.setCurveBehaviour(kSun, "radius", 0, true, "bounce"); }, Kind::None},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditorDocument doc = openShow();
    const std::string before = doc.text();
    const CommandResult r = c.run(doc);
    // Each refusal must give an error, leave the text untouched and record nothing.
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_EQ(doc.text(), before);
    // canUndo being false shows that no empty step was recorded for the refused command.
    EXPECT_FALSE(doc.canUndo());
  }
}

// Moves with the gesture flag set join one undo step until endGesture. The three moves aim key 1
// at 1, 1.5 and 9 s. The last is past key 2 at 4 s, so key 1 stops at 4.
TEST(EditorCommands, ADragIsOneUndoStepAndAKeyStopsAtItsNeighbours) {
  EditorDocument doc = openShow();
  const std::string before = doc.text();
  for (float t : {1.0f, 1.5f, 9.0f}) ASSERT_TRUE(doc.moveKey(kSun, "radius", 0, 1, t, 50, true).ok);
  // Dragged past the next key at 4 s, the key stops there.
  EXPECT_FLOAT_EQ(radiusKeys(doc)[1].time, 4);
  // Closes the first gesture, so the next move opens a new undo step.
  doc.endGesture();
  ASSERT_TRUE(doc.moveKey(kSun, "radius", 0, 1, 2, 50, true).ok);
  // The first undo takes back only the second gesture, which leaves key 1 where the first gesture
  // ended.
  ASSERT_TRUE(doc.undo().ok);
  EXPECT_FLOAT_EQ(radiusKeys(doc)[1].time, 4);
  // The second undo takes back the whole first drag at once.
  ASSERT_TRUE(doc.undo().ok);
  EXPECT_EQ(doc.text(), before);
  EXPECT_FALSE(doc.canUndo());
}

// The selection is given as {1, 0} because its order does not matter. Steps of 0.5, 0.5 and 3 s
// add up to 4 s, which would take key 1 from 2 to 6 s. It stops on key 2 at 4 s, so the whole
// group moves only 2 s and key 0 ends at 2.
TEST(EditorCommands, KeysDraggedTogetherMoveAsOneAndStopAtTheFirstUnselectedKey) {
  EditorDocument doc = openShow();
  const std::string before = doc.text();
  // Keys 0 and 1 (0 s, 2 s) dragged right in steps: one gesture; the group
  // stops when key 1 meets key 2 at 4 s, keeping its spacing.
  for (float dt : {0.5f, 0.5f, 3.0f}) ASSERT_TRUE(doc.moveKeys(kSun, "radius", 0, {1, 0}, dt, 1, true).ok);
  const auto keys = radiusKeys(doc);
  EXPECT_FLOAT_EQ(keys[0].time, 2);
  EXPECT_FLOAT_EQ(keys[1].time, 4);
  // Key 1 ends on the same time as key 2: stopping at a neighbour means reaching it.
  EXPECT_FLOAT_EQ(keys[2].time, 4);
  // All three steps undo together.
  ASSERT_TRUE(doc.undo().ok);
  EXPECT_EQ(doc.text(), before);
  EXPECT_FALSE(doc.canUndo());
}

// Each case adds a key at 6 s, then stretches the chosen keys about the earliest selected one. For
// {1, 2, 3} at 0.5 the anchor is 2 s, so 4 becomes 3 and 6 becomes 4. For {0, 1} at 3, key 1 would
// go to 6 but stops at the unselected key 2 at 4. For {0, 3} at 0.25, key 3 would go to 1.5 but
// stops at key 2 from the other side.
TEST(EditorCommands, StretchedKeysScaleAboutTheEarliestAndStopAtUnselectedKeys) {
  // The radius keys are at 0, 2 and 4 s; a fourth goes to 6 s first.
  struct Case {
    const char* name;
    std::vector<size_t> keys;
    float factor;
    std::vector<float> times;
  };
  const Case cases[] = {
      {"all keys twice as far apart", {0, 1, 2, 3}, 2, {0, 4, 8, 12}},
      {"squeezed about the earliest selected", {1, 2, 3}, 0.5f, {0, 2, 3, 4}},
      {"grown until the next unselected key", {0, 1}, 3, {0, 4, 4, 6}},
      {"shrunk until an unselected key between", {0, 3}, 0.25f, {0, 2, 4, 4}},
      {"the order of the selection does not matter", {3, 1}, 1.5f, {0, 2, 4, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorDocument doc = openShow();
    // before is taken after the added key, so the undo below must give back the four-key text, not
    // the original show.
    ASSERT_TRUE(doc.addKey(kSun, "radius", 0, 6, 5).ok);
    const std::string before = doc.text();
    // Stretching moves times only, so each key's value must stay as it was.
    const std::vector<float> values = {radiusKeys(doc)[0].value, radiusKeys(doc)[1].value, radiusKeys(doc)[2].value,
                                       radiusKeys(doc)[3].value};
    ASSERT_TRUE(doc.stretchKeys(kSun, "radius", 0, c.keys, c.factor).ok);
    const auto keys = radiusKeys(doc);
    ASSERT_EQ(keys.size(), c.times.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      EXPECT_FLOAT_EQ(keys[k].time, c.times[k]) << "key " << k;
      EXPECT_EQ(keys[k].value, values[k]) << "key " << k;
    }
    ASSERT_TRUE(doc.undo().ok);
    EXPECT_EQ(doc.text(), before);
  }
}

// The three stretches carry the gesture flag, so one undo must restore the text and leave nothing
// else to undo.
TEST(EditorCommands, AStretchDragIsOneUndoStep) {
  EditorDocument doc = openShow();
  const std::string before = doc.text();
  // A drag stretches a little each frame: 2 x 1.5 x 0.5 = 1.5 in all.
  for (float f : {2.0f, 1.5f, 0.5f}) ASSERT_TRUE(doc.stretchKeys(kSun, "radius", 0, {0, 1, 2}, f, true).ok);
  // Key 2 at 4 s, scaled by 1.5 about key 0 at 0 s, ends at 6.
  EXPECT_FLOAT_EQ(radiusKeys(doc)[2].time, 6);
  ASSERT_TRUE(doc.undo().ok);
  EXPECT_EQ(doc.text(), before);
  EXPECT_FALSE(doc.canUndo());
}

// The first new Cube, inserted as input 2 of frame, is reported through the out parameter and gets
// cube_1. The next one gets cube_2, and the existing Cube is called spare.
TEST(EditorCommands, NewOperatorsGetFreshIdsAndTheirClassDefaults) {
  EditorDocument doc = openShow();
  OpRef made;
  ASSERT_TRUE(doc.addOperator(kFrame, 2, "Cube", &made).ok);
  ASSERT_TRUE(doc.addOperator(kFrame, 3, "Cube").ok);
  EXPECT_EQ(made, (OpRef{0, 2}));
  EXPECT_EQ(doc.operatorNode({0, 2})->id, "cube_1");
  EXPECT_EQ(doc.operatorNode({0, 3})->id, "cube_2");
  // The authoring defaults apply to what the source leaves out.
  const ClassInfo* cube = classInfo("Cube");
  // Class parameters end at an entry with a null name. Each new parameter must have tag 0 and
  // every component equal to the class default. Vector3Int stores ints, so they are converted to
  // float before comparing.
  for (int i = 0; cube->params[i].name; ++i) {
    Value expected = doc.operatorNode({0, 2})->params[size_t(i)];
    EXPECT_EQ(expected.tag, 0);
    for (int k = 0; k < kindComponents(cube->params[i].kind); ++k) {
      const float got = cube->params[i].kind == ParamKind::Vector3Int ? float(expected.ints[k]) : expected.floats[k];
      EXPECT_EQ(got, cube->params[i].def[k]);
    }
  }
}

// Two saves in a row must write identical bytes, and the editor's own save must not count as a
// change on disk. The editor section survives the save unchanged.
TEST(EditorCommands, SavingWritesTheSameBytesTwiceAndKeepsTheEditorSection) {
  ScratchDir dir;
  const std::string path = dir.write("show.json", kShow);
  EditorDocument doc;
  std::string error;
  ASSERT_TRUE(doc.open(path, error)) << error;
  // kShow has a // comment, which the open records.
  EXPECT_TRUE(doc.hadComments());
  ASSERT_TRUE(doc.save(error)) << error;
  const std::string first = testing::readText(path);
  ASSERT_TRUE(doc.save(error)) << error;
  EXPECT_EQ(testing::readText(path), first);
  EXPECT_FALSE(doc.changedOnDisk());
  EXPECT_NE(first.find("\"editor\": {\"bpm\": 124, \"offset\": 0}"), std::string::npos) << first;

  // Opened again, the saved file has no comments and saves to itself.
  EditorDocument again;
  // A reopened save has no comments and its text equals the file, so saving is stable after the
  // first round.
  ASSERT_TRUE(again.open(path, error)) << error;
  EXPECT_FALSE(again.hadComments());
  EXPECT_EQ(again.text(), first);
  EXPECT_EQ(again.tempo().bpm, 124);

  // Someone else writes the file: the editor sees it.
  dir.write("show.json", first + " ");
  // Appending a single space is enough for changedOnDisk to notice.
  EXPECT_TRUE(again.changedOnDisk());
}

// For each demo source, the text the editor would save is compiled with the original path so
// relative assets resolve. It must encode to the same bytes as the file compiled directly.
TEST(EditorCommands, SavedSourcesBuildTheSameDataBinAsTheFilesOpened) {
  const std::string sources[] = {
      std::string(PELMAR_SOURCE_DIR) + "/demo/show.json",
      std::string(PELMAR_SOURCE_DIR) + "/demo/examples/basics.json",
      std::string(PELMAR_SOURCE_DIR) + "/demo/examples/animation.json",
      std::string(PELMAR_SOURCE_DIR) + "/demo/examples/assets.json",
      std::string(PELMAR_SOURCE_DIR) + "/demo/examples/unusual.json",
  };
  for (const std::string& path : sources) {
    SCOPED_TRACE(path);
    CompileResult original = compileFile(path);
    ASSERT_TRUE(original.show);
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.open(path, error)) << error;
    // What a save writes, compiled where the file is (its assets beside it).
    CompileResult saved = compileSource(doc.text(), path);
    // On failure the message shows the first error's text, if there is one.
    ASSERT_TRUE(saved.show) << (saved.errors.empty() ? "" : saved.errors[0].text());
    EXPECT_EQ(encodeShow(*saved.show), encodeShow(*original.show));
  }
}

// saveAs into a new subfolder copies each asset to the same relative path beside the copy. The
// document then belongs to the copy and is not dirty. Compiling the copy must encode like the
// original.
TEST(EditorCommands, SavingElsewhereTakesTheAssetsAlongAndBuildsTheSameDataBin) {
  for (const char* name : {"demo/show.json", "demo/examples/assets.json"}) {
    SCOPED_TRACE(name);
    const std::string original = std::string(PELMAR_SOURCE_DIR) + "/" + name;
    ScratchDir dir;
    EditorDocument doc;
    std::string error;
    ASSERT_TRUE(doc.open(original, error)) << error;
    ASSERT_FALSE(doc.assetPaths().empty());
    const std::string copy = dir.file("elsewhere/copy.json");
    ASSERT_TRUE(doc.saveAs(copy, error)) << error;
    EXPECT_EQ(doc.path(), copy);
    EXPECT_FALSE(doc.dirty());
    for (const std::string& rel : doc.assetPaths())
      EXPECT_TRUE(std::filesystem::exists(dir.file("elsewhere/" + rel))) << rel;
    CompileResult built = compileFile(copy), wanted = compileFile(original);
    ASSERT_TRUE(built.show) << (built.errors.empty() ? "" : built.errors[0].text());
    ASSERT_TRUE(wanted.show);
    EXPECT_EQ(encodeShow(*built.show), encodeShow(*wanted.show));
    // Edits after the move compile against the new folder's assets.
    ASSERT_TRUE(doc.addOperator({}, 0, "Cube").ok);
  }
}

// A different badge.png already at the destination must refuse the whole saveAs, and the error
// names the file. Nothing is written: there is no copy.json and no other asset such as
// quad.mesh.json. The foreign file keeps its bytes, and the document stays on the original path.
TEST(EditorCommands, SavingElsewhereOverwritesNoOtherAsset) {
  const std::string original = std::string(PELMAR_SOURCE_DIR) + "/demo/examples/assets.json";
  ScratchDir dir;
  EditorDocument doc;
  std::string error;
  ASSERT_TRUE(doc.open(original, error)) << error;
  // The same bytes already there are fine; other bytes are the author's own file.
  const std::string same = testing::readText(std::string(PELMAR_SOURCE_DIR) + "/demo/examples/assets/prism.obj");
  // Identical bytes at an asset's place are not a conflict.
  dir.write("assets/prism.obj", same);
  dir.write("assets/badge.png", "not this show's badge");
  EXPECT_FALSE(doc.saveAs(dir.file("copy.json"), error));
  EXPECT_NE(error.find("badge.png"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.file("copy.json")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("assets/quad.mesh.json")));
  EXPECT_EQ(testing::readText(dir.file("assets/badge.png")), "not this show's badge");
  EXPECT_EQ(doc.path(), original);
}

// Clips are checked as the player sees them. The stream is compressed, loaded by GraphLoader into
// the shared DemoContext, and read from its timeline.
TEST(EditorCommands, AClipMovedByTheCommandsIsWhereTheBuiltDataBinPutsIt) {
  EditorDocument doc = openShow();
  ASSERT_TRUE(doc.moveClip(1, 0, 20.25f).ok);
  ASSERT_TRUE(doc.resizeClip(0, 0, 1.5f, 7.75f).ok);
  const std::vector<uint8_t> file = compressStream(doc.stream());
  // DemoContext is a single shared instance, so it is reset before loading and again at the end,
  // leaving no timeline behind for other tests.
  DemoContext::reset();
  GraphLoader loader;
  ASSERT_TRUE(loader.openCompressed(file.data(), file.size())) << loader.error();
  ASSERT_TRUE(loader.loadMain(false)) << loader.error();
  auto& timeline = DemoContext::instance().timeline();
  ASSERT_EQ(timeline.size(), 2u);
  ASSERT_EQ(timeline[1].size(), 1u);
  // Track 1's clip was 12..14. Moved to 20.25, it keeps its length of 2.
  EXPECT_EQ(timeline[1][0]->start, 20.25f);
  EXPECT_EQ(timeline[1][0]->end, 22.25f);
  // The resize sets both ends directly.
  EXPECT_EQ(timeline[0][0]->start, 1.5f);
  EXPECT_EQ(timeline[0][0]->end, 7.75f);
  // The loaded graph is taken and released before the context is reset.
  auto graph = loader.takeGraph();
  graph.reset();
  DemoContext::reset();
}

// findById returns the path of the operator with that id, and a result that tests false for an
// unknown id. findByNumber maps a node's number back to its path.
TEST(EditorCommands, OperatorsAreFoundByIdAndByNumber) {
  EditorDocument doc = openShow();
  EXPECT_EQ(doc.findById("sun"), kSun);
  EXPECT_EQ(doc.findByNumber(doc.operatorNode(kSpeed)->number), kSpeed);
  EXPECT_FALSE(doc.findById("moon"));
}

}  // namespace
}  // namespace pelmar::show
