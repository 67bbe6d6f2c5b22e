// pelmar-synth: writes the bundled show's music as a 16-bit stereo WAV.
//
// A one-minute piece at 112 beats per minute over the chords Am F C G: a pad,
// a bass line, a plucked arpeggio with an echo, and drums (kick, snare,
// hi-hat). Everything is computed from formulas and a seeded noise source, so
// the file is the same on every build.
//
//   pelmar-synth OUT.wav
//
// Index: instruments - arrangement - mixing and the WAV writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBpm = 112.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr int kBars = 28;  // 28 bars of 4 beats: 60 s
constexpr double kLength = kBars * 4 * kBeat + 2.0;  // and 2 s for the last notes to ring out

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A small seeded generator for the noise of the drums.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

struct Stereo {
  std::vector<double> left, right;
  explicit Stereo(size_t frames) : left(frames), right(frames) {}
  // Adds a mono sample at time t, panned (-1 left .. 1 right).
  void add(size_t i, double v, double pan) {
    if (i >= left.size()) return;
    left[i] += v * std::sqrt(0.5 * (1.0 - pan));
    right[i] += v * std::sqrt(0.5 * (1.0 + pan));
  }
};

size_t frameAt(double seconds) { return size_t(std::max(0.0, seconds) * kRate); }

// ---- instruments -----------------------------------------------------------

// Soft pad: three detuned triangles per note, slow attack and release.
void pad(Stereo& out, double start, double length, int note, double gain, double pan) {
  const double hz = midiHz(note);
  const double release = 1.2;
  const size_t first = frameAt(start), count = frameAt(length + release);
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    double env = std::min(1.0, t / 0.8);
    if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
    double v = 0;
    for (double detune : {-0.004, 0.0, 0.0045}) {
      const double phase = std::fmod(t * hz * (1.0 + detune), 1.0);
      v += 4.0 * std::abs(phase - 0.5) - 1.0;
    }
    out.add(first + k, v / 3.0 * env * gain, pan);
  }
}

// Bass: a sine with its octave and a touch of saturation, short decay.
void bass(Stereo& out, double start, double length, int note, double gain) {
  const double hz = midiHz(note);
  const size_t first = frameAt(start), count = frameAt(length);
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double env = std::min(1.0, t / 0.005) * std::exp(-t * 3.0) * std::min(1.0, (length - t) / 0.02);
    const double v = std::sin(2 * kPi * hz * t) + 0.35 * std::sin(4 * kPi * hz * t);
    out.add(first + k, std::tanh(1.5 * v) * env * gain, 0.0);
  }
}

// Pluck: a bright decaying tone (sine with two overtones that fade faster).
void pluck(Stereo& out, double start, int note, double gain, double pan) {
  const double hz = midiHz(note);
  const size_t first = frameAt(start), count = frameAt(0.9);
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double env = std::min(1.0, t / 0.002);
    const double v = std::sin(2 * kPi * hz * t) * std::exp(-t * 5.0) +
                     0.5 * std::sin(4 * kPi * hz * t) * std::exp(-t * 9.0) +
                     0.25 * std::sin(6 * kPi * hz * t) * std::exp(-t * 14.0);
    out.add(first + k, v * env * gain, pan);
  }
}

void kick(Stereo& out, double start, double gain) {
  const size_t first = frameAt(start), count = frameAt(0.4);
  double phase = 0;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double hz = 45.0 + 110.0 * std::exp(-t * 30.0);
    phase += 2 * kPi * hz / kRate;
    out.add(first + k, std::sin(phase) * std::exp(-t * 7.0) * gain, 0.0);
  }
}

void snare(Stereo& out, Noise& noise, double start, double gain) {
  const size_t first = frameAt(start), count = frameAt(0.25);
  double low = 0;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double n = noise.next();
    low += 0.3 * (n - low);  // keep some body, lose the harshest hiss
    const double v = 0.7 * low * std::exp(-t * 18.0) + 0.4 * std::sin(2 * kPi * 190 * t) * std::exp(-t * 25.0);
    out.add(first + k, v * gain, 0.1);
  }
}

void hat(Stereo& out, Noise& noise, double start, double gain, double pan) {
  const size_t first = frameAt(start), count = frameAt(0.06);
  double previous = 0;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double n = noise.next();
    const double high = n - previous;  // first difference: a crude high-pass
    previous = n;
    out.add(first + k, high * std::exp(-t * 70.0) * gain, pan);
  }
}

// ---- arrangement -------------------------------------------------------------

struct Chord {
  int root;      // bass note
  int tones[3];  // pad and arpeggio notes
};
constexpr Chord kChords[4] = {
    {45, {57, 60, 64}},  // A minor
    {41, {57, 60, 65}},  // F major
    {48, {55, 60, 64}},  // C major
    {43, {55, 59, 62}},  // G major
};

void arrange(Stereo& mix, Stereo& echoSend) {
  Noise noise;
  for (int bar = 0; bar < kBars; ++bar) {
    const Chord& chord = kChords[bar % 4];
    const double t0 = bar * 4 * kBeat;
    const bool intro = bar < 4, outro = bar >= kBars - 2;
    const bool drums = bar >= 4 && !outro, lead = bar >= 8 && bar < kBars - 1;
    const double fade = outro ? 0.6 : 1.0;

    for (int k = 0; k < 3; ++k) pad(mix, t0, 4 * kBeat, chord.tones[k], 0.09 * fade, -0.4 + 0.4 * k);

    if (!intro) {
      // Bass: eighths on the root, the octave on the offbeat of beat 4.
      for (int e = 0; e < 8; ++e) {
        const int note = e == 7 ? chord.root + 12 : chord.root;
        bass(mix, t0 + e * kBeat / 2, kBeat / 2 * 0.9, note, 0.22 * fade);
      }
    }
    if (drums) {
      for (int b = 0; b < 4; ++b) {
        kick(mix, t0 + b * kBeat, 0.55);
        if (b == 1 || b == 3) snare(mix, noise, t0 + b * kBeat, 0.35);
      }
      if (bar % 4 == 3) kick(mix, t0 + 3.5 * kBeat, 0.4);  // a push into the next phrase
    }
    for (int e = 0; e < 8; ++e)
      hat(mix, noise, t0 + e * kBeat / 2, (e % 2 ? 0.10 : 0.16) * (intro ? 0.6 : 1.0), e % 2 ? 0.35 : -0.2);

    if (lead) {
      // Arpeggio in sixteenths: up through the chord and its octave, then back.
      static constexpr int kPattern[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 2, 3};
      for (int s = 0; s < 16; ++s) {
        const int step = kPattern[s];
        const int note = step < 3 ? chord.tones[step] + 12 : chord.tones[step - 3] + 24;
        const double gain = (s % 4 == 0 ? 0.13 : 0.09) * (bar >= 12 && bar < 24 ? 1.0 : 0.75);
        const double pan = std::sin(s * 0.7) * 0.5;
        pluck(mix, t0 + s * kBeat / 4, note, gain, pan);
        pluck(echoSend, t0 + s * kBeat / 4, note, gain, -pan);
      }
    }
  }
}

// ---- mixing and the WAV writer ------------------------------------------------

// A feedback echo of three sixteenths, ping-ponging between the channels.
void addEcho(Stereo& mix, const Stereo& send) {
  const size_t delay = frameAt(3 * kBeat / 4);
  std::vector<double> l(send.left), r(send.right);
  for (size_t i = delay; i < l.size(); ++i) {
    l[i] += 0.45 * r[i - delay];
    r[i] += 0.45 * l[i - delay];
  }
  for (size_t i = delay; i < l.size(); ++i) {
    mix.left[i] += 0.35 * r[i - delay];
    mix.right[i] += 0.35 * l[i - delay];
  }
}

void put16(std::FILE* f, uint16_t v) {
  std::fputc(v & 0xff, f);
  std::fputc(v >> 8, f);
}
void put32(std::FILE* f, uint32_t v) {
  put16(f, uint16_t(v & 0xffff));
  put16(f, uint16_t(v >> 16));
}

bool writeWav(const char* path, const Stereo& s) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const uint32_t frames = uint32_t(s.left.size()), data = frames * 4;
  std::fwrite("RIFF", 1, 4, f), put32(f, 36 + data), std::fwrite("WAVEfmt ", 1, 8, f), put32(f, 16);
  put16(f, 1), put16(f, 2), put32(f, kRate), put32(f, kRate * 4), put16(f, 4), put16(f, 16);
  std::fwrite("data", 1, 4, f), put32(f, data);
  for (uint32_t i = 0; i < frames; ++i) {
    for (double v : {s.left[i], s.right[i]}) {
      const double clipped = std::tanh(v);  // soft limit: no hard clipping on peaks
      put16(f, uint16_t(int16_t(std::lround(clipped * 32000.0))));
    }
  }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pelmar-synth OUT.wav\n");
    return 2;
  }
  const size_t frames = frameAt(kLength);
  Stereo mix(frames), echo(frames);
  arrange(mix, echo);
  addEcho(mix, echo);
  // Fade the last two seconds so the piece ends in silence.
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate, fade = std::clamp((kLength - t) / 2.0, 0.0, 1.0);
    mix.left[i] *= fade;
    mix.right[i] *= fade;
  }
  if (!writeWav(argv[1], mix)) {
    std::fprintf(stderr, "pelmar-synth: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
