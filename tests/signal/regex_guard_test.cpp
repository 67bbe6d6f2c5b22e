// The bounded regular-expression split behind TextSubLine: patterns that
// backtrack exponentially or recurse deep into long texts end with a status
// instead of a hang or a stack overflow, while ordinary separators still
// split long texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal/regex_guard.h"
#include "signal/text.h"
#include "support/row_names.h"

namespace pelmar {
namespace {

// Longer than any line a show puts on screen.
constexpr size_t kLongText = 20000;

std::string lines(size_t count, size_t width) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += std::string(width - 1, char('a' + i % 26)) + "\n";
  return s;
}

struct HardPatternCase {
  const char* what;
  std::string text, pattern;
  RegexSplitStatus expected;
};

std::vector<HardPatternCase> hardPatternCases() {
  const std::string aaa(kLongText, 'a');
  return {
      // Exponential backtracking: each extra 'a' doubles the work.
      {"nested plus", std::string(40, 'a'), "(a+)+b", RegexSplitStatus::TooManySteps},
      {"alternation star", std::string(40, 'a'), "(a|aa)*c", RegexSplitStatus::TooManySteps},
      {"nested star", aaa, "(a*)*b", RegexSplitStatus::TooManySteps},
      // Backreferences and lookahead on the same footing.
      {"backreference", aaa, "(a*)\\1b", RegexSplitStatus::TooManySteps},
      // One complex repeat over the whole text recurses per character.
      {"alternation over a long text", aaa + ",", "(a|bc)*,", RegexSplitStatus::TooDeep},
      {"group repeat over a long text", aaa + ",", "(?:a|b(c))+,", RegexSplitStatus::TooDeep},
      {"pattern too long", "a,b", std::string(kMaxRegexPatternLength + 1, 'x'), RegexSplitStatus::PatternTooLong},
      {"does not compile", "a,b", "(", RegexSplitStatus::BadPattern},
      // Modifier groups are no ECMAScript; the library's own reading of
      // them is undefined behaviour.
      {"modifier group", "a,b", "(?m:,)", RegexSplitStatus::BadPattern},
      {"negated modifier", "a,b", "(?-i),", RegexSplitStatus::BadPattern},
      // Nor are comment groups; the library never gets past a quantifier
      // character inside one.
      {"comment group with a quantifier", "a,b", "(?#b(0B?b", RegexSplitStatus::BadPattern},
      {"closed comment group", "a,b", "(?#x*),", RegexSplitStatus::BadPattern},
      // The library's bracket parser reads past the end of these.
      {"class name open at the end", "a,b", "[[:", RegexSplitStatus::BadPattern},
      {"negated class name open at the end", "a,b", "|[[:S[[:^", RegexSplitStatus::BadPattern},
      {"unbalanced at depth", "a,b", std::string(kMaxRegexPatternLength, '('), RegexSplitStatus::BadPattern},
  };
}

class RegexGuardHardPattern : public ::testing::TestWithParam<HardPatternCase> {};

TEST_P(RegexGuardHardPattern, BoundsEndHardPatternsWithAStatus) {
  const HardPatternCase& c = GetParam();
  std::vector<std::string> tokens{"left over"};
  EXPECT_EQ(splitByRegex(c.text, c.pattern, 1000, tokens), c.expected) << c.what;
  EXPECT_TRUE(tokens.empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(RegexGuard, RegexGuardHardPattern, ::testing::ValuesIn(hardPatternCases()),
                         testing::rowNames([](const HardPatternCase& c) { return c.what; }));

TEST(RegexGuard, DeepestPatternsAndShortRepeatsStillSplit) {
  // Nesting at the pattern bound compiles and matches; a complex repeat over
  // a line of ordinary length stays within the stack bound.
  std::string nested;
  for (size_t i = 0; i < kMaxRegexPatternLength / 2; ++i) nested = "(" + nested + ")";
  std::vector<std::string> tokens;
  EXPECT_EQ(splitByRegex("a,b", nested, 10, tokens), RegexSplitStatus::Ok);
  const std::string text = std::string(200, 'a') + ",x";
  for (const char* pattern : {"(a|bc)*,", "(?:a|b(c))+,", "(?=a)(a|b)*,"}) {
    EXPECT_EQ(splitByRegex(text, pattern, 10, tokens), RegexSplitStatus::Ok) << pattern;
    EXPECT_EQ(tokens, (std::vector<std::string>{"", "x"})) << pattern;
  }
}

TEST(RegexGuard, OrdinarySeparatorsSplitLongTexts) {
  const std::string text = lines(kLongText / 10, 10);
  for (const char* pattern : {"\n", "\\s+", "[\n;,]", "\n|;", "(\r?\n)+"}) {
    std::vector<std::string> tokens;
    ASSERT_EQ(splitByRegex(text, pattern, kLongText, tokens), RegexSplitStatus::Ok) << pattern;
    ASSERT_GE(tokens.size(), kLongText / 10) << pattern;
    EXPECT_EQ(tokens[0], "aaaaaaaaa") << pattern;
    EXPECT_EQ(tokens[999], "lllllllll") << pattern;
  }
}

TEST(RegexGuard, LookaroundAndEscapedParenthesesAreNoModifierGroups) {
  std::vector<std::string> tokens;
  for (const char* pattern : {"(?=b)", "(?:,)", "\\(?i", "[(?i]"}) {
    EXPECT_EQ(splitByRegex("a,bi(", pattern, 10, tokens), RegexSplitStatus::Ok) << pattern;
    EXPECT_GE(tokens.size(), 2u) << pattern;
  }
}

TEST(RegexGuard, MaxTokensStopsTheSplitEarly) {
  std::vector<std::string> tokens;
  EXPECT_EQ(splitByRegex("a,b,c,d", ",", 2, tokens), RegexSplitStatus::Ok);
  EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(splitByRegex("a,b,c,d", ",", 0, tokens), RegexSplitStatus::Ok);
  EXPECT_TRUE(tokens.empty());
  // Only what is taken is paid for: the budget of two tokens does not cover
  // a third that would need the whole text scanned.
  EXPECT_EQ(splitByRegex("a,b," + std::string(5000, 'x'), ",", 2, tokens, 100), RegexSplitStatus::Ok);
}

TEST(RegexGuard, TextSubLineFailsToSplitOnAPatternThatWouldHang) {
  StringOperator in;
  in.setText(SimpleString(std::string(4000, 'a').c_str()));
  TextSubLine s;
  s.addInput(&in);
  s.param(paramKey<TextSubLine::kParams, "separator">())->setText(SimpleString("(a+)+b"));
  EXPECT_STREQ(s.getText(), "failed to split");
  // The same operator splits again once the pattern is an ordinary one.
  s.param(paramKey<TextSubLine::kParams, "separator">())->setText(SimpleString("a+b"));
  EXPECT_EQ(std::string(s.getText()), std::string(4000, 'a'));
}

}  // namespace
}  // namespace pelmar
