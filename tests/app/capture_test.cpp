// Offline rendering (--capture, --video): every frame of the span at its own
// exact time under numbered names, ffmpeg fed with the frames and the music,
// and a clear refusal when ffmpeg is missing.
#include <gtest/gtest.h>
#include <png.h>

#include "app/capture.h"
#include "app/progress_bar.h"
#include "app_test_util.h"

namespace pelmar::testing {
namespace {

// Frames are counted from the span's length times the rate, and a part frame counts as a whole
// one: 0 to 2.01 s at 25 fps gives 51. A product a hair over a whole number must not gain a frame:
// (0.3 - 0.1) * 10 is 2.0000000000000004 in doubles, and it still gives 2. An empty span or a
// reversed one gives 0.
TEST(CaptureSpan, FrameCountHoldsEveryFrameBeforeTheEndWithoutRoundingGains) {
  struct Case {
    double from, to;
    int fps;
    int64_t frames;
  } cases[] = {
      {0, 2, 30, 60},    {1, 3, 25, 50}, {0, 2.01, 25, 51},  // a part frame counts
      {0.1, 0.3, 10, 2},                                     // (0.3 - 0.1) * 10 is 2.0000000000000004 in doubles
      {0, 0.001, 60, 1}, {5, 5, 30, 0},  {5, 4, 30, 0},
  };
  for (const Case& c : cases) {
    const CaptureSpan span{c.from, c.to, c.fps};
    EXPECT_EQ(captureFrameCount(span), c.frames) << c.from << ".." << c.to << " at " << c.fps;
  }
  // Frame n is drawn at from + n / fps. For 1 to 3 s at 25 fps, frame 49 is at 2.96 s, the last
  // frame before the end.
  EXPECT_DOUBLE_EQ(captureFrameTime({1, 3, 25}, 49), 1 + 49.0 / 25);
  // Numbers are padded to six digits, and a longer number keeps all of its digits.
  EXPECT_EQ(captureFrameName(7), "frame_000007.png");
  EXPECT_EQ(captureFrameName(1234567), "frame_1234567.png");
}

TEST(CaptureProgress, LineShowsTheShareTheRateAndTheTimeLeftAtTheRateSoFar) {
  // Five of twenty frames done in 10 s: 25% fills 2 of the 10 cells, the rate is 0.5/s, and the 15
  // frames left take 30 s at that rate. With nothing done the rate is 0, so the time left is shown
  // as "?".
  EXPECT_EQ(ProgressBar::line(5, 20, 10.0, "frames", 10), "[##........]  25%  5/20 frames  0.5/s  0:30 left");
  EXPECT_EQ(ProgressBar::line(0, 20, 0.0, "frames", 4), "[....]   0%  0/20 frames  0.0/s  ? left");
  // 3725 s is 1 h, 2 min and 5 s.
  EXPECT_EQ(ProgressBar::formatDuration(3725), "1:02:05");
}

class CaptureBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(PELMAR_BINARY_DIR) + "/pelmar")) << "build the pelmar target first";
    // Red rises by 50 a second, so each frame's red says which time it was drawn at.
    ShowBytes s;
    s.i32(0).i32(1).append(animatedScreenTarget(50));
    // The timeline holds one clip from 0 s to 10 s, which is why the end capture below straddles
    // 10 s.
    s.append(timelineTail({{{1, 0, 10}}}));
    dir_.write("data.bin", compress(s.bytes));
  }
  // Decodes the PNG as RGBA and returns the red byte of its centre pixel. An unreadable file gives
  // -1, which none of the expected values match.
  static int redAt(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return -1;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return -1;
    return px[(image.height / 2 * image.width + image.width / 2) * 4];
  }
  ScratchDir dir_;
};

TEST_F(CaptureBinaryTest, TwoSecondsAtTwentyFiveFpsGiveFiftyNumberedFramesEachAtItsOwnTime) {
  // 1 to 3 s at 25 fps is 50 frames, numbered 0 to 49.
  const ProcessResult r = runPelmar("--capture frames --fps 25 --from 1 --to 3 --size 16x16", dir_.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir_.file("frames"))) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 50);
  for (int i : {0, 1, 24, 49}) {
    const std::string file = dir_.file("frames/" + captureFrameName(i));
    ASSERT_TRUE(fs::exists(file)) << file << "\n" << r.output;
    // Frame i is drawn at 1 + i/25 s, so its red is 50 × that time: frame 0 gives 50 and frame 49
    // gives 98. The tolerance of 1 allows for rounding.
    EXPECT_NEAR(redAt(file), 50 * (1 + i / 25.0), 1) << "frame " << i;
  }
  // The end of the span (3 s) is not drawn.
  EXPECT_FALSE(fs::exists(dir_.file("frames/" + captureFrameName(50))));
  EXPECT_NE(r.output.find("frames: 50 frames"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("50/50 frames"), std::string::npos) << "no progress shown:\n" << r.output;

  // Each frame starts from black: past the clip's end nothing is drawn, and
  // the frame is black, not the one before it.
  const ProcessResult end =
      runPelmar("--capture end --fps 10 --from 9.85 --to 10.25 --size 16x16", dir_.path().string());
  ASSERT_EQ(end.code, 0) << end.output;
  // At 10 fps from 9.85 s, frame 1 is at 9.95 s, inside the clip. Frame 3 is at 10.15 s, past the
  // clip's end.
  EXPECT_GT(redAt(dir_.file("end/" + captureFrameName(1))), 200);
  EXPECT_EQ(redAt(dir_.file("end/" + captureFrameName(3))), 0);
}

TEST_F(CaptureBinaryTest, VideoHoldsEveryFrameAndTheMusicOrIsRefusedWithoutFfmpeg) {
  const ProcessResult refused =
      runPelmar("--video v.mp4 --fps 10 --to 1 --size 16x16", dir_.path().string(), "export PATH=/nonexistent");
  EXPECT_EQ(refused.code, 1) << refused.output;
  EXPECT_NE(refused.output.find("--video needs ffmpeg, which is not on PATH"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(dir_.file("v.mp4")));

  // The rest of the test needs ffmpeg, and lame for the tone.
  ASSERT_FALSE(findOnPath("ffmpeg").empty()) << "ffmpeg is missing: run scripts/install-deps";
  // Three seconds of tone at 44100 Hz, longer than the 2.5 s the video reaches.
  const std::string tone = encodeToneMp3(dir_, "tone", 3 * 44100);
  ASSERT_FALSE(tone.empty()) << "lame is missing: run scripts/install-deps";
  const ProcessResult r =
      runPelmar("--video v.mp4 --music tone.mp3 --fps 10 --from 0.5 --to 2.5 --size 32x18", dir_.path().string());
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("v.mp4: 20 frames at 10 fps, with the music"), std::string::npos) << r.output;
  std::string probe;
  const std::string cmd =
      "ffprobe -v error -count_frames -show_entries stream=codec_type,width,height,nb_read_frames "
      "-of csv=p=0 '" +
      dir_.file("v.mp4") + "'";
  // If popen fails, probe stays empty, so both expectations below fail and print it.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) probe += buffer;
    pclose(p);
  }
  EXPECT_NE(probe.find("video,32,18,20"), std::string::npos) << probe;
  EXPECT_NE(probe.find("audio"), std::string::npos) << probe;
}

}  // namespace
}  // namespace pelmar::testing
