// audio_decode.h: whole-file MP3 decoding to the player's one sample format,
// interleaved 32-bit float stereo at 44100 Hz (mono is duplicated to both
// channels, other rates are resampled).
#pragma once
#include <string>
#include <vector>

namespace pelmar {

inline constexpr int kMusicRate = 44100;

// Decodes the file at `path` into `pcm` (left, right, left, ...). False with a
// message naming the file when it is missing, unreadable or holds no MPEG audio.
bool decodeMp3File(const std::string& path, std::vector<float>& pcm, std::string& error);

// Converts interleaved stereo float samples from `rate` to kMusicRate. The
// result has exactly round(frames * kMusicRate / rate) frames, so the length
// in seconds is kept.
bool resampleStereo(std::vector<float>& pcm, long rate, std::string& error);

}  // namespace pelmar
