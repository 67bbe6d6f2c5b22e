// Layer2D placement and blending, and BitmapToRender uploads.
#include "plain_operators.h"
#include "render/render_layers.h"
#include "render/render_sources.h"
#include "render/render_target.h"
#include "render_test_support.h"

namespace pelmar::testing {
namespace {

class LayerGLTest : public RenderGLTest {
 protected:
  // A screen target cleared to opaque black becomes the output.
  void startScreen() {
    screen_ = std::make_unique<Plain<RenderTarget>>();
    setInt(*screen_, RenderTarget::kMode, 0);
    screen_->draw();
    checkGLErrors();
  }
  // A bitmap upload without mipmaps, sampled with `filter`.
  static void plainUpload(BitmapToRender& upload, TestBitmap& bitmap, GLint filter = GL_NEAREST) {
    setInt(upload, BitmapToRender::kMipmaps, 0);
    setInt(upload, BitmapToRender::kMagFilter, filter);
    upload.addInput(&bitmap);
  }
  // A plain upload of a white w x h bitmap, both kept by the fixture.
  BitmapToRender& whiteUpload(int32_t w, int32_t h) {
    white_ = std::make_unique<TestBitmap>(w, h);
    white_->fill(255, 255, 255);
    whiteUpload_ = std::make_unique<Plain<BitmapToRender>>();
    plainUpload(*whiteUpload_, *white_);
    return *whiteUpload_;
  }
  // Columns [x0, x1) of row y have `inside`, the rest `outside`.
  static void expectSpan(const Image& img, int y, int x0, int x1, RGBA inside, RGBA outside) {
    for (int x = 0; x < img.width; ++x) {
      SCOPED_TRACE(x);
      EXPECT_TRUE(near(img.at(x, y), x >= x0 && x < x1 ? inside : outside, 1));
    }
  }
  std::unique_ptr<RenderTarget> screen_;
  std::unique_ptr<TestBitmap> white_;
  std::unique_ptr<BitmapToRender> whiteUpload_;
};

TEST_F(LayerGLTest, DefaultLayerCoversTheOutputExactly) {
  startScreen();
  BitmapToRender& upload = whiteUpload(2, 2);
  Plain<Layer2D> layer;
  layer.addInput(&upload);
  layer.draw();
  checkGLErrors();

  const Image img = readWindow();
  for (int y : {0, 31, 63}) expectSpan(img, y, 0, 64, {255, 255, 255, 255}, {});
  for (int y = 0; y < 64; ++y) {
    EXPECT_TRUE(near(img.at(0, y), {255, 255, 255, 255}, 1));
    EXPECT_TRUE(near(img.at(63, y), {255, 255, 255, 255}, 1));
  }
}

// fitWidth 0: the layer keeps the input's aspect at the output's height, centred.
TEST_F(LayerGLTest, FourByThreeLayerOnSixteenByNineOutputIsCentredAtFullHeight) {
  useSize(64, 36);
  DemoContext::instance().setScreenSize(64, 36);
  startScreen();
  BitmapToRender& upload = whiteUpload(4, 3);
  Plain<Layer2D> layer;
  setInt(layer, Layer2D::kFitWidth, 0);
  layer.addInput(&upload);
  layer.draw();
  checkGLErrors();

  // Base width 36 * 4/3 = 48 pixels, offset (64 - 48) / 2 = 8.
  const Image img = readWindow();
  for (int y : {0, 18, 35}) expectSpan(img, y, 8, 56, {255, 255, 255, 255}, {0, 0, 0, 255});
}

// Anchor (0.5, 0.5) at position (0, 0): the layer's top-right corner sits at
// the centre; a quarter turn counter-clockwise about it moves the lower-left
// quadrant to the lower right.
TEST_F(LayerGLTest, LayerRotatesAboutItsPositionWithTheAnchorPlacedThere) {
  startScreen();
  BitmapToRender& upload = whiteUpload(1, 1);
  Plain<Layer2D> layer;
  setVec2(layer, Layer2D::kScale, 0.5f, 0.5f);
  setVec2(layer, Layer2D::kAnchor, 0.5f, 0.5f);
  layer.addInput(&upload);

  layer.draw();
  checkGLErrors();
  Image img = readWindow();
  expectSpan(img, 8, 0, 32, {255, 255, 255, 255}, {0, 0, 0, 255});
  expectSpan(img, 40, 0, 0, {}, {0, 0, 0, 255});

  screen_->draw();
  checkGLErrors();
  setFloat(layer, Layer2D::kAngle, 90);
  layer.draw();
  checkGLErrors();
  img = readWindow();
  expectSpan(img, 8, 32, 64, {255, 255, 255, 255}, {0, 0, 0, 255});
  expectSpan(img, 40, 0, 0, {}, {0, 0, 0, 255});
}

// The vertex colour tints and fades; the blend factors come from the layer.
TEST_F(LayerGLTest, LayerColourAndBlendFactorsApply) {
  startScreen();
  BitmapToRender& upload = whiteUpload(1, 1);
  Plain<Layer2D> layer;
  setColor(layer, Layer2D::kColor, 255, 128, 0, 128);
  layer.addInput(&upload);
  layer.draw();
  checkGLErrors();
  EXPECT_TRUE(near(readWindow().at(20, 20), {128, 64, 0, 255}, 2));

  // Additive: ONE, ONE on colour.
  setInt(layer, Layer2D::kSrcRGB, GL_ONE);
  setInt(layer, Layer2D::kDstRGB, GL_ONE);
  layer.draw();
  checkGLErrors();
  EXPECT_TRUE(near(readWindow().at(20, 20), {255, 192, 0, 255}, 2));
}

TEST_F(LayerGLTest, LayerWithoutAnActiveTargetOrWithTwoInputsDrawsNothing) {
  BitmapToRender& upload = whiteUpload(1, 1);
  Plain<Layer2D> noOutput;
  noOutput.addInput(&upload);
  noOutput.draw();  // output size (0, 0)
  checkGLErrors();
  expectSpan(readWindow(), 32, 0, 0, {}, {0, 0, 0, 0});

  startScreen();
  Plain<Layer2D> twoInputs;
  twoInputs.addInput(&upload);
  twoInputs.addInput(&upload);
  twoInputs.draw();
  checkGLErrors();
  expectSpan(readWindow(), 32, 0, 0, {}, {0, 0, 0, 255});
}

// Bitmap row 0 is its top: it must end up at the top of the texture (GL's
// last row) and of the picture.
TEST_F(LayerGLTest, BitmapTopRowIsTheTextureTopRow) {
  TestBitmap bitmap(2, 2);
  bitmap.setPixel(0, 0, 255, 0, 0);
  bitmap.setPixel(1, 0, 255, 255, 0);
  bitmap.setPixel(0, 1, 0, 0, 255);
  bitmap.setPixel(1, 1, 0, 255, 0);
  Plain<BitmapToRender> upload;
  plainUpload(upload, bitmap);
  upload.update();
  checkGLErrors();
  EXPECT_EQ(upload.outputSize(), (RenderSize{2, 2}));
  const Image tex = readTexture(upload.colorTexture());
  EXPECT_TRUE(near(tex.at(0, 1), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(near(tex.at(1, 1), {255, 255, 0, 255}, 0));
  EXPECT_TRUE(near(tex.at(0, 0), {0, 0, 255, 255}, 0));
  EXPECT_TRUE(near(tex.at(1, 0), {0, 255, 0, 255}, 0));

  startScreen();
  Plain<Layer2D> layer;
  layer.addInput(&upload);
  layer.draw();
  checkGLErrors();
  const Image img = readWindow();
  EXPECT_TRUE(near(img.at(10, 50), {255, 0, 0, 255}, 1));  // top left
  EXPECT_TRUE(near(img.at(50, 10), {0, 255, 0, 255}, 1));  // bottom right
}

TEST_F(LayerGLTest, OneDimensionalUploadTakesTheBitmapsBottomRow) {
  TestBitmap bitmap(3, 2);
  bitmap.fill(255, 0, 0);
  bitmap.setPixel(0, 1, 10, 20, 30);
  bitmap.setPixel(1, 1, 40, 50, 60);
  bitmap.setPixel(2, 1, 70, 80, 90);
  Plain<BitmapToRender> upload;
  plainUpload(upload, bitmap);
  setInt(upload, BitmapToRender::kIs2D, 0);
  upload.update();
  checkGLErrors();
  const Image tex = readTexture(upload.colorTexture(), GL_TEXTURE_1D);
  ASSERT_EQ(tex.width, 3);
  EXPECT_TRUE(near(tex.at(0, 0), {10, 20, 30, 255}, 0));
  EXPECT_TRUE(near(tex.at(2, 0), {70, 80, 90, 255}, 0));
}

TEST_F(LayerGLTest, MipmappedUploadTakesItsMinFilterFromTheMipmapParameter) {
  TestBitmap bitmap(4, 4);
  bitmap.fill(1, 2, 3);
  struct Case {
    int32_t mipmaps;
    GLint wantMin;
  };
  for (const Case c : {Case{1, GL_NEAREST_MIPMAP_LINEAR}, Case{0, GL_NEAREST}}) {
    Plain<BitmapToRender> upload;
    upload.addInput(&bitmap);
    setInt(upload, BitmapToRender::kMipmaps, c.mipmaps);
    setInt(upload, BitmapToRender::kMagFilter, GL_NEAREST);
    setInt(upload, BitmapToRender::kMipmapMinFilter, GL_NEAREST_MIPMAP_LINEAR);
    upload.update();
    checkGLErrors();
    glBindTexture(GL_TEXTURE_2D, upload.colorTexture());
    GLint minFilter = 0, level1 = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(minFilter, c.wantMin);
    EXPECT_EQ(level1, c.mipmaps ? 2 : 0);
  }
}

// Without an input the upload forgets its size; with one again it uploads.
TEST_F(LayerGLTest, UploadFollowsItsInputAndReuploadsWhenInvalidated) {
  TestBitmap bitmap(2, 1);
  bitmap.fill(9, 9, 9);
  Plain<BitmapToRender> upload;
  plainUpload(upload, bitmap);
  upload.update();
  checkGLErrors();
  EXPECT_FALSE(upload.isDirty());
  bitmap.fill(200, 100, 50);
  bitmap.invalidate();  // reaches the upload through its dependents
  EXPECT_TRUE(upload.isDirty());
  upload.update();
  checkGLErrors();
  EXPECT_TRUE(near(readTexture(upload.colorTexture()).at(1, 0), {200, 100, 50, 255}, 0));

  Plain<BitmapToRender> orphan;
  orphan.update();
  EXPECT_EQ(orphan.outputSize(), RenderSize{});
  EXPECT_TRUE(orphan.isDirty());
}

}  // namespace
}  // namespace pelmar::testing
