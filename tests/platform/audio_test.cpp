// Tests of the music stream: decoding real MP3 files made by the encoder at
// test time (exact length, conversions, samples, resampling, failures), the
// heard position and syncs driven through render() with a manual clock, and
// playback on SDL's dummy output device.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/thread_fault.h"

namespace pelmar {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
constexpr int kFrames = 66150;  // 1.5 s at 44100 Hz
constexpr uint64_t kBytes = uint64_t{kFrames} * 8;

double leftTone(double t) { return 0.5 * std::sin(2 * kPi * 440 * t); }
double rightTone(double t) { return 0.5 * std::sin(2 * kPi * 660 * t); }

void put16(std::ofstream& f, uint16_t v) { f.put(char(v & 0xff)).put(char(v >> 8)); }
void put32(std::ofstream& f, uint32_t v) { put16(f, uint16_t(v & 0xffff)), put16(f, uint16_t(v >> 16)); }

// A 16-bit PCM WAV of `frames` frames; channel c of frame i is tone[c](i / rate).
void writeWav(const fs::path& path, int rate, int frames, const std::vector<std::function<double(double)>>& tones) {
  const int channels = static_cast<int>(tones.size());
  const uint32_t data = uint32_t(frames) * channels * 2;
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4), put32(f, 36 + data), f.write("WAVEfmt ", 8), put32(f, 16);
  put16(f, 1), put16(f, uint16_t(channels)), put32(f, uint32_t(rate));
  put32(f, uint32_t(rate * channels * 2)), put16(f, uint16_t(channels * 2)), put16(f, 16);
  f.write("data", 4), put32(f, data);
  for (int i = 0; i < frames; ++i)
    for (const auto& tone : tones) put16(f, uint16_t(int16_t(std::lround(tone(double(i) / rate) * 32767))));
}

// MP3 files shared by the tests of this file, made once with lame.
struct Mp3Files {
  fs::path dir, stereo, mono22050, text, empty, noise, wav, png;
  std::string skipReason;
};

// Removes the folder of the files when the test program ends.
struct TempDir {
  fs::path path;
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

const Mp3Files& files() {
  static TempDir temp;
  static const Mp3Files made = [] {
    Mp3Files m;
    if (std::system("command -v lame >/dev/null 2>&1") != 0) {
      m.skipReason = "the MP3 encoder 'lame' is not installed";
      return m;
    }
    char pattern[] = "/tmp/pelmar_audio_XXXXXX";
    m.dir = temp.path = mkdtemp(pattern);
    writeWav(m.dir / "stereo.wav", 44100, kFrames, {leftTone, rightTone});
    writeWav(m.dir / "mono.wav", 22050, kFrames / 2, {leftTone});
    m.stereo = m.dir / "stereo.mp3";
    m.mono22050 = m.dir / "mono22050.mp3";
    const std::string d = m.dir.string();
    const std::string encode = "lame --quiet -b 192 " + d + "/stereo.wav " + m.stereo.string() +
                               " && lame --quiet -m m --resample 22.05 -b 64 " + d + "/mono.wav " +
                               m.mono22050.string();
    if (std::system(encode.c_str()) != 0) m.skipReason = "lame failed: " + encode;
    m.text = m.dir / "notes.mp3";
    std::ofstream(m.text) << "these are not the droids you are looking for\n";
    m.empty = m.dir / "empty.mp3";
    std::ofstream{m.empty};
    // Files that are not MP3s under an MP3's name: bytes from a fixed
    // generator, a PCM WAV, and a PNG signature followed by PNG-like chunks.
    m.noise = m.dir / "noise.mp3";
    {
      std::ofstream f(m.noise, std::ios::binary);
      uint32_t x = 12345;
      for (int i = 0; i < 200000; ++i) f.put(char((x = x * 1664525u + 1013904223u) >> 24));
    }
    m.wav = m.dir / "wave.mp3";
    fs::copy_file(m.dir / "stereo.wav", m.wav);
    m.png = m.dir / "picture.mp3";
    {
      std::ofstream f(m.png, std::ios::binary);
      f.write("\x89PNG\r\n\x1a\n", 8);
      for (int i = 0; i < 4000; ++i) f.put(char(i * 7 + (i >> 5)));
    }
    return m;
  }();
  return made;
}

class MusicStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!files().skipReason.empty()) GTEST_SKIP() << files().skipReason;
  }
  void TearDown() override { setClock(nullptr); }

  void openStereo(MusicStream& s, bool decodeOnly) {
    std::string error;
    ASSERT_TRUE(s.open(files().stereo.string(), decodeOnly, error)) << error;
  }

  // Largest difference between `frames` decoded frames ending at `end` and
  // the tones that were encoded.
  static double toneError(const std::vector<float>& got, int end, int frames, double (*left)(double),
                          double (*right)(double)) {
    double worst = 0;
    for (int i = 0; i < frames; ++i) {
      const double t = double(end - frames + i) / 44100;
      worst = std::max(worst, std::abs(got[2 * i] - left(t)));
      worst = std::max(worst, std::abs(got[2 * i + 1] - right(t)));
    }
    return worst;
  }
};

TEST_F(MusicStreamTest, LengthIsTheEncodedSampleCountWithoutEncoderPadding) {
  MusicStream s;
  openStereo(s, false);
  // Gapless decoding removes the encoder delay and padding, so the length is
  // exactly the frames that went into the encoder.
  EXPECT_EQ(s.length(), kBytes);
  EXPECT_DOUBLE_EQ(s.bytesToSeconds(s.length()), 1.5);
}

TEST_F(MusicStreamTest, SecondsAndBytesConvertAtEightBytesPerFrame) {
  MusicStream s;
  openStereo(s, false);
  struct Case {
    double seconds;
    uint64_t bytes;
  } cases[] = {{0.0, 0},
               {1.0, 352800},
               {1.5, kBytes},
               {0.02, 882 * 8},
               {double(0.02f), 882 * 8},  // the float interval rounds to the same frame
               {1.0 / 88200, 8},          // half a frame rounds up
               {-1.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(s.secondsToBytes(c.seconds), c.bytes) << c.seconds;
  EXPECT_DOUBLE_EQ(s.bytesToSeconds(352800), 1.0);
  EXPECT_DOUBLE_EQ(s.bytesToSeconds(4), 0.5 / 44100);
}

TEST_F(MusicStreamTest, SamplesAtGiveTheEncodedToneAtThatTime) {
  MusicStream s;
  openStereo(s, true);
  std::vector<float> out(2 * 256);
  s.samplesAt(0.75, out.data(), 256);
  // The encoder's error stays near 0.015; a shift by one frame would give 0.047.
  EXPECT_LT(toneError(out, 33075, 256, leftTone, rightTone), 0.03);

  // Frames before the start and after the end are silence.
  s.samplesAt(100.0 / 44100, out.data(), 256);
  for (int i = 0; i < 156; ++i) ASSERT_EQ(out[2 * i], 0.0f) << i;
  EXPECT_LT(toneError(std::vector<float>(out.begin() + 2 * 156, out.end()), 100, 100, leftTone, rightTone), 0.03);
  s.samplesAt(1.5 + 256.0 / 44100, out.data(), 256);
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST_F(MusicStreamTest, MonoFileAt22050HzBecomesStereoAt44100WithItsLengthAndPitch) {
  MusicStream s;
  std::string error;
  ASSERT_TRUE(s.open(files().mono22050.string(), true, error)) << error;
  EXPECT_EQ(s.length(), kBytes);
  std::vector<float> out(2 * 512);
  s.samplesAt(0.75, out.data(), 512);
  for (int i = 0; i < 512; ++i) ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
  EXPECT_LT(toneError(out, 33075, 512, leftTone, leftTone), 0.05);
}

TEST_F(MusicStreamTest, OpenFailsWithAMessageNamingTheFile) {
  const fs::path paths[] = {
      files().dir / "absent.mp3", files().text, files().empty, files().dir, files().noise, files().wav, files().png};
  for (const auto& p : paths) {
    MusicStream s;
    std::string error;
    EXPECT_FALSE(s.open(p.string(), false, error)) << p;
    EXPECT_NE(error.find(p.string()), std::string::npos) << error;
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.length(), 0u);
  }
}

// A file cut short plays
// what it holds, in time as the whole file would, and then silence up to the
// length its tag declares, so the show it accompanies runs its full length.
TEST_F(MusicStreamTest, FileCutShortPlaysWhatItHoldsThenSilenceToItsDeclaredLength) {
  ManualClock manual;
  setClock(&manual);
  const uintmax_t size = fs::file_size(files().stereo);
  // Half, half and part of a frame, nine tenths, and inside the last frame
  // (the decoded frames then still outlast the declared length).
  for (double fraction : {0.5, 0.5 + 301.0 / double(size), 0.9, 1.0 - 200.0 / double(size)}) {
    const fs::path cut = files().dir / ("cut" + std::to_string(fraction) + ".mp3");
    fs::copy_file(files().stereo, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, uintmax_t(double(size) * fraction));
    MusicStream s;
    std::string error;
    ASSERT_TRUE(s.open(cut.string(), false, error)) << fraction << ": " << error;
    EXPECT_EQ(s.length(), kBytes) << fraction;
    // At 192 kbit/s a frame holds 1152 samples; the cut loses at most two of them.
    const int audible = int(s.audibleLength() / 8);
    EXPECT_NEAR(double(audible) / 44100, 1.5 * fraction, 2 * 1152.0 / 44100 + 0.01) << fraction;
    // Not shifted by the encoder's delay: the tone lines up early and late.
    std::vector<float> out(2 * 256);
    for (int end : {2048, audible - 2048}) {
      s.samplesAt(double(end) / 44100, out.data(), 256);
      EXPECT_LT(toneError(out, end, 256, leftTone, rightTone), 0.03) << fraction << " at " << end;
    }
    // The device gets the last music and then silence, up to the length.
    ASSERT_TRUE(s.setPosition(uint64_t(audible - 512) * 8));
    std::vector<float> buffer(2 * 1024, 1.0f), expect(2 * 512);
    s.render(buffer.data(), 1024);
    s.samplesAt(double(audible) / 44100, expect.data(), 512);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), buffer.begin())) << fraction;
    EXPECT_TRUE(std::all_of(buffer.begin() + 1024, buffer.end(), [](float v) { return v == 0.0f; })) << fraction;
    manual.advance(1.0);
    EXPECT_EQ(s.position(), uint64_t(std::min(audible + 512, kFrames)) * 8);
  }
}

// The device is stood in for by calling render() by hand with a manual clock.
TEST_F(MusicStreamTest, HeardPositionTrailsTheDeviceByOneBufferAndSyncsFireInOrder) {
  ManualClock manual(100.0);
  setClock(&manual);
  MusicStream s;
  openStereo(s, false);

  std::vector<std::pair<int, uint64_t>> fired;  // sync index, position when fired
  const uint64_t at[] = {3000 * 8, 500 * 8, 1024 * 8, 500 * 8, 0};
  for (int i = 0; i < 5; ++i) s.setSync(at[i], [&, i] { fired.emplace_back(i, s.position()); });

  std::vector<float> buffer(2 * 1024);
  s.render(buffer.data(), 1024);  // frames 0..1023 handed over at t = 100
  EXPECT_EQ(s.position(), 0u);
  EXPECT_EQ((std::vector<std::pair<int, uint64_t>>{{4, 0}, {1, 0}, {3, 0}}), fired);
  std::vector<float> expect(2 * 1024);
  s.samplesAt(1024.0 / 44100, expect.data(), 1024);
  EXPECT_EQ(buffer, expect);

  manual.advance(256.0 / 44100);
  EXPECT_EQ(s.position(), 256u * 8);
  manual.advance(1.0);  // a stalled device: the position stops at the buffer's end
  EXPECT_EQ(s.position(), 1024u * 8);

  s.render(buffer.data(), 1024);  // frames 1024..2047; the sync at 1024 fires
  ASSERT_EQ(fired.size(), 4u);
  EXPECT_EQ(fired[3], std::make_pair(2, uint64_t{1024 * 8}));

  // The output offset moves the heard position back, never below 0.
  s.setAudioOffsetMs(10.0);  // 441 frames
  EXPECT_EQ(s.position(), (1024u - 441u) * 8);
  s.setAudioOffsetMs(1000.0);
  EXPECT_EQ(s.position(), 0u);
  s.setAudioOffsetMs(0.0);

  // Past the end the device gets silence, the position stops at the length.
  s.setPosition(kBytes - 100 * 8);
  s.render(buffer.data(), 1024);
  for (int i = 200; i < 2048; ++i) ASSERT_EQ(buffer[i], 0.0f) << i;
  manual.advance(1.0);
  EXPECT_EQ(s.position(), kBytes);
  EXPECT_EQ(fired.size(), 4u);  // the sync at 3000 frames was passed by the seek
}

// An exception on the audio thread (a sync failing, memory running out)
// must not leave the device callback: the frames become silence and the main
// thread gets the exception at its next frame, once.
TEST_F(MusicStreamTest, AnExceptionWhileRenderingReachesTheMainThread) {
  ManualClock manual;
  setClock(&manual);
  MusicStream s;
  openStereo(s, false);
  s.setSync(100 * 8, [] { throw std::runtime_error("sync failed"); });
  std::vector<float> buffer(2 * 1024, 1.0f);
  EXPECT_NO_THROW(s.render(buffer.data(), 1024));
  EXPECT_EQ(buffer, std::vector<float>(2 * 1024, 0.0f));
  try {
    rethrowThreadFault();
    ADD_FAILURE() << "nothing was handed over";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "sync failed");
  }
  EXPECT_NO_THROW(rethrowThreadFault());
}

TEST_F(MusicStreamTest, GetDataGivesTheNewestFramesUpToTheHeardPosition) {
  ManualClock manual;
  setClock(&manual);
  MusicStream s;
  openStereo(s, false);

  ASSERT_TRUE(s.setPosition(s.secondsToBytes(0.75)));
  std::vector<float> got(2 * 300), expect(2 * 300);
  EXPECT_EQ(s.getData(got.data(), 300 * 8), 300u * 8);
  s.samplesAt(0.75, expect.data(), 300);
  EXPECT_EQ(got, expect);

  // Near the start only the frames heard so far exist.
  ASSERT_TRUE(s.setPosition(100 * 8));
  EXPECT_EQ(s.getData(got.data(), 300 * 8), 100u * 8);
  s.samplesAt(100.0 / 44100, expect.data(), 100);
  EXPECT_TRUE(std::equal(expect.begin(), expect.begin() + 200, got.begin()));

  EXPECT_FALSE(s.setPosition(kBytes + 8));
}

TEST_F(MusicStreamTest, DecodeOnlyStreamIsNeverHeardButIsActiveWhileDataRemains) {
  MusicStream s;
  openStereo(s, true);
  bool fired = false;
  s.setSync(0, [&] { fired = true; });
  EXPECT_FALSE(s.play());
  std::vector<float> buffer(2 * 1024, 1.0f);
  s.render(buffer.data(), 1024);
  EXPECT_FALSE(fired);
  EXPECT_EQ(buffer, std::vector<float>(2 * 1024, 0.0f));

  // Reading decodes forward; the heard position stays 0 throughout.
  std::vector<float> all(2 * kFrames + 2), expect(2 * 1000);
  EXPECT_EQ(s.getData(all.data(), 1000 * 8), 1000u * 8);
  s.samplesAt(1000.0 / 44100, expect.data(), 1000);
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), all.begin()));
  EXPECT_EQ(s.isActive(), 1);
  EXPECT_EQ(s.getData(all.data(), uint32_t(all.size() * 4)), uint32_t(kFrames - 1000) * 8);
  EXPECT_EQ(s.isActive(), 0);
  EXPECT_EQ(s.position(), 0u);
}

class AudioDeviceTest : public MusicStreamTest {
 protected:
  void TearDown() override {
    MusicStream::closeAudio();
    unsetenv("SDL_AUDIODRIVER");
    MusicStreamTest::TearDown();
  }
};

TEST_F(AudioDeviceTest, AnAudioSystemThatCannotStartIsNotMistakenForAMissingDevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  std::string detail;
  EXPECT_EQ(MusicStream::initAudio(&detail), AudioInit::Failed);
  EXPECT_FALSE(detail.empty());
  MusicStream s;
  openStereo(s, false);
  EXPECT_FALSE(s.play());
}

TEST_F(AudioDeviceTest, PlayingOnTheDummyDeviceAdvancesToTheEndFiringSyncsInOrder) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string detail;
  ASSERT_EQ(MusicStream::initAudio(&detail), AudioInit::Ok) << detail;
  MusicStream s;
  openStereo(s, false);
  ASSERT_TRUE(s.setPosition(s.secondsToBytes(1.0)));  // half a second to play

  std::mutex m;
  std::vector<int> order;
  std::vector<uint64_t> heardAtSync;
  const double at[] = {1.3, 1.1, 1.2, 1.1};
  for (int i = 0; i < 4; ++i)
    s.setSync(s.secondsToBytes(at[i]), [&, i] {
      std::lock_guard lock(m);
      order.push_back(i);
      heardAtSync.push_back(s.position());
    });
  EXPECT_EQ(s.isActive(), 0);
  ASSERT_TRUE(s.play());

  uint64_t last = 0;
  bool monotonic = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (s.isActive() == 1 && std::chrono::steady_clock::now() < deadline) {
    const uint64_t p = s.position();
    monotonic = monotonic && p >= last;
    last = p;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(s.isActive(), 0) << "playback did not end within 20 s";
  EXPECT_TRUE(monotonic);
  EXPECT_EQ(s.position(), kBytes);
  s.stop();  // not while holding `m`: a sync callback may be waiting for it
  EXPECT_EQ(s.position(), kBytes);

  std::lock_guard lock(m);
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 0}));
  // A sync fires when its frames go to the device, before they are heard.
  for (size_t i = 0; i < heardAtSync.size(); ++i) EXPECT_LE(heardAtSync[i], s.secondsToBytes(at[order[i]])) << i;
}

// Pushes the event SDL sends when an audio device goes away.
void pushDeviceRemoved(uint32_t which, bool capture) {
  SDL_Event e{};
  e.type = SDL_AUDIODEVICEREMOVED;
  e.adevice.which = which;
  e.adevice.iscapture = capture ? 1 : 0;
  SDL_PushEvent(&e);
}

TEST_F(AudioDeviceTest, RemovedOutputDeviceFreezesTheHeardPositionAndEndsPlayback) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string detail;
  ASSERT_EQ(MusicStream::initAudio(&detail), AudioInit::Ok) << detail;
  MusicStream s;
  openStereo(s, false);
  std::atomic<int> fired{0};
  s.setSync(s.secondsToBytes(1.4), [&] { ++fired; });
  ASSERT_TRUE(s.play());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (s.position() < s.secondsToBytes(0.2) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(s.position(), s.secondsToBytes(0.2)) << "the dummy device did not play";

  // Removals of a capture device or of another output leave playback alone.
  const uint32_t id = MusicStream::outputDeviceId();
  pushDeviceRemoved(id, true);
  pushDeviceRemoved(id + 1, false);
  EXPECT_EQ(s.isActive(), 1);
  EXPECT_FALSE(s.outputLost());

  pushDeviceRemoved(id, false);
  EXPECT_TRUE(s.outputLost());
  EXPECT_EQ(s.isActive(), 0);
  // At most the buffer handed over last is still counted as heard.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  const uint64_t frozen = s.position();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(s.position(), frozen);
  EXPECT_LT(frozen, s.secondsToBytes(1.0));
  EXPECT_EQ(fired.load(), 0) << "a sync fired after the device was removed";
  s.stop();
  EXPECT_FALSE(s.outputLost());
  EXPECT_EQ(s.position(), frozen);

  // Closing forgets the removal: a device opened afterwards plays again.
  MusicStream::closeAudio();
  ASSERT_EQ(MusicStream::initAudio(&detail), AudioInit::Ok) << detail;
  ASSERT_TRUE(s.play());
  EXPECT_FALSE(s.outputLost());
  EXPECT_EQ(s.isActive(), 1);
}

}  // namespace
}  // namespace pelmar
