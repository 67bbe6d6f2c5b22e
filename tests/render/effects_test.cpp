// The post-processing effects over stand-in images: one row per class (and
// per setting worth telling apart), each with pixel probes of the output and
// a stated tolerance; then the behaviours a probe cannot show (sizes, filters,
// the pool, the flood fill's pacing and state).
#include "plain_operators.h"
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effect_stand_ins.h"
#include "render/effects_blur.h"
#include "render/effects_color.h"
#include "render/effects_depth.h"
#include "render_test_support.h"

namespace pelmar::testing {
namespace {

// One pixel to read from an effect's output, with the colour it should have; rows compare it per
// channel within the row's tolerance.
struct Probe {
  int x, y;  // y from the bottom
  RGBA want;
};

// Stand-ins and the effect of one row, kept alive for it.
struct Bench {
  std::vector<std::unique_ptr<RenderOperator>> inputs;
  StandInImage& image(int w, int h, std::function<RGBA(int, int)> color,
                      std::function<float(int, int)> depth = nullptr) {
    // The new image becomes the last element, which the cast below relies on to give back the
    // concrete type.
    inputs.push_back(std::make_unique<StandInImage>(w, h, std::move(color), std::move(depth)));
    return static_cast<StandInImage&>(*inputs.back());
  }
  StandInImage& uniform(int w, int h, RGBA c) {
    // A w by h image of the single colour c.
    return image(w, h, [c](int, int) { return c; });
  }
};

// One table entry: a name shown in failure traces, a factory for the effect, the probes, and
// optional extra checks.
struct Row {
  const char* name;
  // Makes the effect with its inputs wired and parameters set.
  std::function<std::unique_ptr<RenderOperator>(Bench&)> make;
  std::vector<Probe> probes;
  // Allowed difference per channel, passed to near for every probe of the row.
  int tolerance = 1;
  // Further checks on the output image, when a probe is not enough.
  std::function<void(const Image&)> check = nullptr;
};

// Builds T wrapped in Plain, adds the inputs in list order and only then applies `set`, so
// parameter setters see a fully wired operator.
template <class T>
std::unique_ptr<RenderOperator> effect(std::initializer_list<RenderOperator*> in,
                                       std::function<void(T&)> set = nullptr) {
  auto op = std::make_unique<Plain<T>>();
  for (RenderOperator* i : in) op->addInput(i);
  if (set) set(*op);
  return op;
}

// Shorthand for setting a four-component parameter by its key.
void setVec4(Operator& op, ParamKey<ParamKind::Vector4Float> k, float x, float y, float z, float w) {
  op.param(k)->set(x, y, z, w);
}

// Two colours side by side: x < w/2 and the rest.
std::function<RGBA(int, int)> halves(int w, RGBA left, RGBA right) {
  // Integer halving: for w = 8 columns 0 to 3 take `left` and 4 to 7 take `right`; for w = 6 the
  // split is at column 3.
  return [=](int x, int) { return x < w / 2 ? left : right; };
}

// A black 17 x 17 image with a white centre pixel.
std::function<RGBA(int, int)> dot() {
  // With 17 columns, x = 8 is the exact centre, so a blur's spread can be read symmetrically on
  // both sides of it.
  return [](int x, int y) { return x == 8 && y == 8 ? RGBA{255, 255, 255, 255} : RGBA{0, 0, 0, 255}; };
}

// Eye distance 2, 5 or 8 (near 1, far 10) by thirds of a 6-wide image
// (wider images repeat the pattern).
float columnDepths(int x, int) {
  // Column x takes z[(x / 2) % 3]: columns 0 and 1 give distance 2, columns 2 and 3 give 5,
  // columns 4 and 5 give 8, then it repeats.
  const float z[3] = {2, 5, 8};
  return depthOfDistance(z[(x / 2) % 3], 1, 10);
}

// kTeal has alpha 128, so rows using it also check that an effect keeps the input alpha.
const RGBA kOrange{200, 100, 50, 255}, kTeal{10, 20, 30, 128};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // ---- colour and displacement ----
      {"ChannelMixer identity",
       [](Bench& b) { return effect<ChannelMixer>({&b.image(8, 8, halves(8, kOrange, kTeal))}); },
       {{1, 1, kOrange}, {6, 6, kTeal}}},
      {"ChannelMixer swaps red and blue",
       [](Bench& b) {
         // The multiplier rows are given all four components, so each output channel is a weighted
         // sum of the input channels: red takes blue and blue takes red, and orange (200, 100, 50)
         // becomes (50, 100, 200).
         return effect<ChannelMixer>({&b.image(8, 8, halves(8, kOrange, kTeal))}, [](ChannelMixer& m) {
           setVec4(m, ChannelMixer::kMulR, 0, 0, 1, 0);
           setVec4(m, ChannelMixer::kMulB, 1, 0, 0, 0);
         });
       },
       {{1, 1, {50, 100, 200, 255}}, {6, 6, {30, 20, 10, 128}}}},
      {"fxContrast doubles contrast around mid-grey",
       [](Bench& b) {
         // Left half 96 and 160, right half swapped, so both directions of the stretch are probed.
         return effect<fxContrast>({&b.image(8, 8, halves(8, {96, 160, 128, 200}, {160, 96, 128, 50}))},
                                   [](fxContrast& c) {
                                     // Alpha factor 1 and offset 0 leave alpha untouched; for red
                                     // on the left, 2 * 96 - 127.5 = 64.5 reads back as 64.
                                     setVec4(c, fxContrast::kFactor, 2, 2, 2, 1);
                                     setVec4(c, fxContrast::kOffset, -0.5f, -0.5f, -0.5f, 0);
                                   });
       },
       // 2 * v - 127.5, alpha kept.
       {{1, 1, {64, 192, 128, 200}}, {6, 6, {192, 64, 128, 50}}}},
      {"fxDisplace2D with red 0 and distance 0 reproduces the image",
       [](Bench& b) {
         // The second input is the displacement map; with distance 0 its contents must not matter.
         return effect<fxDisplace2D>({&b.image(8, 8, halves(8, kOrange, kTeal)), &b.uniform(8, 8, {0, 90, 0, 255})},
                                     [](fxDisplace2D& d) { setVec2(d, fxDisplace2D::kDistance, 0, 0); });
       },
       {{1, 1, kOrange}, {6, 6, kTeal}}},
      {"fxDisplace2D shifts by distance.y along the angle offset",
       [](Bench& b) {
         // Offset 25 hundredths at angle pi/2: a quarter of the width to the right.
         return effect<fxDisplace2D>({&b.image(8, 8, halves(8, kOrange, kTeal)), &b.uniform(8, 8, {0, 0, 0, 255})},
                                     [](fxDisplace2D& d) {
                                       // Over 8 columns a quarter is 2 pixels: probe (1, 1)
                                       // samples column 3 and stays orange, probe (2, 1) samples
                                       // column 4 and turns teal.
                                       setVec2(d, fxDisplace2D::kDistance, 0, 25);
                                       setVec2(d, fxDisplace2D::kAngle, 0, 1.5707963f);
                                       // Edge clamping is on, so pixels whose source falls past
                                       // the right border repeat the border colour instead of
                                       // wrapping.
                                       setInt(d, fxDisplace2D::kClampEdges, 1);
                                     });
       },
       {{1, 1, kOrange}, {2, 1, kTeal}, {6, 6, kTeal}}},
      {"RenderDisplace2DHeight over a flat map does not move the image",
       [](Bench& b) {
         // A uniform height map has no slope anywhere, so any strength and radius leave every
         // pixel where it was.
         return effect<RenderDisplace2DHeight>(
             {&b.image(8, 8, halves(8, kOrange, kTeal)), &b.uniform(8, 8, {100, 100, 100, 255})},
             [](RenderDisplace2DHeight& d) {
               setVec2(d, RenderDisplace2DHeight::kStrength, 0.5f, 0.5f);
               setVec2(d, RenderDisplace2DHeight::kRadius, 2, 2);
             });
       },
       {{1, 1, kOrange}, {3, 5, kOrange}, {4, 2, kTeal}, {6, 6, kTeal}}},
      {"RenderDisplace2DHeight with radius 0 stays finite and unmoved",
       [](Bench& b) {
         // The height map rises by 30 per column in red; with radius 0 the probes beside the
         // colour border must still show the border unmoved.
         return effect<RenderDisplace2DHeight>(
             {&b.image(8, 8, halves(8, kOrange, kTeal)), &b.image(8, 8,
                                                                  [](int x, int) {
                                                                    return RGBA{x * 30, 0, 0, 255};
                                                                  })},
             [](RenderDisplace2DHeight& d) { setVec2(d, RenderDisplace2DHeight::kRadius, 0, 0); });
       },
       {{3, 1, kOrange}, {4, 6, kTeal}}},
      // ---- blurs ----
      {"fxPS2Blur keeps a uniform image",
       [](Bench& b) {
         // Probes at a corner, the middle and near the right edge show that border taps do not
         // darken or tint a flat image.
         return effect<fxPS2Blur>({&b.uniform(16, 16, {90, 160, 220, 255})});
       },
       {{0, 0, {90, 160, 220, 255}}, {8, 8, {90, 160, 220, 255}}, {15, 3, {90, 160, 220, 255}}}},
      {"fxPS2Blur with stepDivisor 0 only scales and offsets",
       [](Bench& b) {
         // Each half is a single colour, so with no tap spread the probes read only the per-pass
         // scale and offset.
         return effect<fxPS2Blur>({&b.image(8, 8, halves(8, {200, 100, 0, 255}, {0, 40, 80, 255}))}, [](fxPS2Blur& f) {
           // For red on the left, 0.25 * 200 + 38.25 = 88.25 reads as 88; alpha 0.25 * 255 + 38.25
           // = 102.
           setInt(f, fxPS2Blur::kStepDivisor, 0);
           setFloat(f, fxPS2Blur::kGlowFactor, 0.5f);
           setFloat(f, fxPS2Blur::kOffset, 0.1f);
         });
       },
       // 0.5 * v + 25.5 in both passes: 0.25 v + 38.25.
       {{3, 3, {88, 63, 38, 102}}, {4, 3, {38, 48, 58, 102}}}},
      {"RenderDirectionalBlur at angle 0 blurs horizontally only",
       [](Bench& b) {
         // A step of one seventeenth of the width is one pixel per tap, so each neighbour of the
         // dot shows one tap weight.
         return effect<RenderDirectionalBlur>({&b.image(17, 17, dot())}, [](RenderDirectionalBlur& d) {
           setVec2(d, RenderDirectionalBlur::kDirection, 1.0f / 17, 0);
         });
       },
       // 255 * N, 255 * G[0] * N, 255 * G[7] * N; nothing above or below.
       {{8, 8, {25, 25, 25, 255}},
        {9, 8, {24, 24, 24, 255}},
        {7, 8, {24, 24, 24, 255}},
        {16, 8, {5, 5, 5, 255}},
        {8, 9, {0, 0, 0, 255}},
        {8, 5, {0, 0, 0, 255}}}},
      {"RenderDirectionalBlur at angle pi/2 blurs vertically only",
       [](Bench& b) {
         // Same step as the horizontal row, turned a quarter circle, so the spread moves from the
         // row through the dot to its column.
         return effect<RenderDirectionalBlur>({&b.image(17, 17, dot())}, [](RenderDirectionalBlur& d) {
           setVec2(d, RenderDirectionalBlur::kDirection, 1.0f / 17, 0);
           setFloat(d, RenderDirectionalBlur::kAngle, 1.5707963f);
         });
       },
       {{8, 8, {25, 25, 25, 255}},
        {8, 9, {24, 24, 24, 255}},
        {8, 7, {24, 24, 24, 255}},
        {9, 8, {0, 0, 0, 255}},
        {5, 8, {0, 0, 0, 255}}}},
      {"RenderRadialBlur keeps its centre pixel and sets alpha 1",
       [](Bench& b) {
         // The centre pixel alone is red, so any red elsewhere came from the blur's taps.
         return effect<RenderRadialBlur>(
             {&b.image(9, 9,
                       [](int x, int y) {
                         return x == 4 && y == 4 ? RGBA{255, 0, 0, 128} : RGBA{0, 0, 255, 128};
                       })},
             [](RenderRadialBlur& r) { setInt(r, RenderRadialBlur::kStepDivisor, 4); });
       },
       {{4, 4, {255, 0, 0, 255}}},
       1,
       [](const Image& img) {  // away from the centre the taps mix
         // Column 0 of the centre row lies away from the centre, where red from the middle pixel
         // must be mixed in.
         EXPECT_EQ(img.at(0, 4).a, 255);
         EXPECT_GT(img.at(0, 4).r, 0);
       }},
      {"RenderHalfRadialBlur keeps its centre pixel; stepDivisor 0 is no blur",
       [](Bench& b) {
         // Same red dot as the radial row; here stepDivisor 0 keeps every tap on the pixel itself.
         return effect<RenderHalfRadialBlur>(
             {&b.image(9, 9,
                       [](int x, int y) {
                         return x == 4 && y == 4 ? RGBA{255, 0, 0, 128} : RGBA{0, 0, 255, 128};
                       })},
             [](RenderHalfRadialBlur& r) {
               // The offset of 0.2 adds 51 (0.2 * 255) to every channel, which is why the blue
               // surround also reads 51 in red.
               setInt(r, RenderHalfRadialBlur::kStepDivisor, 0);
               setFloat(r, RenderHalfRadialBlur::kOffset, 0.2f);
             });
       },
       // One-sided weights: N * (1 + 4.53) = 0.55 of the colour, plus 51.
       {{4, 4, {192, 51, 51, 255}}, {3, 4, {51, 51, 192, 255}}}},
      // ---- depth: near 1, far 10; columns at eye distances 2, 5 and 8 ----
      {"RenderDepthToColor maps begin to black and end to white",
       [](Bench& b) {
         // Six columns give two of each distance, so the probes hit 2, 5 and 8 exactly.
         return effect<RenderDepthToColor>({&b.image(6, 2, halves(6, kOrange, kTeal), columnDepths)},
                                           [](RenderDepthToColor& d) {
                                             // Clip planes match the ones columnDepths used, so
                                             // the effect recovers distances 2, 5 and 8; with
                                             // begin 2 and end 8, distance 5 is (5 - 2) / 6 = half
                                             // way, hence 128 within tolerance 2.
                                             setFloat(d, RenderDepthToColor::kNearClip, 1);
                                             setFloat(d, RenderDepthToColor::kFarClip, 10);
                                             setFloat(d, RenderDepthToColor::kBegin, 2);
                                             setFloat(d, RenderDepthToColor::kEnd, 8);
                                           });
       },
       {{0, 0, {0, 0, 0, 255}}, {2, 1, {128, 128, 128, 255}}, {5, 0, {255, 255, 255, 255}}},
       2},
      {"RenderDepthToColor with begin = end is a step there",
       [](Bench& b) {
         // Begin and end both at 5: columns at distance 2 fall before the step and read black,
         // columns at 8 fall after it and read white.
         return effect<RenderDepthToColor>({&b.image(6, 2, halves(6, kOrange, kTeal), columnDepths)},
                                           [](RenderDepthToColor& d) {
                                             setFloat(d, RenderDepthToColor::kNearClip, 1);
                                             setFloat(d, RenderDepthToColor::kFarClip, 10);
                                             setFloat(d, RenderDepthToColor::kBegin, 5);
                                             setFloat(d, RenderDepthToColor::kEnd, 5);
                                           });
       },
       {{0, 0, {0, 0, 0, 255}}, {5, 0, {255, 255, 255, 255}}}},
      {"DepthOfField is sharp at the focus and blurred a range away",
       [](Bench& b) {
         // The first input is uniform red whatever the split; the second is uniform blue, so
         // probes read red where the first input is kept and blue where the second is used.
         return effect<DepthOfField>({&b.image(6, 2, halves(6, {255, 0, 0, 128}, {255, 0, 0, 128}), columnDepths),
                                      &b.uniform(6, 2, {0, 0, 255, 255})},
                                     [](DepthOfField& d) {
                                       // Column 2 sits at the focus distance 5 and stays red;
                                       // columns 0 and 5 are 3 away, twice the range of 1.5, and
                                       // take the blue.
                                       setFloat(d, DepthOfField::kFocusDistance, 5);
                                       setFloat(d, DepthOfField::kFocusRange, 1.5f);
                                       setVec2(d, DepthOfField::kClipRange, 1, 10);
                                     });
       },
       {{2, 0, {255, 0, 0, 255}}, {0, 1, {0, 0, 255, 255}}, {5, 1, {0, 0, 255, 255}}}},
      {"DepthOfField with focusRange 0 is blurred away from the focus, finite",
       [](Bench& b) {
         // Focus range 0 must still give finite weights: the probes away from the focus expect
         // pure blue, not undefined values.
         return effect<DepthOfField>({&b.image(6, 2, halves(6, {255, 0, 0, 128}, {255, 0, 0, 128}), columnDepths),
                                      &b.uniform(6, 2, {0, 0, 255, 255})},
                                     [](DepthOfField& d) {
                                       setFloat(d, DepthOfField::kFocusDistance, 5);
                                       setFloat(d, DepthOfField::kFocusRange, 0);
                                       setVec2(d, DepthOfField::kClipRange, 1, 10);
                                     });
       },
       {{0, 1, {0, 0, 255, 255}}, {5, 1, {0, 0, 255, 255}}}},
      {"RenderSSAO with 0 passes outputs initSum clamped",
       [](Bench& b) {
         // The second input's colours differ by half, so any sample of it would show up as a
         // difference between the probes.
         return effect<RenderSSAO>({&b.image(6, 2, halves(6, kOrange, kTeal), columnDepths),
                                    &b.image(6, 2, halves(6, {20, 200, 90, 255}, {240, 10, 160, 255}))},
                                   [](RenderSSAO& o) {
                                     setInt(o, RenderSSAO::kPasses, 0);
                                     // With no passes the output is initSum alone: 0.25 * 255 =
                                     // 63.75, read as 64 in every channel.
                                     setFloat(o, RenderSSAO::kInitSum, 0.25f);
                                     setVec2(o, RenderSSAO::kClipRange, 1, 10);
                                   });
       },
       {{0, 0, {64, 64, 64, 255}}, {5, 1, {64, 64, 64, 255}}}},
      {"RenderSSAO over a flat depth adds no occlusion; initSum above 1 clamps",
       [](Bench& b) {
         // Every pixel lies at distance 5 (window depth 10 / 9 * 0.8, about 0.889), so no
         // neighbour is nearer than another.
         return effect<RenderSSAO>(
             {&b.image(8, 8, halves(8, kOrange, kTeal), [](int, int) { return depthOfDistance(5, 1, 10); }),
              &b.image(8, 8,
                       [](int x, int y) {
                         // A second input that varies in x and y, so any of its values reaching
                         // the output would make the probes differ.
                         return RGBA{x * 30, y * 30, 128, 255};
                       })},
             [](RenderSSAO& o) {
               setInt(o, RenderSSAO::kPasses, 4);
               // With no occlusion added the result is initSum alone: 0.3 * 255 = 76.5, read as
               // 77.
               setFloat(o, RenderSSAO::kInitSum, 0.3f);
               setVec2(o, RenderSSAO::kClipRange, 1, 10);
             });
       },
       {{0, 0, {77, 77, 77, 255}}, {4, 4, {77, 77, 77, 255}}, {7, 7, {77, 77, 77, 255}}}},
      {"RenderMotionBlur without a camera (identity matrices) returns the input",
       [](Bench& b) {
         // The strength is high, so any camera motion left over would visibly move the halves.
         return effect<RenderMotionBlur>({&b.image(8, 8, halves(8, kOrange, kTeal), columnDepths)},
                                         [](RenderMotionBlur& m) { setFloat(m, RenderMotionBlur::kStrength, 4); });
       },
       {{0, 0, kOrange}, {3, 5, kOrange}, {4, 2, kTeal}, {7, 7, kTeal}}},
  };
  // Returned by reference; the table lives until the program ends.
  return table;
}

using EffectsGLTest = RenderGLTest;

// Rows run in table order inside one test, each traced by its name so a failure points at its row.
TEST_F(EffectsGLTest, EveryEffectProbesAsExpected) {
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    Bench bench;
    std::unique_ptr<RenderOperator> op = row.make(bench);
    op->update();
    checkGLErrors();
    // A zero texture here would make every probe below meaningless, so the row stops.
    ASSERT_NE(op->colorTexture(), 0u);
    const Image img = readTexture(op->colorTexture());
    for (const Probe& p : row.probes) {
      SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
      EXPECT_TRUE(near(img.at(p.x, p.y), p.want, row.tolerance));
    }
    if (row.check) row.check(img);
    // Each effect must leave the default framebuffer bound when it returns.
    EXPECT_EQ(boundFramebuffer(), 0);
  }
}

// Takes each dimension as the larger of image and map: 512 x 256 over 256 x 512 gives a 512 x 512
// texture, yet the size reported downstream is the image's.
TEST_F(EffectsGLTest, Displace2DDrawsTheLargerSizeButReportsInputZerosSize) {
  struct Case {
    RenderSize image, map, texture;
  };
  const Case cases[] = {
      {{512, 256}, {256, 512}, {512, 512}},
      {{64, 64}, {128, 128}, {128, 128}},
      {{128, 128}, {64, 64}, {128, 128}},
  };
  for (const Case& c : cases) {
    // Traces width only; the three cases differ in it.
    SCOPED_TRACE(std::to_string(c.image.width) + " over " + std::to_string(c.map.width));
    Bench b;
    auto op = effect<fxDisplace2D>(
        {&b.uniform(c.image.width, c.image.height, kOrange), &b.uniform(c.map.width, c.map.height, kTeal)});
    op->update();
    const Image img = readTexture(op->colorTexture());
    // The extra parentheses keep the braced initialiser's comma out of the macro's argument split.
    EXPECT_EQ((RenderSize{img.width, img.height}), c.texture);
    // What follows sizes itself by the image, not by the map.
    EXPECT_EQ(op->outputSize(), c.image);
  }
}

// Tap steps below 0.001 are too short for rotateAroundAxis to turn: the blur
// runs along the unturned axes. Vertical stripes one pixel wide, linearly
// filtered, show any sideways component of either axis.
TEST_F(EffectsGLTest, DirectionalBlurWithStepsBelowAThousandthDoesNotTurnItsAxes) {
  const RGBA black{0, 0, 0, 255}, white{255, 255, 255, 255};
  auto stripes = [&](int x, int) { return x % 2 ? white : black; };
  // Both image and effect live on the lambda's stack; the read happens before they are destroyed.
  auto blur = [&](float step, float angle) {
    StandInImage image(256, 8, stripes, nullptr, GL_LINEAR);
    Plain<RenderDirectionalBlur> op;
    op.addInput(&image);
    // Both axes get the same step, so only the angle separates the turned and unturned cases.
    setVec2(op, RenderDirectionalBlur::kDirection, step, step);
    setFloat(op, RenderDirectionalBlur::kAngle, angle);
    setFloat(op, RenderDirectionalBlur::kScale, 1);
    op.update();
    checkGLErrors();
    return readTexture(op.colorTexture());
  };
  // At a step of 0.0005 the angle 1 must change nothing, so the two images are compared with
  // tolerance 0.
  const Image turned = blur(0.0005f, 1), unturned = blur(0.0005f, 0);
  // The unturned blur does blur: the first axis runs across the stripes.
  EXPECT_LT(unturned.at(101, 4).r, 250);
  // Eight columns around 101 cover both stripe colours several times over.
  for (int x = 96; x < 104; ++x) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(near(turned.at(x, 4), unturned.at(x, 4), 0));
  }
  // At 0.001 the axes turn: the second one now crosses the stripes too.
  EXPECT_FALSE(near(blur(0.001f, 1).at(101, 4), blur(0.001f, 0).at(101, 4), 2));
}

// The magnify part checks edges against the source colours and a blended middle column; the minify
// part checks averaging; the last part checks that the input's filter survives.
TEST_F(EffectsGLTest, ResizeMagnifiesLinearlyMinifiesThroughMipmapsAndKeepsTheInputFilter) {
  // Magnify 2 x 1 (black, white) to 8 x 2: the middle columns blend.
  StandInImage pair(
      2, 1,
      [](int x, int) {
        return x == 0 ? RGBA{0, 0, 0, 255} : RGBA{255, 255, 255, 255};
      },
      nullptr, GL_LINEAR);
  Plain<fxResize> up;
  up.addInput(&pair);
  setInt(up, fxResize::kWidth, 8);
  setInt(up, fxResize::kHeight, 2);
  up.update();
  EXPECT_EQ((up.outputSize()), (RenderSize{8, 2}));
  Image img = readTexture(up.colorTexture());
  ASSERT_EQ(img.width, 8);
  EXPECT_TRUE(near(img.at(0, 0), {0, 0, 0, 255}, 1));
  EXPECT_TRUE(near(img.at(7, 0), {255, 255, 255, 255}, 1));
  // Column 3 of 8 lies between the two source texels, so it must be neither near black nor near
  // white.
  EXPECT_GT(img.at(3, 0).r, 40);
  EXPECT_LT(img.at(3, 0).r, 215);

  // Minify a one-pixel checker 16 x 16 to 4 x 4: every pixel is mid-grey
  // (nearest filtering without mipmaps would give black or white).
  StandInImage checker(16, 16, [](int x, int y) {
    // Neighbouring pixels alternate, so any 4 x 4 block of the 16 x 16 averages to 127.5, read as
    // 128 within 2.
    const int v = (x + y) % 2 ? 255 : 0;
    return RGBA{v, v, v, 255};
  });
  Plain<fxResize> down;
  down.addInput(&checker);
  setInt(down, fxResize::kWidth, 4);
  setInt(down, fxResize::kHeight, 4);
  down.update();
  img = readTexture(down.colorTexture());
  ASSERT_EQ(img.width, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(near(img.at(x, y), {128, 128, 128, 255}, 2));

  GLint minFilter = 0;
  // The checker was made with the default GL_NEAREST, so a different value here means the resize
  // left its own filter on the input.
  glBindTexture(GL_TEXTURE_2D, checker.colorTexture());
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  // Rebinding 0 leaves no texture bound for whatever runs next.
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(minFilter, GL_NEAREST);
  checkGLErrors();
}

// The matrices scale x, y and z by 2 and the inverse halves them; camera id 3 is used throughout.
TEST_F(EffectsGLTest, MotionBlurIsZeroForAnUnmovingCameraDrawnTwiceAFrameAndBlursAMovingOne) {
  // Columns of three colours, so that a horizontal shift changes pixels.
  StandInImage image(
      12, 4,
      [](int x, int) {
        // Four columns per colour over twelve columns, so each border between colours lies inside
        // the image.
        const RGBA c[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        return c[(x / 4) % 3];
      },
      [](int, int) { return 0.5f; });
  Plain<RenderMotionBlur> blur;
  blur.addInput(&image);
  DemoContext& ctx = DemoContext::instance();
  Matrix4 viewProjection = kIdentity, inverse = kIdentity, moved = kIdentity;
  // Indices 0, 5 and 10 are the diagonal of a column-major 4 x 4 matrix.
  for (int i : {0, 5, 10}) viewProjection.m[i] = 2, inverse.m[i] = 0.5f;
  moved = viewProjection;
  // Index 12 is the x translation in column-major order.
  moved.m[12] = 0.5f;  // the previous frame saw everything shifted right

  // Two frames of one camera, registered twice in each (two scenes).
  for (int frame = 0; frame < 2; ++frame) {
    // Each frame registers the same camera twice, as two scenes would, so the previous-frame
    // matrices must come from the earlier frame, not from the repeat within a frame.
    ctx.beginFrame();
    ctx.setCameraMatrices(3, viewProjection, inverse);
    ctx.setCameraMatrices(3, viewProjection, inverse);
  }
  blur.update();
  Image img = readTexture(blur.colorTexture());
  for (int x = 0; x < 12; ++x) EXPECT_TRUE(near(img.at(x, 1), image.at(x), 1)) << x;

  // One frame with the shifted camera, then one with the current camera registered twice, so the
  // previous frame differs from the current one.
  ctx.beginFrame();
  ctx.setCameraMatrices(3, moved, inverse);
  ctx.beginFrame();
  ctx.setCameraMatrices(3, viewProjection, inverse);
  ctx.setCameraMatrices(3, viewProjection, inverse);
  blur.update();
  img = readTexture(blur.colorTexture());
  // Colours now mix across the column borders.
  const RGBA mixed = img.at(3, 1);
  // Column 3 is red in the input; green or blue in it means a neighbouring column was blended in.
  EXPECT_GT(mixed.g + mixed.b, 20);
  checkGLErrors();
}

TEST_F(EffectsGLTest, EffectsGiveTheirTexturesBackWhenDestroyedAndBorrowBetweenPassesOnly) {
  StandInImage image(24, 8, halves(24, kOrange, kTeal));
  // The pool is a single shared instance, so entries from earlier tests may already be there.
  RenderTexturePool& pool = RenderTexturePool::instance();
  auto held = [&] {
    int n = 0;
    for (size_t i = 0; i < pool.size(); ++i)
      n += pool.at(i)->width == 24 && pool.at(i)->height == 8 ? pool.at(i)->useCount : 0;
    return n;
  };
  // A baseline, since earlier tests may have left 24 x 8 textures in use.
  const int before = held();
  {
    // Built directly rather than through Plain, so its destructor at the end of this block is what
    // returns the texture.
    fxPS2Blur blur;
    blur.addInput(&image);
    blur.update();
    // Only the output is held after the update; the texture between the
    // passes went back.
    EXPECT_EQ(held(), before + 1);
  }
  // After destruction the count must return exactly to the baseline.
  EXPECT_EQ(held(), before);
}

}  // namespace
}  // namespace pelmar::testing
