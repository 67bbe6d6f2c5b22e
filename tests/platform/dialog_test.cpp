// The setup dialog's state without a window: the rows of the four lists, the
// defaults, the resolution list in full-screen and windowed mode, the
// selection kept or reset when switching, keyboard use, presets from the
// command line, the values handed on at "start" and their way into the graph
// through the show's settings binding.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "graph/catalogue.h"
#include "graph/demo_context.h"
#include "graph/loader.h"
#include "graph/params.h"
#include "platform/dialog_state.h"
#include "support/show_bytes.h"

namespace pelmar {
namespace {

// Copies the float's four bytes into an integer, so a test can compare the exact bit pattern the
// dialog produced instead of a value that is only nearly equal; memcpy is used because reading a
// float through an integer pointer breaks the aliasing rules.
uint32_t bitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Builds the expected row labels in the dialog's "WxH" form: {1024, 768} becomes "1024x768".
std::vector<std::string> sizeRows(std::initializer_list<ScreenSize> sizes) {
  std::vector<std::string> rows;
  for (auto [w, h] : sizes) rows.push_back(std::to_string(w) + "x" + std::to_string(h));
  return rows;
}

// The fixed list shown in windowed mode whatever the display offers; the cases below also expect
// it in full screen when the display has no 32-bit mode or no modes at all.
const std::vector<std::string> kWindowedRows = {"640x480", "800x600", "1024x768", "1280x1024", "1600x1200"};

// A display in its own order (not sorted), with one size at two refresh rates
// and modes of other depths that the list must leave out. Listed smallest
// first: 1024x768, 1280x1024, 1600x900, 1920x1080.
const std::vector<ScreenMode> kDisplay = {
    {1920, 1080, 32}, {1024, 768, 32}, {1280, 1024, 32}, {1024, 768, 32},
    {800, 600, 16},   {640, 480, 24},  {1600, 900, 32},
};

// A default DisplaySettings with a full-screen display selects "Medium" (row 2), "2x" (row 1), the
// first aspect row and the first resolution row; Enter then hands those rows on as values.
TEST(SetupDialogStateTest, OpensWithTheDefaultRowsAndHandsOnTheDefaultsAtStart) {
  SetupDialogState s(kDisplay, DisplaySettings{});
  EXPECT_EQ(s.rows(DialogList::Quality), (std::vector<std::string>{"Poor", "Low", "Medium", "High", "Ultra"}));
  EXPECT_EQ(s.rows(DialogList::Sampling), (std::vector<std::string>{"No", "2x", "4x"}));
  EXPECT_EQ(s.rows(DialogList::AspectRatio), (std::vector<std::string>{"4:3", "5:4", "16:9", "16:10"}));
  // Of the seven modes in kDisplay, the 16-bit and 24-bit ones are dropped and the two 1024x768
  // entries become one row, leaving four rows sorted ascending.
  EXPECT_EQ(s.rows(DialogList::Resolution), sizeRows({{1024, 768}, {1280, 1024}, {1600, 900}, {1920, 1080}}));
  EXPECT_EQ(s.selected(DialogList::Quality), 2);
  EXPECT_EQ(s.selected(DialogList::Sampling), 1);
  EXPECT_EQ(s.selected(DialogList::AspectRatio), 0);
  EXPECT_EQ(s.selected(DialogList::Resolution), 0);
  EXPECT_TRUE(s.fullScreen());
  EXPECT_TRUE(s.msLinear());
  EXPECT_EQ(s.outcome(), DialogOutcome::Running);

  s.key(DialogKey::Enter);
  EXPECT_EQ(s.outcome(), DialogOutcome::Start);
  const DisplaySettings d = s.settings();
  // Sampling row 1 ("2x") is handed on as 2 samples, not as the row index.
  EXPECT_EQ(d.samples, 2);
  EXPECT_EQ(d.quality, 2);
  // The bit pattern pins the exact float the first aspect row yields.
  EXPECT_EQ(bitsOf(d.aspectRatio), 0x3FAAAAABu);
  EXPECT_EQ(d.width, 1024);
  EXPECT_EQ(d.height, 768);
  EXPECT_EQ(d.fullScreen, 1);
  EXPECT_EQ(d.msLinear, 1);
}

// Each case: a display, a preset, steps, then the resolution rows and the
// size that "start" hands on.
struct ResolutionCase {
  const char* name;
  std::vector<ScreenMode> display;
  bool fullScreen;
  // Only the size is taken from this pair; the rest of the preset keeps the DisplaySettings
  // defaults.
  ScreenSize preset;
  // Runs on the freshly built dialog before any check, so it can switch modes or click rows.
  std::function<void(SetupDialogState&)> steps;
  std::vector<std::string> rows;
  // The width and height read back from settings(), not the selected row index.
  ScreenSize chosen;
};

TEST(SetupDialogStateTest, ResolutionListFollowsTheModeAndKeepsTheSelectionValid) {
  // No steps, so the checks see the state right after construction.
  auto none = [](SetupDialogState&) {};
  // Switching lists keeps the selected size if the new list has it and otherwise selects row 0;
  // for example, 1920x1080 is not among the five windowed rows, so going windowed selects 640x480.
  const std::vector<ResolutionCase> cases = {
      {"windowed lists the five fixed sizes", kDisplay, false, {1024, 768}, none, kWindowedRows, {1024, 768}},
      {"full screen -> windowed keeps a size the windowed list has",
       kDisplay,
       true,
       {1280, 1024},
       [](SetupDialogState& s) { s.setFullScreen(false); },
       kWindowedRows,
       {1280, 1024}},
      {"full screen -> windowed selects the first row for a size it lacks",
       kDisplay,
       true,
       {1920, 1080},
       [](SetupDialogState& s) { s.setFullScreen(false); },
       kWindowedRows,
       {640, 480}},
      {"windowed -> full screen keeps a size the display offers",
       kDisplay,
       false,
       {1280, 1024},
       [](SetupDialogState& s) { s.setFullScreen(true); },
       sizeRows({{1024, 768}, {1280, 1024}, {1600, 900}, {1920, 1080}}),
       {1280, 1024}},
      {"windowed -> full screen selects the first row, the smallest mode, for a size it lacks",
       kDisplay,
       false,
       {640, 480},
       [](SetupDialogState& s) { s.setFullScreen(true); },
       sizeRows({{1024, 768}, {1280, 1024}, {1600, 900}, {1920, 1080}}),
       {1024, 768}},
      {"a row chosen by click survives a round trip when both lists have it",
       kDisplay,
       true,
       {1024, 768},
       [](SetupDialogState& s) {
         s.select(DialogList::Resolution, 1);  // 1280x1024
         s.setFullScreen(false);
         s.setFullScreen(true);
       },
       sizeRows({{1024, 768}, {1280, 1024}, {1600, 900}, {1920, 1080}}),
       {1280, 1024}},
      {"1024x768 not offered: the first row, the smallest mode",
       {{3840, 2160, 32}, {1280, 720, 32}, {800, 600, 32}},
       true,
       {1024, 768},
       none,
       sizeRows({{800, 600}, {1280, 720}, {3840, 2160}}),
       {800, 600}},
      {"no 32-bit mode: the windowed list",
       {{1024, 768, 16}, {800, 600, 24}},
       true,
       {1024, 768},
       none,
       kWindowedRows,
       {1024, 768}},
      {"no modes at all: the windowed list", {}, true, {800, 600}, none, kWindowedRows, {800, 600}},
      {"switching the same way twice changes nothing",
       kDisplay,
       true,
       {1600, 900},
       [](SetupDialogState& s) { s.setFullScreen(true); },
       sizeRows({{1024, 768}, {1280, 1024}, {1600, 900}, {1920, 1080}}),
       {1600, 900}},
  };
  for (const ResolutionCase& c : cases) {
    // Every case runs in one test, so this labels each failure with its case name.
    SCOPED_TRACE(c.name);
    DisplaySettings preset;
    preset.fullScreen = c.fullScreen;
    preset.width = c.preset.first;
    preset.height = c.preset.second;
    // The constructor alone must already pick the list from fullScreen and the display, and the
    // row from the preset size.
    SetupDialogState s(c.display, preset);
    c.steps(s);
    EXPECT_EQ(s.rows(DialogList::Resolution), c.rows);
    const int row = s.selected(DialogList::Resolution);
    // These bounds are checked before settings() so a stale row index is reported directly; an
    // ASSERT failure returns from the whole test, so the cases after it are skipped.
    ASSERT_GE(row, 0);
    ASSERT_LT(row, int(s.rows(DialogList::Resolution).size()));
    const DisplaySettings d = s.settings();
    EXPECT_EQ(ScreenSize(d.width, d.height), c.chosen);
  }
}

// Each case: keys pressed on a fresh dialog (windowed list, defaults), then
// the focused control, the selected rows, the check boxes and the outcome.
struct KeyCase {
  const char* name;
  std::vector<DialogKey> keys;
  DialogControl focus;
  // Expected selected row indices in the four lists after the keys.
  int resolution, aspect, quality, sampling;
  bool fullScreen, msLinear;
  DialogOutcome outcome;
};

TEST(SetupDialogStateTest, KeysMoveInTheFocusedListMoveTheFocusToggleBoxesAndEndTheDialog) {
  using K = DialogKey;
  using C = DialogControl;
  using O = DialogOutcome;
  // Focus order, as these cases show, is Resolution, AspectRatio, Quality, Sampling, FullScreen,
  // MSLinear; Tab and ShiftTab wrap at both ends, while Left and Right stop there. Six Tabs
  // therefore come back to Resolution, and six Rights end on MSLinear. On a list, Up, Down, Home
  // and End move the row and Space does nothing; on a box, Space toggles it and Up or Down do
  // nothing. The start row is 2 (1024x768 in the windowed list).
  const std::vector<KeyCase> cases = {
      {"down moves in the resolution list", {K::Down}, C::Resolution, 3, 0, 2, 1, false, true, O::Running},
      {"up stops at the first row", {K::Up, K::Up, K::Up, K::Up}, C::Resolution, 0, 0, 2, 1, false, true, O::Running},
      {"down stops at the last row",
       {K::Down, K::Down, K::Down, K::Down},
       C::Resolution,
       4,
       0,
       2,
       1,
       false,
       true,
       O::Running},
      {"home and end", {K::End, K::Right, K::Home}, C::AspectRatio, 4, 0, 2, 1, false, true, O::Running},
      {"right then down moves in the aspect list",
       {K::Right, K::Down, K::Down},
       C::AspectRatio,
       2,
       2,
       2,
       1,
       false,
       true,
       O::Running},
      {"tab reaches quality", {K::Tab, K::Tab, K::Up}, C::Quality, 2, 0, 1, 1, false, true, O::Running},
      {"shift+tab wraps to the last box",
       {K::ShiftTab, K::Down, K::Space},
       C::MSLinear,
       2,
       0,
       2,
       1,
       false,
       false,
       O::Running},
      {"tab wraps back to resolution",
       {K::Tab, K::Tab, K::Tab, K::Tab, K::Tab, K::Tab, K::Up},
       C::Resolution,
       1,
       0,
       2,
       1,
       false,
       true,
       O::Running},
      {"space on the FullScreen box toggles it and keeps 1024x768 (the display has no modes: same list)",
       {K::Tab, K::Tab, K::Tab, K::Tab, K::Space, K::Up},
       C::FullScreen,
       2,
       0,
       2,
       1,
       true,
       true,
       O::Running},
      {"space on a list changes nothing", {K::Space}, C::Resolution, 2, 0, 2, 1, false, true, O::Running},
      {"left stops at the first list", {K::Left, K::Left, K::Down}, C::Resolution, 3, 0, 2, 1, false, true, O::Running},
      {"right stops at the last box",
       {K::Right, K::Right, K::Right, K::Right, K::Right, K::Right, K::Space},
       C::MSLinear,
       2,
       0,
       2,
       1,
       false,
       false,
       O::Running},
      {"enter starts", {K::Down, K::Enter}, C::Resolution, 3, 0, 2, 1, false, true, O::Start},
      {"escape exits", {K::Down, K::Escape}, C::Resolution, 3, 0, 2, 1, false, true, O::Exit},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    DisplaySettings preset;
    // Windowed, so the resolution list is kWindowedRows; with no display modes a full-screen start
    // would show the same list.
    preset.fullScreen = 0;
    // No display modes; the default preset size selects 1024x768, row 2 of the windowed list.
    SetupDialogState s({}, preset);
    for (DialogKey k : c.keys) s.key(k);
    EXPECT_EQ(s.focus(), c.focus);
    EXPECT_EQ(s.selected(DialogList::Resolution), c.resolution);
    EXPECT_EQ(s.selected(DialogList::AspectRatio), c.aspect);
    EXPECT_EQ(s.selected(DialogList::Quality), c.quality);
    EXPECT_EQ(s.selected(DialogList::Sampling), c.sampling);
    EXPECT_EQ(s.fullScreen(), c.fullScreen);
    EXPECT_EQ(s.msLinear(), c.msLinear);
    EXPECT_EQ(s.outcome(), c.outcome);
  }
}

TEST(SetupDialogStateTest, ClicksSelectAndFocusAListAndRowsOutsideAreIgnored) {
  SetupDialogState s(kDisplay, DisplaySettings{});
  // A click both selects the row and moves the focus to that list.
  s.select(DialogList::Quality, 4);
  EXPECT_EQ(s.focus(), DialogControl::Quality);
  // Keys now act on the clicked list: Quality moves from 4 to 3.
  s.key(DialogKey::Up);
  EXPECT_EQ(s.selected(DialogList::Quality), 3);
  // Sampling has three rows, so 3 and -1 are both outside it; neither changes the row nor takes
  // the focus from Quality.
  s.select(DialogList::Sampling, 3);  // one past the last row
  s.select(DialogList::Sampling, -1);
  EXPECT_EQ(s.selected(DialogList::Sampling), 1);
  EXPECT_EQ(s.focus(), DialogControl::Quality);
  s.closeWindow();  // closing the window starts the show
  EXPECT_EQ(s.outcome(), DialogOutcome::Start);
}

TEST(SetupDialogStateTest, CommandLineChoicesArePreselectedAndHandedOnUnchanged) {
  DisplaySettings preset;
  preset.samples = 0;
  preset.quality = 4;
  preset.aspectRatio = 16.0f / 10.0f;
  preset.fullScreen = 0;
  preset.msLinear = 0;
  preset.width = 800;
  preset.height = 600;
  preset.vertexTextures = 1;
  SetupDialogState s(kDisplay, preset);
  // A preset of 0 samples selects "No", row 0.
  EXPECT_EQ(s.selected(DialogList::Sampling), 0);
  EXPECT_EQ(s.selected(DialogList::Quality), 4);
  // The preset 16:10 ratio selects the last aspect row, 3.
  EXPECT_EQ(s.selected(DialogList::AspectRatio), 3);
  // Windowed, so 800x600 is found as row 1 of the fixed list.
  EXPECT_EQ(s.selected(DialogList::Resolution), 1);
  EXPECT_FALSE(s.fullScreen());
  EXPECT_FALSE(s.msLinear());
  const DisplaySettings d = s.settings();
  EXPECT_EQ(d.samples, 0);
  EXPECT_EQ(d.quality, 4);
  EXPECT_EQ(bitsOf(d.aspectRatio), 0x3FCCCCCDu);
  EXPECT_EQ(d.fullScreen, 0);
  EXPECT_EQ(d.msLinear, 0);
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 600);
  // vertexTextures has no row of its own and passes through to settings() as given in the preset.
  EXPECT_EQ(d.vertexTextures, 1);

  // The check boxes and each list's value reach the record.
  s.setFullScreen(true);
  s.setMsLinear(true);
  s.select(DialogList::AspectRatio, 2);
  s.select(DialogList::Sampling, 2);
  s.select(DialogList::Quality, 0);
  const DisplaySettings e = s.settings();
  EXPECT_EQ(e.fullScreen, 1);
  EXPECT_EQ(e.msLinear, 1);
  EXPECT_EQ(bitsOf(e.aspectRatio), 0x3FE38E39u);
  // Sampling row 2 ("4x") is handed on as 4 samples.
  EXPECT_EQ(e.samples, 4);
  // The quality value equals its row index: row 0 gives 0.
  EXPECT_EQ(e.quality, 0);
  EXPECT_EQ(ScreenSize(e.width, e.height), ScreenSize(1024, 768));  // 800x600 is not a 32-bit mode here

  // Values no row offers fall back to the list's default row.
  DisplaySettings odd;
  // 3 samples, quality 9 and a 2.0 ratio match no row, so each list keeps its default row: 1, 2
  // and 0.
  odd.samples = 3;
  odd.quality = 9;
  odd.aspectRatio = 2.0f;
  SetupDialogState t(kDisplay, odd);
  EXPECT_EQ(t.selected(DialogList::Sampling), 1);
  EXPECT_EQ(t.selected(DialogList::Quality), 2);
  EXPECT_EQ(t.selected(DialogList::AspectRatio), 0);
}

// The show binds five float operators to the settings; after loading (and
// precalculating) they hold the values chosen in the dialog, not the
// constants the file gave them.
TEST(SetupDialogStateTest, ChoicesReachTheGraphThroughTheSettingsBinding) {
  // No display modes, so the resolution list is the windowed one; only the four choices below
  // matter here.
  SetupDialogState s({}, DisplaySettings{});
  s.select(DialogList::Sampling, 2);     // 4x
  s.select(DialogList::AspectRatio, 2);  // 16:9
  s.select(DialogList::Quality, 4);      // Ultra
  s.setMsLinear(false);
  DisplaySettings chosen = s.settings();
  chosen.vertexTextures = 1;  // set by the player from the card

  // Builds a show file in memory from 32-bit fields, written in the order the loader reads them.
  testing::ShowBytes show;
  show.i32(0).i32(1).i32(TypeIds::Add).i32(5);  // operator 1: Add over operators 2..6
  // The constant -7 differs from every value the binding delivers, so a pass proves each operator
  // was overwritten rather than left with the file's value.
  for (int i = 0; i < 5; ++i) show.i32(TypeIds::FloatOperator).constFloat(-7.0f).i32(0);
  show.i32(0).i32(0);                              // no links, no timeline
  show.i32(5).i32(2).i32(3).i32(4).i32(5).i32(6);  // samples, aspect, MSLinear, quality, vertex textures
  // DemoContext is reset before loading and again at the end, so state shared between tests
  // neither leaks into this load nor outlives it.
  DemoContext::reset();
  // The loader is given a pointer to chosen, which must stay alive until loading and the updates
  // below are done.
  GraphLoader loader(&chosen);
  // The && skips loadMain when openData fails; error() explains either failure.
  ASSERT_TRUE(loader.openData(show.bytes) && loader.loadMain()) << loader.error();
  // In binding order: samples 4, the 16:9 ratio, MSLinear switched off as 0.0, the Ultra row as
  // quality 4, and vertex textures 1.
  const float expected[5] = {4.0f, 16.0f / 9.0f, 0.0f, 4.0f, 1.0f};
  for (int i = 0; i < 5; ++i) {
    // The table is indexed by operator number: operator 1 is the Add, so binding entry i sits at i
    // + 2.
    auto* f = dynamic_cast<FloatOperator*>(loader.graph().table[size_t(i + 2)]);
    ASSERT_NE(f, nullptr);
    // The bound value is read only after update(), which is the precalculation step the comment
    // above the test refers to.
    f->update();
    // Exact equality holds because the bound float is expected unchanged, with no arithmetic in
    // between.
    EXPECT_EQ(f->getValue(), expected[i]) << "binding entry " << i;
  }
  DemoContext::reset();
}

}  // namespace
}  // namespace pelmar
