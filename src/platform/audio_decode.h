// audio_decode.h: whole-file MP3 decoding to the player's one sample format,
// interleaved 32-bit float stereo at 44100 Hz (mono is duplicated to both
// channels, other rates are resampled).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pelmar {

inline constexpr int kMusicRate = 44100;

// The length of the music a file's LAME tag declares is believed up to this
// many frames (one hour); a file cut short is played with silence to there.
inline constexpr uint64_t kMaxDeclaredFrames = uint64_t{3600} * kMusicRate;

// Decodes the file at `path` into `pcm` (left, right, left, ...). False with a
// message naming the file when it is missing, unreadable or holds no MPEG audio.
// A file cut short decodes what it holds, with the encoder delay removed as
// for a whole file; `declaredFrames` (when given) receives the length its tag
// declares, at 44100 Hz and at most kMaxDeclaredFrames, or the decoded length
// when it declares none or no more.
bool decodeMp3File(const std::string& path, std::vector<float>& pcm, std::string& error,
                   uint64_t* declaredFrames = nullptr);

// Converts interleaved stereo float samples from `rate` to kMusicRate. The
// result has exactly round(frames * kMusicRate / rate) frames, so the length
// in seconds is kept.
bool resampleStereo(std::vector<float>& pcm, long rate, std::string& error);

}  // namespace pelmar
