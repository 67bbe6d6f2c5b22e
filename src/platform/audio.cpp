// audio.cpp: the output device and the music stream's playback, heard
// position, syncs and sample access. Decoding is in audio_decode.cpp.
//
//   output device
//   open and conversions
//   syncs
//   playback and the device callback
//   heard position
//   sample access
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/audio_decode.h"
#include "platform/clock.h"
#include "platform/thread_fault.h"

namespace pelmar {

// ---- output device --------------------------------------------------------

namespace {

struct OutputDevice {
  SDL_AudioDeviceID id = 0;
  MusicStream* current = nullptr;  // changed only with the device locked
};
OutputDevice device;
// Set when SDL reports the open device removed (on whichever thread SDL
// reports it); cleared when the device is closed.
std::atomic<bool> deviceRemoved{false};
bool subsystemsUp = false;  // initAudio started SDL's audio and events

// Sees every event as it is pushed, so the removal is noticed even when the
// window's event pump, or nobody, drains the queue.
int SDLCALL watchDeviceEvents(void*, SDL_Event* e) {
  if (e->type == SDL_AUDIODEVICEREMOVED && e->adevice.iscapture == 0 && device.id != 0 && e->adevice.which == device.id)
    deviceRemoved.store(true);
  return 0;
}

// The device no longer plays: removed, or stopped by SDL after a failure.
bool deviceGone() {
  return device.id != 0 && (deviceRemoved.load() || SDL_GetAudioDeviceStatus(device.id) == SDL_AUDIO_STOPPED);
}

void SDLCALL deviceCallback(void*, Uint8* stream, int len) {
  float* out = reinterpret_cast<float*>(stream);
  const int frames = len / MusicStream::kBytesPerFrame;
  // Once SDL reported the device removed, nothing more counts as heard.
  if (device.current != nullptr && !deviceRemoved.load())
    device.current->render(out, frames);
  else
    std::memset(stream, 0, static_cast<size_t>(len));
}

// Detaches `stream` from the device; afterwards the callback no longer runs
// inside it.
void detach(MusicStream* stream) {
  if (device.id == 0) return;
  SDL_LockAudioDevice(device.id);
  const bool was = device.current == stream;
  if (was) device.current = nullptr;
  SDL_UnlockAudioDevice(device.id);
  if (was) SDL_PauseAudioDevice(device.id, 1);
}

}  // namespace

AudioInit MusicStream::initAudio(std::string* detail) {
  if (device.id != 0) return AudioInit::Ok;
  // Events too: SDL reports a removed device as an event.
  if (!subsystemsUp) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
      if (detail) *detail = SDL_GetError();
      return AudioInit::Failed;
    }
    subsystemsUp = true;
  }
  SDL_AudioSpec want{};
  want.freq = kMusicRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;  // ~23 ms per callback
  want.callback = deviceCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  device.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device.id == 0) {
    if (detail) *detail = SDL_GetError();
    return AudioInit::NoDevice;
  }
  deviceRemoved.store(false);
  SDL_AddEventWatch(watchDeviceEvents, nullptr);
  return AudioInit::Ok;
}

void MusicStream::closeAudio() {
  if (device.id != 0) {
    SDL_DelEventWatch(watchDeviceEvents, nullptr);
    SDL_CloseAudioDevice(device.id);
    device = OutputDevice{};
    deviceRemoved.store(false);
  }
  if (subsystemsUp) SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
  subsystemsUp = false;
}

uint32_t MusicStream::outputDeviceId() { return device.id; }

// ---- open and conversions -------------------------------------------------

MusicStream::~MusicStream() { stop(); }

bool MusicStream::open(const std::string& path, bool decodeOnly, std::string& error) {
  stop();
  std::vector<float> pcm;
  uint64_t declared = 0;
  if (!decodeMp3File(path, pcm, error, &declared)) return false;
  std::lock_guard lock(mutex_);
  pcm_.swap(pcm);
  frames_ = std::max(declared, pcmFrames());
  open_ = true;
  decodeOnly_ = decodeOnly;
  cursor_ = heardBase_ = heardSpan_ = 0;
  nextSync_ = 0;
  syncs_.clear();
  return true;
}

uint64_t MusicStream::secondsToBytes(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<uint64_t>(std::llround(seconds * kMusicRate)) * kBytesPerFrame;
}

double MusicStream::bytesToSeconds(uint64_t bytes) {
  return static_cast<double>(bytes) / (static_cast<double>(kMusicRate) * kBytesPerFrame);
}

bool MusicStream::setPosition(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  const uint64_t frame = bytes / kBytesPerFrame;
  if (!open_ || frame > frames()) return false;
  cursor_ = heardBase_ = frame;
  heardSpan_ = 0;
  heardTime_ = clock().seconds();
  seekSyncsLocked();
  return true;
}

// ---- syncs ----------------------------------------------------------------

void MusicStream::setSync(uint64_t bytePosition, std::function<void()> callback) {
  std::lock_guard lock(mutex_);
  auto at = std::upper_bound(syncs_.begin(), syncs_.end(), bytePosition,
                             [](uint64_t p, const Sync& s) { return p < s.position; });
  syncs_.insert(at, Sync{bytePosition, std::move(callback)});
  seekSyncsLocked();
}

std::vector<uint64_t> MusicStream::syncPositions() const {
  std::lock_guard lock(mutex_);
  std::vector<uint64_t> out;
  out.reserve(syncs_.size());
  for (const Sync& s : syncs_) out.push_back(s.position);
  return out;
}

// The next sync to fire is the first at or after the cursor.
void MusicStream::seekSyncsLocked() {
  const uint64_t at = cursor_ * kBytesPerFrame;
  nextSync_ = static_cast<size_t>(
      std::lower_bound(syncs_.begin(), syncs_.end(), at, [](const Sync& s, uint64_t p) { return s.position < p; }) -
      syncs_.begin());
}

// ---- playback and the device callback -------------------------------------

bool MusicStream::play() {
  if (!open_ || decodeOnly_ || device.id == 0) return false;
  // One stream plays at a time; a stream that is replaced is stopped properly
  // so its position and activity stay meaningful. Only this thread changes
  // `current`, so reading it unlocked here is safe.
  if (device.current != nullptr && device.current != this) device.current->stop();
  SDL_LockAudioDevice(device.id);
  {
    std::lock_guard lock(mutex_);
    if (!playing_) {
      playing_ = true;
      delivered_ = false;
      heardBase_ = cursor_;
      heardSpan_ = 0;
      heardTime_ = clock().seconds();
      seekSyncsLocked();
    }
  }
  device.current = this;
  SDL_UnlockAudioDevice(device.id);
  SDL_PauseAudioDevice(device.id, 0);
  return true;
}

void MusicStream::stop() {
  detach(this);
  std::lock_guard lock(mutex_);
  if (!playing_) return;
  // Freeze the heard position where playback was (within the music: past
  // its end only silence was playing).
  heardBase_ = static_cast<uint64_t>(std::min(heardFramesLocked(clock().seconds()), static_cast<double>(frames())));
  heardSpan_ = 0;
  cursor_ = heardBase_;
  playing_ = false;
  seekSyncsLocked();
}

bool MusicStream::isPlaying() const {
  std::lock_guard lock(mutex_);
  return playing_;
}

bool MusicStream::seekTo(uint64_t bytes) {
  const bool wasPlaying = isPlaying();
  if (wasPlaying) stop();
  if (!setPosition(bytes)) return false;
  if (wasPlaying) play();
  return true;
}

void MusicStream::render(float* out, int frames) {
  try {
    renderFrames(out, frames);
  } catch (...) {
    if (frames > 0) std::memset(out, 0, size_t(frames) * kBytesPerFrame);
    handOverThreadFault(std::current_exception());
  }
}

void MusicStream::renderFrames(float* out, int frames) {
  firing_.clear();
  {
    std::lock_guard lock(mutex_);
    const uint64_t want = frames > 0 ? static_cast<uint64_t>(frames) : 0;
    const uint64_t n = decodeOnly_ ? 0 : std::min(want, this->frames() - cursor_);
    copyFrames(cursor_, n, out);
    std::memset(out + n * 2, 0, (want - n) * 2 * sizeof(float));
    if (n > 0) {
      // This buffer starts to be heard as the one handed over before it ends,
      // i.e. one device buffer after the frames consumed so far.
      heardBase_ = cursor_;
      heardSpan_ = n;
      heardTime_ = clock().seconds();
      delivered_ = true;
      cursor_ += n;
      const uint64_t end = cursor_ * kBytesPerFrame;
      while (nextSync_ < syncs_.size() && syncs_[nextSync_].position < end)
        firing_.push_back(syncs_[nextSync_++].callback);
    }
  }
  // Outside the lock: the callbacks read samples through getData.
  for (auto& f : firing_) f();
}

// ---- heard position -------------------------------------------------------

// Frames heard at clock time `now`, without the offset: the start of the
// buffer handed over last, plus the time since, up to that buffer's end. Once
// the whole music has been handed over, a playing device goes on with
// silence at its own pace, so the position runs on past the end: with an
// offset, the music's last buffers are heard only then.
double MusicStream::heardFramesLocked(double now) const {
  double advance = std::max((now - heardTime_) * kMusicRate, 0.0);
  const bool playingOut = playing_ && cursor_ >= frames();
  if (!playingOut) advance = std::min(advance, static_cast<double>(heardSpan_));
  return static_cast<double>(heardBase_) + advance;
}

// The heard position with the offset, as whole frames in bytes.
uint64_t MusicStream::heardBytesLocked() const {
  const double heard = heardFramesLocked(clock().seconds()) - offsetFrames_;
  const double frame = std::floor(std::clamp(heard, 0.0, static_cast<double>(frames())));
  return static_cast<uint64_t>(frame) * kBytesPerFrame;
}

int MusicStream::isActive() const {
  std::lock_guard lock(mutex_);
  if (!open_) return 0;
  if (decodeOnly_) return cursor_ < frames() ? 1 : 0;
  if (!playing_ || deviceGone()) return 0;
  // A negative offset (less latency than the model) never cuts the tail.
  const double heard = heardFramesLocked(clock().seconds()) - std::max(offsetFrames_, 0.0);
  return heard < static_cast<double>(frames()) ? 1 : 0;
}

bool MusicStream::delivered() const {
  std::lock_guard lock(mutex_);
  return playing_ && delivered_;
}

bool MusicStream::outputLost() const {
  std::lock_guard lock(mutex_);
  return playing_ && deviceGone();
}

uint64_t MusicStream::position() const {
  std::lock_guard lock(mutex_);
  if (!open_ || decodeOnly_) return 0;
  return heardBytesLocked();
}

void MusicStream::setAudioOffsetMs(double ms) {
  std::lock_guard lock(mutex_);
  offsetFrames_ = ms * kMusicRate / 1000.0;
}

// ---- sample access --------------------------------------------------------

uint32_t MusicStream::getData(float* out, uint32_t bytes) {
  std::lock_guard lock(mutex_);
  if (!open_) return 0;
  const uint64_t want = bytes / kBytesPerFrame;
  uint64_t first = 0, n = 0;
  if (decodeOnly_) {
    first = cursor_;
    n = std::min(want, frames() - cursor_);
    cursor_ += n;
  } else {
    const uint64_t end = heardBytesLocked() / kBytesPerFrame;
    n = std::min(want, end);
    first = end - n;
  }
  copyFrames(first, n, out);
  return static_cast<uint32_t>(n * kBytesPerFrame);
}

bool MusicStream::framesEndingAt(uint64_t endFrame, float* out, int frames) const {
  if (frames <= 0 || endFrame > this->frames() || endFrame < uint64_t(frames)) return false;
  copyFrames(endFrame - uint64_t(frames), uint64_t(frames), out);
  return true;
}

void MusicStream::copyFrames(uint64_t first, uint64_t n, float* out) const {
  const uint64_t decoded = pcmFrames();
  const uint64_t inside = first < decoded ? std::min(n, decoded - first) : 0;
  if (inside > 0) std::memcpy(out, pcm_.data() + first * 2, inside * 2 * sizeof(float));
  if (n > inside) std::memset(out + inside * 2, 0, (n - inside) * 2 * sizeof(float));
}

void MusicStream::samplesAt(double seconds, float* out, int frames) const {
  if (frames <= 0) return;
  if (!std::isfinite(seconds)) seconds = 0.0;  // silence rather than an undefined frame index
  const int64_t end = std::llround(seconds * kMusicRate);
  const int64_t total = static_cast<int64_t>(pcmFrames());  // silence after it
  for (int i = 0; i < frames; ++i) {
    const int64_t f = end - frames + i;
    const bool inside = f >= 0 && f < total;
    out[2 * i] = inside ? pcm_[2 * f] : 0.0f;
    out[2 * i + 1] = inside ? pcm_[2 * f + 1] : 0.0f;
  }
}

}  // namespace pelmar
