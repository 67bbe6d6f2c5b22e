// audio_decode.cpp: libmpg123 decoding (scanned for the exact, gapless length)
// and SDL_AudioStream resampling to 44100 Hz.
#include "platform/audio_decode.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pelmar {
namespace {

struct HandleDeleter {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};
using Mpg123 = std::unique_ptr<mpg123_handle, HandleDeleter>;

// Samples a layer III decoder delays its output by, on top of the encoder's
// delay; gapless decoding removes both.
constexpr long kDecoderDelay = 529;

}  // namespace

bool decodeMp3File(const std::string& path, std::vector<float>& pcm, std::string& error, uint64_t* declaredFrames) {
  pcm.clear();
  if (declaredFrames) *declaredFrames = 0;
  // A plain open first, so a missing or unreadable file is named as such
  // rather than as a decoder failure.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    error = path + ": cannot open (" + std::strerror(errno) + ")";
    return false;
  }

  int err = MPG123_OK;
  Mpg123 mh(mpg123_new(nullptr, &err));
  if (!mh) {
    error = std::string("MP3 decoder: ") + mpg123_plain_strerror(err);
    return false;
  }
  // Float stereo at whatever rate the file has; mono is spread to both sides.
  // Gapless decoding drops the encoder's padding using its LAME/Info tag.
  mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_FORCE_STEREO | MPG123_GAPLESS | MPG123_QUIET, 0);
  mpg123_format_none(mh.get());
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh.get(), rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);

  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_open(mh.get(), path.c_str()) != MPG123_OK) {
    error = path + ": not an MP3 file (" + mpg123_strerror(mh.get()) + ")";
    return false;
  }
  // Before the scan the length is the one the LAME tag declares (the
  // encoder's delay is known only with that tag); after it, the one found.
  const off_t declared = mpg123_length(mh.get());
  long encoderDelay = -1;
  double unused = 0;
  if (mpg123_getstate(mh.get(), MPG123_ENC_DELAY, &encoderDelay, &unused) != MPG123_OK) encoderDelay = -1;
  if (mpg123_scan(mh.get()) != MPG123_OK || mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK) {
    error = path + ": not an MP3 file (" + mpg123_strerror(mh.get()) + ")";
    return false;
  }
  if (channels != 2 || encoding != MPG123_ENC_FLOAT_32) {
    error = path + ": the decoder cannot give float stereo samples";
    return false;
  }
  const off_t expected = mpg123_length(mh.get());
  if (expected > 0) pcm.reserve(static_cast<size_t>(expected) * 2);
  // A file that ends before its tag's music (and the decoder delay after
  // it) makes the decoder drop gapless decoding altogether: the length
  // found then differs from the declared one, and the encoder's delay (and
  // the decoder's own 529 samples) come out in front of the music and would
  // shift it late. They are removed here instead; the end is where the file
  // was cut. (A file longer than its tag keeps gapless decoding and the
  // declared length.)
  const bool cutShort = encoderDelay >= 0 && declared > 0 && expected >= 0 && expected != declared;
  const size_t leading = cutShort ? size_t(encoderDelay + kDecoderDelay) * 2 : 0;

  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    size_t done = 0;
    int rc = mpg123_read(mh.get(), buffer.data(), buffer.size(), &done);
    const float* samples = reinterpret_cast<const float*>(buffer.data());
    pcm.insert(pcm.end(), samples, samples + done / sizeof(float));
    if (rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT) continue;
    if (rc != MPG123_OK) {
      error = path + ": decoding failed (" + mpg123_strerror(mh.get()) + ")";
      return false;
    }
  }
  pcm.resize(pcm.size() / 2 * 2);
  pcm.erase(pcm.begin(), pcm.begin() + std::ptrdiff_t(std::min(leading, pcm.size())));
  if (pcm.empty()) {
    error = path + ": no MPEG audio in the file";
    return false;
  }
  if (rate != kMusicRate && !resampleStereo(pcm, rate, error)) return false;
  if (declaredFrames) {
    const uint64_t decoded = pcm.size() / 2;
    uint64_t total = decoded;
    if (cutShort && rate > 0) {
      const double atRate = double(declared) * kMusicRate / double(rate);
      total = uint64_t(std::llround(std::min(atRate, double(kMaxDeclaredFrames))));
    }
    *declaredFrames = std::max(total, decoded);
  }
  return true;
}

bool resampleStereo(std::vector<float>& pcm, long rate, std::string& error) {
  if (rate == kMusicRate) return true;
  const size_t frames = pcm.size() / 2;
  const size_t target =
      static_cast<size_t>(std::llround(static_cast<double>(frames) * kMusicRate / static_cast<double>(rate)));
  SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, 2, static_cast<int>(rate), AUDIO_F32SYS, 2, kMusicRate);
  if (stream == nullptr) {
    error = "cannot resample " + std::to_string(rate) + " Hz audio: " + SDL_GetError();
    return false;
  }
  // Fed in slices: SDL takes the length as an int of bytes.
  const size_t slice = 1 << 18;
  bool ok = true;
  for (size_t at = 0; at < pcm.size() && ok; at += slice) {
    const size_t n = std::min(slice, pcm.size() - at);
    ok = SDL_AudioStreamPut(stream, pcm.data() + at, static_cast<int>(n * sizeof(float))) == 0;
  }
  ok = ok && SDL_AudioStreamFlush(stream) == 0;
  std::vector<float> out(static_cast<size_t>(SDL_AudioStreamAvailable(stream)) / sizeof(float));
  if (ok && !out.empty())
    ok = SDL_AudioStreamGet(stream, out.data(), static_cast<int>(out.size() * sizeof(float))) ==
         static_cast<int>(out.size() * sizeof(float));
  SDL_FreeAudioStream(stream);
  if (!ok) {
    error = "cannot resample " + std::to_string(rate) + " Hz audio: " + SDL_GetError();
    return false;
  }
  // The resampler's filter may add or drop a frame at the end; the length in
  // seconds is what the show is timed against, so keep exactly that.
  out.resize(target * 2, 0.0f);
  pcm.swap(out);
  return true;
}

}  // namespace pelmar
