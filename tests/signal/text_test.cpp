// Text operators: the documented examples, the format check and the loader
// record of the text classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graph/factory.h"
#include "graph/float_ops.h"
#include "graph/reader.h"
#include "signal/text.h"
#include "support/param_setters.h"
#include "support/row_names.h"

namespace pelmar {
namespace {

// Input texts owned by a test.
struct Texts {
  // Each text is held through a unique_ptr, so the raw pointer handed to addInput stays valid when
  // the vector grows and moves its elements.
  std::vector<std::unique_ptr<StringOperator>> ops;
  StringOperator* add(const char* s) {
    ops.push_back(std::make_unique<StringOperator>());
    ops.back()->setText(SimpleString(s));
    return ops.back().get();
  }
};

using testing::rowName;
using testing::rowNames;
using testing::setFloat;
using testing::setInt;
using testing::setString;

TEST(TextOperators, FactoryCreatesEveryTextClass) {
  for (TypeId id : {TypeIds::TextSubLine, TypeIds::StringOperator, TypeIds::TextSub, TypeIds::TextAdd,
                    TypeIds::TextFromFloat, TypeIds::TextBlend, TypeIds::TextLineScroller}) {
    auto op = create(id);
    ASSERT_NE(op, nullptr) << id;
    EXPECT_EQ(op->typeId(), id);
    // Every text class, StringOperator itself included, must be usable wherever a StringOperator
    // is read.
    EXPECT_NE(dynamic_cast<StringOperator*>(op.get()), nullptr);
  }
}

TEST(TextOperators, RecordIsTheParametersOnly) {
  // TextSub: start (tag 0, 2) and length (tag 0, 3); no string record first.
  const uint8_t bytes[] = {0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0xEE};
  Reader reader(bytes, sizeof bytes);
  TextSub sub;
  sub.load(reader);
  ASSERT_FALSE(reader.failed());
  // Loading must read exactly the two parameter records, ten bytes, and leave the trailing 0xEE
  // unread. The loaded start and length then cut "abcdefg" to "cde".
  EXPECT_EQ(reader.cursor(), 10u);
  Texts t;
  sub.addInput(t.add("abcdefg"));
  EXPECT_STREQ(sub.getText(), "cde");
}

TEST(TextAdd, ConcatenatesTwoOrMoreInputsOnly) {
  Texts t;
  TextAdd one, two;
  one.addInput(t.add("ab"));
  // With fewer than two text inputs the result is empty rather than the single text. TextBlend
  // differs here: it shows its single input.
  EXPECT_STREQ(one.getText(), "");
  two.addInput(t.add("ab"));
  two.addInput(t.add("cd"));
  EXPECT_STREQ(two.getText(), "abcd");
}

struct BlendCase {
  const char *a, *b;
  float position, speed;
  const char* expected;
};
// Each character moves by speed times 0.5 codes toward its partner and stops there. Speed 2 moves
// A one code to B. Speed 4 would move two codes but stops at C. Where one text is shorter, the
// rows fit its missing characters counting as a space, code 32: 32 + 50 = 82 gives R, and c (99) -
// 50 = 49 gives 1. Speed 1000 reaches the other text outright.
const BlendCase kBlendCases[] = {
    {"AAA", "CCC", 0.5f, 4, "CCC"},    {"AAA", "CCC", 0.5f, 2, "BBB"},     {"CCC", "AAA", 0.5f, 2, "BBB"},
    {"ab", "abcd", 0.5f, 100, "abRR"}, {"ab", "abcd", 0.5f, 1000, "abcd"}, {"abcd", "ab", 0.5f, 100, "ab12"},
    {"AAA", "CCC", 1.0f, 4, "CCC"},   // the last text
    {"AAA", "CCC", -1.5f, 4, "AAA"},  // before the first
};

class TextBlendRows : public ::testing::TestWithParam<BlendCase> {};

TEST_P(TextBlendRows, RollsEachCharacterTowardTheNextTextBySpeedTimesFraction) {
  const BlendCase& c = GetParam();
  Texts t;
  TextBlend b;
  b.addInput(t.add(c.a));
  b.addInput(t.add(c.b));
  setFloat(b, "position", c.position);
  setFloat(b, "speed", c.speed);
  EXPECT_STREQ(b.getText(), c.expected) << c.a << " -> " << c.b << " at " << c.position;
}

INSTANTIATE_TEST_SUITE_P(TextBlend, TextBlendRows, ::testing::ValuesIn(kBlendCases), rowNames([](const BlendCase& c) {
                           return rowName(c.a, "to", c.b, "at", c.position, "speed", c.speed);
                         }));

TEST(TextBlend, NoInputGivesEmptyTextAndOneInputThatText) {
  Texts t;
  TextBlend none, single;
  EXPECT_STREQ(none.getText(), "");
  single.addInput(t.add("xyz"));
  // With one input there is no pair to blend, so that text is shown as it is.
  EXPECT_STREQ(single.getText(), "xyz");
}

struct FormatCase {
  const char* format;
  const char* expected;  // "-" when the text stays as it was
};
// Only a format with exactly one float conversion is accepted. The rejected rows cover a non-float
// conversion, two conversions, %n, a width taken from the arguments, a width or precision of 1000,
// a long-double length, and a missing or unfinished conversion.
const FormatCase kFormatCases[] = {
    {"%.2f", "3.14"},
    {"value: %08.3f%%", "value: 0003.142%"},
    {"%+.1e", "+3.1e+00"},
    {"%-6.1f|", "3.1   |"},
    {"%g", "3.14159"},
    {"%d", "-"},
    {"%s", "-"},
    {"%f %f", "-"},
    {"%n", "-"},
    {"%*f", "-"},
    {"%1000f", "-"},
    {"%.1000f", "-"},
    {"%Lf", "-"},
    {"plain", "-"},
    {"%", "-"},
};

// A format's punctuation spelt out, so that %1000f and %.1000f differ.
std::string formatName(const char* format) {
  // Each listed punctuation mark becomes a spelt word and every other character is kept, before
  // the result goes to rowName; "%.2f" becomes " pc  dot 2f".
  std::string spelt;
  for (const char* p = format; *p; ++p) {
    switch (*p) {
      case '%': spelt += " pc "; break;
      case '.': spelt += " dot "; break;
      case '*': spelt += " star "; break;
      case '+': spelt += " plus "; break;
      case '-': spelt += " minus "; break;
      case '|': spelt += " bar "; break;
      default: spelt += *p;
    }
  }
  return rowName(spelt);
}

class TextFromFloatFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TextFromFloatFormats, FormatsWithOneCheckedFloatConversion) {
  const FormatCase& c = GetParam();
  FloatOperator value(3.14159f);
  TextFromFloat f;
  f.addInput(&value);
  // The preset "-" is what a rejected format must leave in place, which is what the "-" rows
  // expect.
  f.setText(SimpleString("-"));
  setString(f, "format", c.format);
  EXPECT_STREQ(f.getText(), c.expected) << c.format;
  // isSingleFloatFormat must accept exactly the formats that produce text, so the check and the
  // operator agree on every row.
  EXPECT_EQ(isSingleFloatFormat(c.format), std::string(c.expected) != "-") << c.format;
}

INSTANTIATE_TEST_SUITE_P(TextFromFloat, TextFromFloatFormats, ::testing::ValuesIn(kFormatCases),
                         rowNames([](const FormatCase& c) { return formatName(c.format); }));

TEST(TextFromFloat, LongResultsAreCutAndNoInputGivesEmptyText) {
  FloatOperator value(1e30f);
  TextFromFloat f;
  f.addInput(&value);
  setString(f, "format", "%999.999f");
  // 1e30 printed with width and precision 999 is still accepted, unlike 1000, but it runs past the
  // limit. The result is cut to exactly kMaxFormattedLength characters rather than refused.
  EXPECT_EQ(std::string(f.getText()).size(), kMaxFormattedLength);
  TextFromFloat none;
  EXPECT_STREQ(none.getText(), "");
}

struct SubCase {
  int32_t start, length;
  const char* expected;
};
// Rows clamp against the seven-character text. Start -5 with length 7 spans -5 to 1 and keeps the
// part from 0, "ab". Start 9 lies past the end and gives the last character, "g". Length INT32_MAX
// from start 5 gives "fg" although 5 + INT32_MAX overflows an int32. A negative length gives "".
const SubCase kSubCases[] = {{2, 3, "cde"},         {0, 100, "abcdefg"}, {-5, 7, "ab"},
                             {5, 2147483647, "fg"}, {9, 2, "g"},         {3, -1, ""}};

class TextSubRows : public ::testing::TestWithParam<SubCase> {};

TEST_P(TextSubRows, TakesLengthCharactersFromStartWithClamping) {
  const SubCase& c = GetParam();
  Texts t;
  TextSub s;
  s.addInput(t.add("abcdefg"));
  setInt(s, "start", c.start);
  setInt(s, "length", c.length);
  EXPECT_STREQ(s.getText(), c.expected) << c.start << " " << c.length;
}

INSTANTIATE_TEST_SUITE_P(TextSub, TextSubRows, ::testing::ValuesIn(kSubCases),
                         rowNames([](const SubCase& c) { return rowName("start", c.start, "length", c.length); }));

TEST(TextSub, NoInputGivesEmptyText) {
  TextSub none;
  EXPECT_STREQ(none.getText(), "");
}

struct SubLineCase {
  const char *text, *separator;
  int32_t index;
  const char* expected;
};
// The separator is a regular expression. Index 4 over the three tokens of "a,b,c" wraps to 4 mod 3
// = 1, "b", while a negative index gives "" instead of wrapping. An invalid pattern yields the
// text "failed to split". Text with no separator is one token, so index 3 mod 1 = 0 returns it
// whole.
const SubLineCase kSubLineCases[] = {
    {"a,b,c", ",", 1, "b"},
    {"a,b,c", ",", 4, "b"},
    {"a,b,c", ",", -1, ""},
    {"one  two three", "\\s+", 2, "three"},
    {"x1y22z", "[0-9]+", 1, "y"},
    {"a,b,c", "[", 0, "failed to split"},
    {"no separators", ";", 3, "no separators"},
};

class TextSubLineRows : public ::testing::TestWithParam<SubLineCase> {};

TEST_P(TextSubLineRows, PicksTokenIndexModuloTheTokensFound) {
  const SubLineCase& c = GetParam();
  Texts t;
  TextSubLine s;
  s.addInput(t.add(c.text));
  setString(s, "separator", c.separator);
  setInt(s, "index", c.index);
  EXPECT_STREQ(s.getText(), c.expected) << c.text << " / " << c.separator << " / " << c.index;
}

// Rows by text and index; the bad pattern "[" is the only row of its text
// and index, so the separators need no spelling out.
INSTANTIATE_TEST_SUITE_P(TextSubLine, TextSubLineRows, ::testing::ValuesIn(kSubLineCases),
                         rowNames([](const SubLineCase& c) {
                           return rowName(c.text, "index", c.index) +
                                  (std::string(c.separator) == "[" ? "_bad_pattern" : "");
                         }));

TEST(TextLineScroller, KeepsTheLastMaxLinesAndIgnoresRepeats) {
  Texts t;
  StringOperator* in = t.add("");
  TextLineScroller s;
  s.addInput(in);
  setInt(s, "maxLines", 3);
  std::string shown;
  for (const char* line : {"1\n", "2\n", "3\n", "4\n", "4\n"}) {
    in->setText(SimpleString(line));
    // The text is read after every change of the input. The repeated "4\n" adds nothing, and "1\n"
    // scrolls out past maxLines 3.
    shown = s.getText();
  }
  EXPECT_EQ(shown, "2\n3\n4\n");
}

TEST(TextLineScroller, PositiveTriggerAfterZeroResetsToBlankLines) {
  Texts t;
  StringOperator* in = t.add("hello");
  TextLineScroller s;
  s.addInput(in);
  setInt(s, "blankLines", 2);
  setInt(s, "maxLines", 3);
  struct Step {
    int32_t trigger;
    const char* input;
    const char* shown;
  };
  const Step steps[] = {
      {1, "hello", "\n\n"},                          // last trigger 0, trigger raised: reset
      {0, "hello", "\n\nhello"},                     // appended after the blank lines
      {2, "hello", "\n\n"},                          // raised again from 0: reset again
      {-1, "hello", "\n\n"},                         // the same input as last time: nothing new
      {-1, "x", "\n\nx"},        {2, "x", "\n\nx"},  // last trigger -1: no reset
  };
  for (const Step& st : steps) {
    setInt(s, "resetTrigger", st.trigger);
    in->setText(SimpleString(st.input));
    EXPECT_STREQ(s.getText(), st.shown) << st.trigger << " " << st.input;
  }
  TextLineScroller none;
  setInt(none, "blankLines", 1);
  // With no input at all the scroller resets to its blank lines, a single newline here.
  EXPECT_STREQ(none.getText(), "\n");
}

// The scroller keeps its history incrementally; over a long run of frames
// with repeats, resets, missing inputs, texts set from outside and maxLines
// growing and shrinking it shows what rebuilding the whole list of entries
// every frame shows.
TEST(TextLineScroller, ShowsWhatRebuildingTheWholeHistoryEachFrameShows) {
  // Reference model kept as the whole entry list. The scroller's incremental text must match it on
  // every frame.
  struct Rebuilt {  // the list of entries, concatenated on every change
    std::string lastInput;
    int32_t lastTrigger = 0;
    std::vector<std::string> lines;
    std::string text;
    void reset(int32_t blank) {
      // Blank lines are entries of their own, "\n" each, clamped to 0..kMaxBlankLines. They count
      // toward maxLines and scroll out like input lines.
      lines.assign(size_t(std::clamp(blank, 0, kMaxBlankLines)), "\n");
      text.assign(lines.size(), '\n');
    }
    void update(bool connected, int32_t trigger, int32_t blank, int32_t maxLines, const std::string& s) {
      // A disconnected frame resets but keeps lastInput and lastTrigger, so reconnecting with the
      // same text adds nothing.
      if (!connected) return reset(blank);
      // The reset returns before lastTrigger is stored, so lastTrigger stays 0 and a trigger held
      // positive resets again on every frame. After -1, a positive trigger is stored without a
      // reset, and later positive triggers do not reset either.
      if (lastTrigger == 0 && trigger > 0) return reset(blank);
      lastTrigger = trigger;
      // An input equal to the last one seen adds no entry, even when a reset came in between.
      if (s == lastInput) return;
      lastInput = s;
      lines.push_back(s);
      while (!lines.empty() && int64_t(lines.size()) > maxLines) lines.erase(lines.begin());
      text.clear();
      for (const std::string& line : lines) text += line;
    }
  } expected;

  Texts t;
  StringOperator* in = t.add("");
  TextLineScroller s;
  s.addInput(in);
  // Each value holds for 97 frames before the next. The list grows to a limit, then sees it shrink
  // to 0, -5 and 1 or rise to INT32_MAX.
  const int32_t maxLines[] = {3, 3, 3, 40, 40, 0, -5, 1, INT32_MAX, INT32_MAX, 7};
  // Mostly zeros, so a positive trigger often follows a zero and resets. The -1 and runs of
  // positive values exercise the paths with no reset.
  const int32_t triggers[] = {0, 0, 0, 0, 1, -1, 0, 0, 2, 0, 0, 0, 0};
  const char* const pieces[] = {"a", "bb\n", "", "ccc", "line\n", "a"};
  uint32_t seed = 12345;
  // A fixed seed makes every run see the same frames. The shift drops the low bits of the linear
  // congruential state, which repeat with short periods.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  for (int frame = 0; frame < 3000; ++frame) {
    const int32_t lines = maxLines[(frame / 97) % std::size(maxLines)];
    const int32_t trigger = triggers[next() % std::size(triggers)];
    const int32_t blank = int32_t(next() % 3);
    // About one frame in 50 has the input disconnected.
    const bool connected = next() % 50 != 0;
    std::string text = pieces[next() % std::size(pieces)];
    // One frame in four appends the frame number, giving a text unlike any earlier one. Otherwise
    // the few pieces repeat often.
    if (next() % 4 == 0) text += std::to_string(frame);
    setInt(s, "maxLines", lines);
    setInt(s, "resetTrigger", trigger);
    setInt(s, "blankLines", blank);
    // The input list is replaced directly to connect or disconnect the text for this frame.
    s.inputs.assign(connected ? 1 : 0, in);
    in->setText(SimpleString(text.c_str()));
    s.invalidate();
    if (frame % 37 == 0) {  // a text set from outside shows until the next change
      s.setText(SimpleString("set"));
      // The model's text is overwritten too. If this frame neither resets nor adds an entry,
      // update leaves "set" in place, as the scroller must.
      expected.text = "set";
    }
    expected.update(connected, trigger, blank, lines, text);
    // ASSERT stops at the first frame that differs, and the message names that frame.
    ASSERT_EQ(s.getText(), expected.text) << "frame " << frame;
  }
}

// An input of another family is left out: it neither counts nor reads as ""
// or 0, as in the other families.
TEST(TextOperators, InputsOfAnotherFamilyBehaveAsMissing) {
  FloatOperator number(3.14159f);
  auto bitmap = create(TypeIds::Canvas);
  Texts t;
  StringOperator* ab = t.add("ab");
  StringOperator* aaa = t.add("AAA");
  StringOperator* ccc = t.add("CCC");
  StringOperator* abcdefg = t.add("abcdefg");

  TextFromFloat fromText;  // its only input is a text, not a float
  setString(fromText, "format", "%.2f");
  fromText.addInput(ab);
  TextAdd addOne;  // "ab" and a bitmap: one text input, so no concatenation
  addOne.addInput(ab);
  addOne.addInput(bitmap.get());
  TextBlend blend;  // the bitmap does not shift the pair
  blend.addInput(bitmap.get());
  blend.addInput(aaa);
  blend.addInput(ccc);
  setFloat(blend, "position", 0.5f);
  setFloat(blend, "speed", 2);
  TextSub sub;  // one text input among two
  sub.addInput(&number);
  sub.addInput(abcdefg);
  setInt(sub, "start", 2);
  setInt(sub, "length", 3);
  const struct {
    const char* name;
    StringOperator* op;
    const char* expected;
  } cases[] = {
      {"TextFromFloat over a text", &fromText, ""},
      {"TextAdd of ab and a bitmap", &addOne, ""},
      {"TextBlend with a bitmap first", &blend, "BBB"},
      {"TextSub with a float first", &sub, "cde"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.op->getText(), c.expected) << c.name;

  // A scroller whose only input is a bitmap resets to its blank lines.
  TextLineScroller scroller;
  setInt(scroller, "blankLines", 1);
  setInt(scroller, "maxLines", 8);
  scroller.addInput(ab);
  // The first read shows "ab" without the blank line, because blank lines appear only on a reset
  // and none has happened yet.
  EXPECT_STREQ(scroller.getText(), "ab");
  scroller.inputs = {bitmap.get()};
  scroller.invalidate();
  EXPECT_STREQ(scroller.getText(), "\n");
}

}  // namespace
}  // namespace pelmar
