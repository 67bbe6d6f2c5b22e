// audio.h: the music stream. The whole file is decoded at open into float
// stereo at 44100 Hz, so lengths and seeks are exact and the samples at any
// show time can be read without playing. Playback goes through one SDL audio
// device; the heard position is interpolated between device callbacks.
//
// Positions and lengths are in bytes of that stream: 8 bytes per stereo frame,
// 352800 bytes per second.
//
//   AudioInit, initAudio/closeAudio
//   open
//   conversions
//   position and syncs
//   playback
//   sample access
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pelmar {

enum class AudioInit {
  Ok,        // an output device is open
  NoDevice,  // the audio system works but no output device could be opened
  Failed,    // the audio system itself could not be started
};

class MusicStream {
 public:
  static constexpr int kBytesPerFrame = 8;

  // Opens the process-wide output device (float stereo, 44100 Hz). Idempotent
  // once it succeeded. `detail` receives SDL's reason on failure.
  static AudioInit initAudio(std::string* detail = nullptr);
  // Closes the device and the audio system (streams stop playing).
  static void closeAudio();
  // SDL's id of the open output device (0 when none), as SDL's device events
  // name it.
  static uint32_t outputDeviceId();

  MusicStream() = default;
  ~MusicStream();
  MusicStream(const MusicStream&) = delete;
  MusicStream& operator=(const MusicStream&) = delete;

  // Decodes the whole file. A decode-only stream is never played: its heard
  // position stays 0, getData reads forward from its cursor, and it is active
  // while data remains. False with a message naming the file on failure.
  bool open(const std::string& path, bool decodeOnly, std::string& error);
  bool isOpen() const { return open_; }

  // Seconds -> bytes rounds to the nearest whole frame; negative gives 0.
  static uint64_t secondsToBytes(double seconds);
  static double bytesToSeconds(uint64_t bytes);
  uint64_t length() const { return frames() * kBytesPerFrame; }
  // Bytes of decoded music. Less than length() for a file cut short: its
  // tag declares the longer length, and the rest plays as silence.
  uint64_t audibleLength() const { return pcmFrames() * kBytesPerFrame; }

  // Moves the playback/decoding cursor (rounded down to a frame). False when
  // past the end.
  bool setPosition(uint64_t bytes);

  // Calls `callback` on the audio thread when playback passes `bytePosition`
  // (when the frame at that position is handed to the device). Syncs fire in
  // position order, equal positions in the order they were set. Never fires on
  // a decode-only stream. A callback may call getData; it must not wait for a
  // thread that is inside stop() or the destructor of this stream.
  void setSync(uint64_t bytePosition, std::function<void()> callback);
  // The positions of every sync set, in firing order.
  std::vector<uint64_t> syncPositions() const;

  // Starts or resumes playback from the cursor. False for a decode-only
  // stream, an unopened one, or when no output device is open.
  bool play();
  // 1 while playing on a working device and the heard position (offset
  // included) has not reached the end; for a decode-only stream 1 while data
  // remains; 0 otherwise. With an offset the music's last buffers are still
  // being heard after the device took them, so the stream stays active until
  // they have been.
  int isActive() const;
  // True once the device has taken a buffer of music since play(): from then
  // on the heard position moves.
  bool delivered() const;
  // Bytes of what is heard now: the frames handed to the device before its
  // latest buffer, plus the time since that buffer was handed over (up to its
  // length; once the whole music is handed over, on past it, as the device
  // plays silence), minus the audio offset; whole frames within [0, length()].
  // Stopped, it stays where playback was. Always 0 for a decode-only stream.
  uint64_t position() const;
  // True while this stream plays on an output device that went away (SDL
  // reported it removed, or stopped it): nothing more is handed over, so the
  // heard position stays where it was and isActive() gives 0. The caller
  // decides how the show goes on; stop() ends the state.
  bool outputLost() const;
  // Positive: the output has that much more latency than the device buffer.
  void setAudioOffsetMs(double ms);

  // The newest samples as interleaved float stereo: the last bytes/8 frames up
  // to the heard position (fewer near the start). A decode-only stream gives
  // the frames at its cursor and advances it. Returns the bytes written.
  uint32_t getData(float* out, uint32_t bytes);

  // Stops playback; the heard position stays where it was.
  void stop();
  // True between play() and stop().
  bool isPlaying() const;
  // Moves playback to `bytes` (rounded down to a frame): a playing stream
  // goes on playing from there, a stopped one waits there. False when past
  // the end. The author's seek and pause go through this and stop().
  bool seekTo(uint64_t bytes);

  // The `frames` stereo frames ending at `seconds` (rounded to a frame), zero
  // where they fall before the start or after the end. Independent of playback.
  void samplesAt(double seconds, float* out, int frames) const;
  // The `frames` stereo frames that end just before frame `endFrame`, copied
  // only when all of them lie inside the music (false, nothing copied,
  // otherwise). Reads the decoded music only, so the audio thread may call it
  // without waiting for anything.
  bool framesEndingAt(uint64_t endFrame, float* out, int frames) const;

  // Hands the next `frames` stereo frames to the output (zeros past the end
  // and for a decode-only stream) and fires the syncs they pass. Called by the
  // output device on the audio thread while this stream plays; tests call it
  // directly to stand in for the device. An exception (of a sync, or from
  // running out of memory) does not leave the audio thread: the frames are
  // silence and the exception goes to the main thread (platform/thread_fault.h),
  // which throws it again at its next frame.
  void render(float* out, int frames);

 private:
  void renderFrames(float* out, int frames);
  struct Sync {
    uint64_t position;
    std::function<void()> callback;
  };
  uint64_t frames() const { return frames_; }
  uint64_t pcmFrames() const { return pcm_.size() / 2; }
  // Copies `n` frames from `first` on, silence past the decoded music.
  void copyFrames(uint64_t first, uint64_t n, float* out) const;
  double heardFramesLocked(double now) const;
  uint64_t heardBytesLocked() const;
  void seekSyncsLocked();

  std::vector<float> pcm_;  // immutable after open
  uint64_t frames_ = 0;     // the music's length: pcm_ and any silence after it
  bool open_ = false;
  bool decodeOnly_ = false;

  mutable std::mutex mutex_;  // guards everything below
  bool playing_ = false;
  uint64_t cursor_ = 0;  // frames handed to the device (or decoded)
  // What the last callback that delivered audio handed over: `span` frames
  // from `base`, starting to be heard at `time` (clock seconds).
  uint64_t heardBase_ = 0;
  uint64_t heardSpan_ = 0;
  double heardTime_ = 0.0;
  double offsetFrames_ = 0.0;
  bool delivered_ = false;  // a buffer of music was handed over since play()
  std::vector<Sync> syncs_;
  size_t nextSync_ = 0;
  std::vector<std::function<void()>> firing_;  // audio thread only
};

}  // namespace pelmar
