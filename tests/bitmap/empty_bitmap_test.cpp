// Empty bitmaps (a side of 0, which a size record may ask for) travel through
// every bitmap class without touching pixel memory.
#include <gtest/gtest.h>

#include <tuple>

#include "bitmap/generators.h"
#include "bitmap/transforms.h"
#include "bitmap_test_util.h"
#include "graph/factory.h"

namespace pelmar {
namespace {

using test::FixedBitmap;

constexpr BitmapSize kEmptySizes[] = {{0, 7}, {7, 0}, {0, 0}};

// An empty buffer has null pixels; a non-empty one has storage.
void expectConsistent(const PixelBuffer& b, const char* name) {
  EXPECT_EQ(b.pixels == nullptr, b.count() == 0) << name << " " << b.width << "x" << b.height;
}

TEST(EmptyBitmap, EveryClassUpdatesFromEmptyInputsAtEveryInputCount) {
  for (int i = 0; i < catalogueSize(); ++i) {
    const ClassInfo& info = catalogue()[i];
    if (info.family != Family::Bitmap) continue;
    for (const BitmapSize& size : kEmptySizes)
      for (size_t count = 1; count <= 3; ++count) {
        SCOPED_TRACE(std::string(info.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                     " inputs " + std::to_string(count));
        std::vector<std::unique_ptr<FixedBitmap>> sources;
        auto op = create(info.id);
        ASSERT_NE(op, nullptr);
        for (size_t k = 0; k < count; ++k) {
          sources.push_back(std::make_unique<FixedBitmap>(size.width, size.height));
          op->addInput(sources.back().get());
        }
        op->invalidate();
        op->update();
        expectConsistent(dynamic_cast<BitmapOperator*>(op.get())->getBitmap(), info.name);
      }
  }
}

// The size-record classes with an empty own size, and with a non-empty own
// size over an empty input.
TEST(EmptyBitmap, SizeRecordClassesWithAnEmptySizeOrAnEmptyInput) {
  const std::tuple<TypeId, BitmapSize, BitmapSize> cases[] = {
      {TypeIds::Canvas, {0, 768}, {5, 5}},     {TypeIds::CanvasSize, {0, 768}, {5, 5}},
      {TypeIds::CanvasSize, {5, 5}, {0, 768}}, {TypeIds::ImageSize, {0, 768}, {5, 5}},
      {TypeIds::ImageSize, {768, 0}, {5, 5}},  {TypeIds::ImageSize, {5, 5}, {0, 768}},
      {TypeIds::ImageSize, {5, 5}, {768, 0}},
  };
  for (const auto& [id, own, input] : cases) {
    auto op = create(id);
    auto* bitmap = dynamic_cast<BitmapOperator*>(op.get());
    ASSERT_NE(bitmap, nullptr);
    SCOPED_TRACE(std::string(classInfo(id)->name) + " own " + std::to_string(own.width) + "x" +
                 std::to_string(own.height) + " input " + std::to_string(input.width) + "x" +
                 std::to_string(input.height));
    test::Record rec;
    rec.i32(own.width).i32(own.height);
    // Tag 3 keeps each parameter at its default.
    for (int k = 0; k < paramCount(classInfo(id)->params); ++k) rec.u8(3);
    Reader reader = rec.reader();
    op->load(reader);
    ASSERT_FALSE(reader.failed()) << reader.error();
    FixedBitmap src(input.width, input.height, 0xFF0000FFu);
    if (id != TypeIds::Canvas) op->addInput(&src);
    op->invalidate();
    op->update();
    const PixelBuffer& b = bitmap->getBitmap();
    EXPECT_EQ(b.width, own.width);
    EXPECT_EQ(b.height, own.height);
    expectConsistent(b, classInfo(id)->name);
  }
}

}  // namespace
}  // namespace pelmar
