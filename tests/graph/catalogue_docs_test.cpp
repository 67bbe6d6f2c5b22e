// Every class of the catalogue says what it takes and what its parameters
// mean; the names of enumerated values read back to their numbers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graph/catalogue.h"

namespace pelmar {
namespace {

bool isPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

TEST(CatalogueDocs, EveryClassHasASummaryInputsAndAMeaningAndUnitPerParameter) {
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.doc, nullptr);
    EXPECT_TRUE(c.doc->summary && *c.doc->summary);
    const InputSpec& in = c.doc->inputs;
    EXPECT_LE(in.min, in.max);
    // A class that takes inputs says what each is; one that takes none lists no slot.
    EXPECT_EQ(in.max > 0, in.slotCount > 0);
    for (int s = 0; s < in.slotCount; ++s) {
      EXPECT_NE(in.slots[s].families, 0);
      EXPECT_TRUE(in.slots[s].role && *in.slots[s].role);
    }
    for (int p = 0; c.params[p].name; ++p) {
      const ParamDoc& d = paramDoc(c, p);
      SCOPED_TRACE(c.params[p].name);
      EXPECT_STREQ(d.name, c.params[p].name);
      EXPECT_TRUE(d.meaning && *d.meaning);
      EXPECT_TRUE((d.unit && *d.unit) || d.names) << "neither a unit nor named values";
      if (!d.names) continue;
      EXPECT_EQ(c.params[p].kind, ParamKind::Int) << "only int parameters have named values";
      std::set<std::string> names;
      std::set<int32_t> values;
      for (int k = 0; k < d.names->count; ++k) {
        EXPECT_TRUE(names.insert(d.names->values[k].name).second) << d.names->values[k].name;
        EXPECT_TRUE(values.insert(d.names->values[k].value).second) << d.names->values[k].value;
        if (d.names->flags && d.names->values[k].value != 0) {
          EXPECT_TRUE(isPowerOfTwo(d.names->values[k].value)) << d.names->values[k].name;
        }
      }
    }
  }
}

// A default of 512 or more in an int parameter is a GL enumeration here (the
// catalogue's only large int defaults are sizes, counts and divisors); each
// such enumeration is named, and so is every default that has choices.
TEST(CatalogueDocs, GlEnumerationsAndDefaultsOfEnumeratedParametersHaveNames) {
  const std::set<std::string> notEnums = {"width",  "height",   "shadowMapSize", "stepDivisor", "count",
                                          "length", "lifetime", "range",         "year"};
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& c = catalogue()[i];
    for (int p = 0; c.params[p].name; ++p) {
      if (c.params[p].kind != ParamKind::Int) continue;
      const ParamDoc& d = paramDoc(c, p);
      const int32_t def = int32_t(c.params[p].def[0]);
      SCOPED_TRACE(std::string(c.name) + "." + c.params[p].name);
      if (def >= 512 && !notEnums.count(c.params[p].name)) {
        EXPECT_NE(d.names, nullptr);
      }
      if (d.names && !d.names->flags) {
        // SceneSwitch's selector names only its special values (-3 all, -2 last).
        const bool partial = std::string(c.params[p].name) == "selector";
        if (!partial) {
          EXPECT_FALSE(nameOfValue(*d.names, def).empty()) << def;
        }
      }
    }
  }
}

TEST(CatalogueDocs, NamesReadBackToTheirValuesAndFlagsCombine) {
  const ClassInfo* target = classInfo("RenderTarget");
  const ParamDoc& clear = paramDoc(*target, 5);
  ASSERT_STREQ(clear.name, "clearFlags");
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"color", true, 1}, {"depth", true, 2},   {"color|depth", true, 3}, {"depth|color", true, 3},
               {"none", true, 0},  {"colour", false, 0}, {"color|", false, 0},     {"", false, 0}};
  for (const Case& k : cases) {
    int32_t v = -7;
    EXPECT_EQ(valueFromName(*clear.names, k.text, v), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.text;
    }
  }
  EXPECT_EQ(nameOfValue(*clear.names, 3), "color|depth");
  EXPECT_EQ(nameOfValue(*clear.names, 0), "none");
  EXPECT_EQ(nameOfValue(*clear.names, 5), "");  // bit 2 has no name
  EXPECT_EQ(nameOfValue(*clear.names, -1), "");

  const ParamDoc& filter = paramDoc(*classInfo("BitmapToRender"), 0);
  int32_t v = 0;
  EXPECT_TRUE(valueFromName(*filter.names, "linear", v));
  EXPECT_EQ(v, 9729);
  EXPECT_FALSE(valueFromName(*filter.names, "linear|nearest", v));  // not a flag set
  EXPECT_EQ(nameOfValue(*filter.names, 9987), "linear_mipmap_linear");
  EXPECT_EQ(nameOfValue(*filter.names, 1), "");
}

}  // namespace
}  // namespace pelmar
