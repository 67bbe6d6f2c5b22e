// The bundled music as the build makes it: encoded with its gapless tag (it
// decodes to exactly the length synthesized) and with a beat in the low band
// that the show's spectrum can follow.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/audio.h"

namespace pelmar {
namespace {

TEST(BundledMusic, DecodesToItsExactLengthWithABeatInTheLowBand) {
  const std::string path = std::string(PELMAR_BINARY_DIR) + "/demo/solvanth.mp3";
  ASSERT_TRUE(std::filesystem::exists(path)) << "build the demo-music target first (needs lame: scripts/install-deps)";
  MusicStream music;
  std::string error;
  ASSERT_TRUE(music.open(path, true, error)) << error;
  // 62 bars at 124 beats per minute and 2.5 s of ring-out: 122.5 s, to the
  // sample, only when the encoder's delay and padding are in its tag.
  EXPECT_EQ(music.length(), uint64_t(122.5 * 44100) * MusicStream::kBytesPerFrame);

  // In the first drop (bar 16 on), the low band (a one-pole low-pass near
  // 150 Hz) holds far more energy in the 60 ms after each beat than in the
  // 60 ms half a beat later.
  const double beat = 60.0 / 124.0, drop = 16 * 4 * beat;
  const int window = int(0.06 * 44100);
  auto lowEnergy = [&](double from) {
    std::vector<float> block(size_t(2 * window));
    music.samplesAt(from + 0.06, block.data(), window);
    double low = 0, energy = 0;
    const double a = 1 - std::exp(-2 * M_PI * 150.0 / 44100);
    for (int i = 0; i < window; ++i) {
      low += a * (0.5 * (block[size_t(2 * i)] + block[size_t(2 * i + 1)]) - low);
      energy += low * low;
    }
    return energy;
  };
  double onBeat = 0, offBeat = 0;
  for (int b = 0; b < 32; ++b) {
    onBeat += lowEnergy(drop + b * beat);
    offBeat += lowEnergy(drop + (b + 0.5) * beat);
  }
  EXPECT_GT(onBeat, 2.5 * offBeat) << "on the beat " << onBeat << ", between beats " << offBeat;
}

}  // namespace
}  // namespace pelmar
