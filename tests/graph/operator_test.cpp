// Operator base: lazy update, invalidation walk, parameter ownership; the
// parameter operators' tagged records and link rules.
#include <gtest/gtest.h>

#include "graph/animation.h"
#include "graph/float_ops.h"
#include "graph/params.h"
#include "graph_fixture.h"
#include "support/show_bytes.h"

namespace pelmar::testing {
namespace {

// A new Probe starts dirty at revision 1. The second update finds it clean and is skipped, so
// `updates` stays 1. Invalidating makes the next update run again.
TEST_F(GraphTest, NewOperatorIsDirtyAndUpdatesOnlyOnce) {
  Probe p;
  EXPECT_TRUE(p.isDirty());
  EXPECT_EQ(p.revision(), 1);
  p.update();
  p.update();
  EXPECT_FALSE(p.isDirty());
  EXPECT_EQ(p.updates, 1);
  p.invalidate();
  p.update();
  EXPECT_EQ(p.updates, 2);
}

// Invalidation is not deduplicated, and each path bumps the revision once. Bottom is reached
// through both left and right, so it goes from 1 to 3 while the others go to 2. The null pushed
// into top's dependents must be passed over rather than followed.
TEST_F(GraphTest, InvalidateCountsEveryPathAndSkipsNullDependents) {
  Probe top, left, right, bottom;
  left.addInput(&top);
  right.addInput(&top);
  bottom.addInput(&left);
  bottom.addInput(&right);
  top.dependents.push_back(nullptr);
  top.invalidate();
  EXPECT_EQ(top.revision(), 2);
  EXPECT_EQ(left.revision(), 2);
  EXPECT_EQ(bottom.revision(), 3);  // reached through both paths
}

// Deleting leaves each parameter slot null, so a second call finds nothing to free.
TEST_F(GraphTest, DeleteParamsTwiceIsHarmless) {
  Clamp c;
  ASSERT_EQ(c.paramCount(), 2);
  c.deleteParams();
  EXPECT_EQ(c.param(0), nullptr);
  c.deleteParams();
}

// Reading the value first clears the dirty flag, so `isDirty` afterwards shows that the parameter
// change reached its owner. With the maximum at 1, the value 0.5 comes back unchanged.
TEST_F(GraphTest, ParameterChangeInvalidatesOwner) {
  Clamp c;
  c.paramAs<FloatOperator>(1)->setValue(1);  // maximum
  c.getValue();
  int before = c.revision();
  c.paramAs<FloatOperator>(0)->setValue(0.5f);
  EXPECT_TRUE(c.isDirty());
  EXPECT_GT(c.revision(), before);
  EXPECT_FLOAT_EQ(c.getValue(), 0.5f);
}

// The record is a tag byte 0 followed by one packed u32. The lowest byte becomes the first
// component, and repacking gives the same u32.
TEST_F(GraphTest, ColorConstantSplitsIntoComponentsInByteOrder) {
  ColorOperator c;
  ShowBytes b;
  b.u8(0).u32(0x80402010u);
  Reader r(b.bytes.data(), b.bytes.size());
  c.load(r);
  uint8_t rgba[4];
  c.getColor(rgba);
  EXPECT_EQ(rgba[0], 0x10);
  EXPECT_EQ(rgba[1], 0x20);
  EXPECT_EQ(rgba[2], 0x40);
  EXPECT_EQ(rgba[3], 0x80);
  EXPECT_EQ(c.getPacked(), 0x80402010u);
}

TEST_F(GraphTest, IntParameterRoundsItsFloatInput) {
  struct Case {
    float in;
    int32_t out;
  } cases[] = {{2.5f, 3}, {-2.5f, -2}, {-1.7f, -1}, {0.49f, 0}};
  for (const Case& c : cases) {
    FloatOperator src(c.in);
    IntOperator i;
    i.addInput(&src);
    EXPECT_EQ(i.getValue(), c.out) << c.in;
  }
}

// The cursor ends at 1: only the unknown tag byte is consumed, and the int32 after it is left in
// the stream. The value set by `initValue` survives.
TEST_F(GraphTest, UnknownTagConsumesOnlyTheTagAndKeepsTheValue) {
  IntOperator i;
  i.initValue(7);
  ShowBytes b;
  b.u8(9).i32(123);
  Reader r(b.bytes.data(), b.bytes.size());
  i.load(r);
  EXPECT_EQ(r.cursor(), 1u);
  EXPECT_EQ(i.getValue(), 7);
}

// Tag 1 marks an animated record with one curve per component. Only one local time operator is
// registered, and all three animation operators read it. At time 0.5 the curves to 10, 20 and 30
// give 5, 10 and 15.
TEST_F(GraphTest, AnimatedVectorSharesOneTimeSourceAcrossComponents) {
  Vector3FloatOperator v;
  ShowBytes b;
  b.u8(1);
  for (int k = 0; k < 3; ++k) b.curve(0, 0, {{0, 0, 0}, {1, float(10 * (k + 1)), 0}});
  Reader r(b.bytes.data(), b.bytes.size());
  v.load(r);
  ASSERT_FALSE(r.failed());
  EXPECT_EQ(r.cursor(), b.bytes.size());
  auto& locals = DemoContext::instance().localTimeOperators();
  ASSERT_EQ(locals.size(), 1u);
  for (int k = 0; k < 3; ++k) {
    Operator* anim = v.param(k)->inputs.at(0);
    EXPECT_EQ(anim->typeId(), TypeIds::AnimationOperator);
    EXPECT_EQ(anim->inputs.at(0), locals[0]);
  }
  DemoContext::instance().setTime(0.5f);
  Vec3 got = v.get();
  EXPECT_FLOAT_EQ(got.x, 5);
  EXPECT_FLOAT_EQ(got.y, 10);
  EXPECT_FLOAT_EQ(got.z, 15);
}

// The data is one tag byte and two floats, 9 bytes in all. The error points at byte 9, where the
// third float would begin.
TEST_F(GraphTest, TruncatedParameterRecordFailsWithoutReadingPastTheEnd) {
  Vector4FloatOperator v;
  ShowBytes b;
  b.u8(0).f32(1).f32(2);  // two of four floats
  Reader r(b.bytes.data(), b.bytes.size());
  v.load(r);
  EXPECT_TRUE(r.failed());
  EXPECT_NE(r.error().find("truncated"), std::string::npos);
  EXPECT_NE(r.error().find("at byte 9"), std::string::npos) << r.error();
}

// Links: 2- and 3-component parameters take adapters, ints and floats take
// float operators, colours take nothing.
struct LinkCase {
  const char* name;
  ParamKind kind;
  // The link written is targetKind + 1, because the table keeps slot 0 null.
  int targetKind;  // 0 FloatOperator, 1 Float2Adapter, 2 Float3Adapter
  bool ok;
};

TEST_F(GraphTest, ParameterLinksAcceptOnlyTheKindsTheyCanRead) {
  const LinkCase cases[] = {
      {"float to float", ParamKind::Float, 0, true},          {"int to float", ParamKind::Int, 0, true},
      {"vec2 to adapter2", ParamKind::Vector2Float, 1, true}, {"vec2 to float", ParamKind::Vector2Int, 0, false},
      {"vec3 to adapter3", ParamKind::Vector3Float, 2, true}, {"vec3 to adapter2", ParamKind::Vector3Int, 1, false},
      {"colour to adapter3", ParamKind::Color, 2, false},     {"vec4 to float", ParamKind::Vector4Float, 0, false},
      {"int to adapter2", ParamKind::Int, 1, false},
  };
  for (const LinkCase& c : cases) {
    DemoContext::reset();
    FloatOperator f(1.5f);
    Float2Adapter a2;
    Float3Adapter a3;
    // Operator numbers start at 1, so slot 0 is null and each operator sits at its number.
    std::vector<Operator*> table{nullptr, &f, &a2, &a3};
    ParamSpec entry{"p", c.kind, {0, 0, 0, 0}, ""};
    std::unique_ptr<Operator> p(makeParamOperator(entry));
    ShowBytes b;
    b.link(c.targetKind + 1);
    Reader r(b.bytes.data(), b.bytes.size());
    p->load(r);
    LinkTable links(table);
    p->resolveLinks(links);
    EXPECT_EQ(!links.failed(), c.ok) << c.name << ": " << links.error();
  }
}

TEST_F(GraphTest, LinkedVectorReadsTheAdaptersInputs) {
  FloatOperator x(3), y(4);
  Float2Adapter a;
  a.addInput(&x);
  a.addInput(&y);
  std::vector<Operator*> table{nullptr, &a};
  Vector2FloatOperator v;
  ShowBytes b;
  b.link(1);
  Reader r(b.bytes.data(), b.bytes.size());
  v.load(r);
  LinkTable links(table);
  v.resolveLinks(links);
  ASSERT_FALSE(links.failed());
  float got[2];
  // Each component is read from the adapter's own inputs, x and y, not from the adapter itself.
  v.get(got);
  EXPECT_FLOAT_EQ(got[0], 3);
  EXPECT_FLOAT_EQ(got[1], 4);
  x.setValue(8);  // reaches the component through the adapter's invalidation
  v.get(got);
  EXPECT_FLOAT_EQ(got[0], 8);
}

TEST_F(GraphTest, LinkNumberOutsideTheTableIsAnError) {
  FloatOperator f;
  std::vector<Operator*> table{nullptr, &f};
  // With one operator in the table, only 1 is a valid number. Zero, other negatives, and anything
  // past the end make `resolveLinks` fail.
  for (int32_t n : {0, -2, 2, 1 << 30}) {  // -1 means "no link"
    FloatOperator p;
    ShowBytes b;
    b.link(n);
    Reader r(b.bytes.data(), b.bytes.size());
    p.load(r);
    LinkTable links(table);
    p.resolveLinks(links);
    EXPECT_TRUE(links.failed()) << n;
  }
}

}  // namespace
}  // namespace pelmar::testing
