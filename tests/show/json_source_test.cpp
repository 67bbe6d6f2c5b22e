// The show source's JSON layer: lines of values, comments, parse errors, and
// floats that read back to the same 32 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "show/json_source.h"

namespace pelmar::show {
namespace {

TEST(ShowJson, EveryValueKnowsTheLineItStartsOn) {
  // Numbers are followed by one character of lookahead (here a newline),
  // which must not move them to the next line.
  const char* text =
      "// comment line 1\n"
      "{\n"
      "  \"a\": 5\n"
      "  , \"b\": [1,\n"
      "    2.5\n"
      "  ],\n"
      "  /* block\n"
      "     comment */ \"c\": {\"d\": true}\n"
      "}\n";
  ParseResult r = parseSource(text);
  ASSERT_TRUE(r.value) << r.error;
  const SourceValue& v = *r.value;
  EXPECT_EQ(v.line, 2);
  EXPECT_EQ(v.find("a")->line, 3);
  EXPECT_EQ(v.find("b")->line, 4);
  EXPECT_EQ(v.find("b")->items[0].line, 4);
  EXPECT_EQ(v.find("b")->items[1].line, 5);
  EXPECT_EQ(v.find("b")->items[1].text, "2.5");  // the digits as written
  EXPECT_EQ(v.find("c")->line, 8);
  EXPECT_EQ(v.find("c")->find("d")->line, 8);
}

TEST(ShowJson, ErrorsNameTheLine) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"{\n\"a\": 1,\n\"a\": 2}", 3, "appears twice"},
      {"{\n\"a\": [1,\n 2,,\n]}", 3, "syntax error"},
      {"{\n\"a\": \"open\n}", 2, "syntax error"},
  };
  for (const Case& c : cases) {
    ParseResult r = parseSource(c.text);
    EXPECT_FALSE(r.value) << c.text;
    EXPECT_EQ(r.error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

TEST(ShowJson, FloatTextReadsBackToTheSameBits) {
  std::mt19937 rng(7);
  std::vector<uint32_t> patterns = {0x00000000u, 0x80000000u, 0x00000001u, 0x007fffffu, 0x7f7fffffu, 0x3dcccccdu,
                                    0x7f800000u, 0xff800000u, 0x7fc00000u, 0x7fc00001u, 0xffc12345u};
  for (int i = 0; i < 20000; ++i) patterns.push_back(rng());
  for (uint32_t bits : patterns) {
    float f;
    std::memcpy(&f, &bits, 4);
    const SourceValue v = SourceValue::makeFloat(f);
    // Through the writer and the parser, as a dumped source would go.
    ParseResult r = parseSource(writeSource(v));
    ASSERT_TRUE(r.value) << floatText(f);
    auto back = floatFromValue(*r.value);
    ASSERT_TRUE(back) << floatText(f);
    uint32_t got;
    std::memcpy(&got, &*back, 4);
    ASSERT_EQ(got, bits) << floatText(f);
  }
}

TEST(ShowJson, OnlySpecialFloatsMayBeStrings) {
  EXPECT_TRUE(floatFromValue(SourceValue::makeString("-inf")));
  EXPECT_FALSE(floatFromValue(SourceValue::makeString("1.5")));
  EXPECT_FALSE(floatFromValue(SourceValue::makeString("nan:0x00000001")));  // not a NaN pattern
}

}  // namespace
}  // namespace pelmar::show
