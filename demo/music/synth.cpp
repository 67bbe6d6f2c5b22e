// pelmar-synth: writes the bundled show's music as a 16-bit stereo WAV.
//
// A two-minute piece at 124 beats per minute over A minor, F, C and G, in
// sections: intro (pad, filtered hats), build (kick, bass, arpeggio, a rising
// noise sweep), drop (four-on-the-floor kick, snare, hats, a pumping bass and
// pad, a lead melody), break (pad and lead alone), a second build with a
// snare roll, a second drop, and an outro. Everything is computed from
// formulas and a seeded noise source, so the file is the same on every build;
// no recorded sample is used.
//
//   pelmar-synth OUT.wav
//
// Index: basics and filters - instruments - the song (sections, parts) -
// mixing and the WAV writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// ---- basics and filters ------------------------------------------------------

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kBpm = 124.0;
constexpr double kBeat = 60.0 / kBpm;
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 62;                       // 62 bars of 4 beats: 120 s
constexpr double kLength = kBars * kBar + 2.5;  // and 2.5 s for the last notes to ring out

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }
size_t frameAt(double seconds) { return size_t(std::max(0.0, seconds) * kRate + 0.5); }
double barTime(double bar) { return bar * kBar; }

// A small seeded generator for the noise of the drums and sweeps.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed) {}
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 23) - 1.0;
  }
};

struct Stereo {
  std::vector<double> left, right;
  explicit Stereo(size_t frames) : left(frames), right(frames) {}
  // Adds a mono sample at frame i, panned (-1 left .. 1 right, equal power).
  void add(size_t i, double v, double pan) {
    if (i >= left.size()) return;
    left[i] += v * std::sqrt(0.5 * (1.0 - pan));
    right[i] += v * std::sqrt(0.5 * (1.0 + pan));
  }
};

// Chamberlin state-variable filter: low-pass and band-pass of one signal.
struct Svf {
  double low = 0, band = 0;
  void run(double in, double cutoffHz, double q) {
    const double f = 2.0 * std::sin(kPi * std::min(cutoffHz, kRate / 6.0) / kRate);
    low += f * band;
    const double high = in - low - q * band;
    band += f * high;
  }
};

// Band-limited sawtooth (polyBLEP): no aliasing whistle on high notes.
double polyBlep(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
double saw(double phase, double step) { return 2.0 * phase - 1.0 - polyBlep(phase, step); }

// ---- instruments -------------------------------------------------------------

// Pad: three detuned saws per note through a low-pass whose cutoff the caller
// sets (opening in the builds), slow attack and release.
void pad(Stereo& out, double start, double length, int note, double gain, double pan, double cutoff) {
  const double hz = midiHz(note), release = 1.5;
  const size_t first = frameAt(start), count = frameAt(length + release);
  const double detunes[3] = {-0.006, 0.0, 0.0065};
  double phases[3] = {0.0, 0.33, 0.71};
  Svf filter;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    double env = std::min(1.0, t / 0.6);
    if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
    double v = 0;
    for (int d = 0; d < 3; ++d) {
      const double step = hz * (1.0 + detunes[d]) / kRate;
      v += saw(phases[d], step);
      phases[d] = std::fmod(phases[d] + step, 1.0);
    }
    filter.run(v / 3.0, cutoff * (1.0 + 0.15 * std::sin(t * 1.3)), 1.2);
    out.add(first + k, filter.low * env * gain, pan);
  }
}

// Bass: a saw an octave over a sine, through a low-pass that snaps shut after
// the attack (a short "wow"), with a little saturation.
void bass(Stereo& out, double start, double length, int note, double gain) {
  const double hz = midiHz(note);
  const size_t first = frameAt(start), count = frameAt(length);
  double phase = 0;
  Svf filter;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double env = std::min(1.0, t / 0.004) * std::min(1.0, (length - t) / 0.015);
    const double step = hz / kRate;
    phase = std::fmod(phase + step, 1.0);
    filter.run(saw(phase, step), 180.0 + 1400.0 * std::exp(-t * 18.0), 0.7);
    const double sub = std::sin(2 * kPi * phase);
    out.add(first + k, std::tanh(1.4 * (0.8 * sub + 0.5 * filter.low)) * env * gain, 0.0);
  }
}

// Pluck: a bright decaying tone (sine with two overtones that fade faster).
void pluck(Stereo& out, double start, int note, double gain, double pan) {
  const double hz = midiHz(note);
  const size_t first = frameAt(start), count = frameAt(0.7);
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double env = std::min(1.0, t / 0.002);
    const double v = std::sin(2 * kPi * hz * t) * std::exp(-t * 6.0) +
                     0.5 * std::sin(4 * kPi * hz * t) * std::exp(-t * 11.0) +
                     0.25 * std::sin(6 * kPi * hz * t) * std::exp(-t * 16.0);
    out.add(first + k, v * env * gain, pan);
  }
}

// Lead: two detuned saws with a delayed vibrato, through a low-pass that
// opens with each note.
void lead(Stereo& out, double start, double length, int note, double gain, double pan) {
  const double hz = midiHz(note), release = 0.18;
  const size_t first = frameAt(start), count = frameAt(length + release);
  double a = 0, b = 0.5;
  Svf filter;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    double env = std::min(1.0, t / 0.01) * (0.75 + 0.25 * std::exp(-t * 6.0));
    if (t > length) env *= std::max(0.0, 1.0 - (t - length) / release);
    const double vibrato = 1.0 + 0.004 * std::min(1.0, t / 0.4) * std::sin(2 * kPi * 5.5 * t);
    const double sa = hz * vibrato / kRate, sb = sa * 1.005;
    a = std::fmod(a + sa, 1.0);
    b = std::fmod(b + sb, 1.0);
    filter.run(0.5 * (saw(a, sa) + saw(b, sb)), 900.0 + 3200.0 * std::exp(-t * 4.0), 0.9);
    out.add(first + k, filter.low * env * gain, pan);
  }
}

void kick(Stereo& out, double start, double gain) {
  const size_t first = frameAt(start), count = frameAt(0.35);
  double phase = 0;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double hz = 48.0 + 140.0 * std::exp(-t * 35.0);
    phase += 2 * kPi * hz / kRate;
    const double click = std::exp(-t * 400.0) * 0.4;
    out.add(first + k, std::tanh(1.6 * std::sin(phase) * std::exp(-t * 8.0) + click) * gain, 0.0);
  }
}

void snare(Stereo& out, Noise& noise, double start, double gain) {
  const size_t first = frameAt(start), count = frameAt(0.28);
  Svf filter;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    filter.run(noise.next(), 3500.0, 0.8);
    const double body = std::sin(2 * kPi * 185 * t) * std::exp(-t * 30.0);
    out.add(first + k, (0.9 * filter.band * std::exp(-t * 16.0) + 0.45 * body) * gain, 0.08);
  }
}

// Hi-hat: high-passed noise (the signal minus its low-pass), short or open.
void hat(Stereo& out, Noise& noise, double start, double gain, double pan, double decay) {
  const size_t first = frameAt(start), count = frameAt(6.0 / decay);
  Svf filter;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate;
    const double n = noise.next();
    filter.run(n, 7000.0, 0.7);
    out.add(first + k, (n - filter.low) * std::exp(-t * decay) * gain, pan);
  }
}

// Crash: a long band of bright noise at the start of a drop.
void crash(Stereo& out, Noise& noise, double start, double gain) {
  const size_t first = frameAt(start), count = frameAt(2.5);
  Svf l, r;
  for (size_t k = 0; k < count; ++k) {
    const double t = double(k) / kRate, env = std::exp(-t * 1.8);
    const double nl = noise.next(), nr = noise.next();
    l.run(nl, 5000.0, 0.6);
    r.run(nr, 5000.0, 0.6);
    out.add(first + k, (nl - l.low) * env * gain, -0.7);
    out.add(first + k, (nr - r.low) * env * gain, 0.7);
  }
}

// Riser: noise through a band-pass that climbs from 300 Hz to 8 kHz and
// grows louder over `length` seconds, ending at a drop.
void riser(Stereo& out, Noise& noise, double start, double length, double gain) {
  const size_t first = frameAt(start), count = frameAt(length);
  Svf filter;
  for (size_t k = 0; k < count; ++k) {
    const double u = double(k) / double(count);
    filter.run(noise.next(), 300.0 * std::pow(8000.0 / 300.0, u), 0.35);
    out.add(first + k, filter.band * u * u * gain, std::sin(u * 12.0) * 0.5);
  }
}

// ---- the song ------------------------------------------------------------------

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

// Sections, in bars.
enum class Section { Intro, Build, Drop, Break, Build2, Drop2, Outro };
Section sectionOf(int bar) {
  if (bar < 8) return Section::Intro;
  if (bar < 16) return Section::Build;
  if (bar < 32) return Section::Drop;
  if (bar < 40) return Section::Break;
  if (bar < 44) return Section::Build2;
  if (bar < 58) return Section::Drop2;
  return Section::Outro;
}

// The lead melody: four bars over the four chords, in sixteenths
// (start, length, note); played in the drops and, softer, in the break.
struct MelodyNote {
  int start, length, note;
};
constexpr MelodyNote kMelody[] = {
    {0, 6, 76},  {6, 2, 74},  {8, 4, 72},  {12, 4, 74},                // Am: E D C D
    {16, 6, 77}, {22, 2, 76}, {24, 4, 72}, {28, 4, 69},                // F:  F E C A
    {32, 4, 67}, {36, 4, 72}, {40, 4, 76}, {44, 2, 79}, {46, 2, 76},   // C:  G C E G E
    {48, 8, 74}, {56, 4, 71}, {60, 4, 74},                             // G:  D B D
};
// The answer phrase in every second pass ends higher.
constexpr MelodyNote kAnswer[] = {
    {0, 4, 81},  {4, 2, 79},  {6, 2, 76}, {8, 8, 76},                  // Am: A G E E
    {16, 4, 77}, {20, 4, 81}, {24, 8, 79},                             // F:  F A G
    {32, 6, 79}, {38, 2, 76}, {40, 8, 72},                             // C:  G E C
    {48, 4, 71}, {52, 4, 74}, {56, 8, 76},                             // G:  B D E
};

struct Buses {
  Stereo drums, pumped, lead, echoSend;
  explicit Buses(size_t frames) : drums(frames), pumped(frames), lead(frames), echoSend(frames) {}
};

void playMelody(Buses& b, int phraseBar, bool answer, double gain) {
  const double sixteenth = kBeat / 4;
  const double t0 = barTime(phraseBar);
  auto play = [&](const MelodyNote* notes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      const double s = t0 + notes[i].start * sixteenth, len = notes[i].length * sixteenth * 0.92;
      lead(b.lead, s, len, notes[i].note, gain, 0.1);
      lead(b.echoSend, s, len, notes[i].note, gain * 0.6, -0.1);
    }
  };
  if (answer)
    play(kAnswer, std::size(kAnswer));
  else
    play(kMelody, std::size(kMelody));
}

void arrange(Buses& b, std::vector<double>& kickTimes) {
  Noise noise(0x1234567u);
  for (int bar = 0; bar < kBars; ++bar) {
    const Section s = sectionOf(bar);
    const Chord& chord = kChords[bar % 4];
    const double t0 = barTime(bar);
    const bool drop = s == Section::Drop || s == Section::Drop2;
    const bool building = s == Section::Build || s == Section::Build2;
    const int sectionStart = s == Section::Build ? 8 : s == Section::Build2 ? 40 : 0;
    const double buildPhase = building ? double(bar - sectionStart + 1) / (s == Section::Build ? 8 : 4) : 0;

    // Pad: closed in the intro, opening through the builds, bright in the
    // drops and warm in the break.
    double cutoff = 700.0;
    if (s == Section::Intro) cutoff = 400.0 + 60.0 * bar;
    if (building) cutoff = 900.0 + 2600.0 * buildPhase;
    if (drop) cutoff = 3200.0;
    if (s == Section::Break) cutoff = 1300.0;
    if (s == Section::Outro) cutoff = 1200.0 - 200.0 * (bar - 58);
    const double padGain = s == Section::Break ? 0.16 : s == Section::Outro ? 0.12 : 0.11;
    for (int k = 0; k < 3; ++k) pad(b.pumped, t0, kBar, chord.tones[k], padGain, -0.5 + 0.5 * k, cutoff);
    pad(b.pumped, t0, kBar, chord.root + 12, padGain * 0.6, 0.0, cutoff * 0.7);

    // Kick: four on the floor from the build to the end of the second drop,
    // except in the break; the outro keeps it for two bars.
    const bool kickOn = building || drop || (s == Section::Outro && bar < 60);
    if (kickOn) {
      for (int q = 0; q < 4; ++q) {
        kick(b.drums, t0 + q * kBeat, 0.8);
        kickTimes.push_back(t0 + q * kBeat);
      }
    }
    // Snare (clap) on beats 2 and 4 in the drops; a roll through the second
    // build: quarters, then eighths, sixteenths and thirty-seconds.
    if (drop)
      for (int q : {1, 3}) snare(b.drums, noise, t0 + q * kBeat, 0.5);
    if (s == Section::Build2) {
      const int perBeat = 1 << (bar - 40);
      for (int i = 0; i < 4 * perBeat; ++i) {
        const double u = (bar - 40 + double(i) / (4 * perBeat)) / 4.0;
        snare(b.drums, noise, t0 + i * kBeat / perBeat, 0.15 + 0.35 * u);
      }
    }
    // Hats: offbeat eighths from the intro's second half, sixteenths in the
    // drops, an open hat on every offbeat of the drops.
    if (bar >= 4 && s != Section::Break) {
      const int steps = drop ? 16 : 8;
      for (int i = 0; i < steps; ++i) {
        const bool offbeat = (i * 8 / steps) % 2 == 1;
        if (!drop && !offbeat) continue;
        const double g = (s == Section::Intro ? 0.10 : 0.16) * (offbeat ? 1.0 : 0.6);
        hat(b.drums, noise, t0 + i * kBar / steps, g, offbeat ? 0.3 : -0.25, offbeat && drop ? 14.0 : 60.0);
      }
    }
    if (drop && bar % 8 == (s == Section::Drop ? 0 : 4)) crash(b.drums, noise, t0, 0.16);

    // Bass: off the intro and break; eighths with the octave on the last one
    // in the drops, quarter notes in the builds.
    if (drop || building || (s == Section::Outro && bar < 60)) {
      const int steps = drop ? 8 : 4;
      for (int e = 0; e < steps; ++e) {
        const int note = drop && (e == 3 || e == 7) ? chord.root + 12 : chord.root;
        bass(b.pumped, t0 + e * kBar / steps, kBar / steps * 0.85, note, 0.34);
      }
    }

    // Arpeggio in sixteenths from the build on, except in the break's first half.
    if (bar >= 8 && bar < 60 && !(s == Section::Break && bar < 36)) {
      static constexpr int kPattern[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 4, 3, 2, 1, 2, 3};
      const double g = drop ? 0.07 : 0.09;
      for (int i = 0; i < 16; ++i) {
        const int step = kPattern[i];
        const int note = step < 3 ? chord.tones[step] + 12 : chord.tones[step - 3] + 24;
        const double pan = std::sin(i * 0.7) * 0.6;
        pluck(b.pumped, t0 + i * kBeat / 4, note, (i % 4 == 0 ? 1.3 : 1.0) * g, pan);
        pluck(b.echoSend, t0 + i * kBeat / 4, note, g * 0.8, -pan);
      }
    }
  }
  // The melody: in phrases of four bars through both drops, softer in the
  // second half of the break.
  for (int phrase = 16; phrase < 32; phrase += 4) playMelody(b, phrase, (phrase / 4) % 2 == 1, 0.2);
  for (int phrase = 36; phrase < 40; phrase += 4) playMelody(b, phrase, false, 0.14);
  for (int phrase = 44; phrase < 56; phrase += 4) playMelody(b, phrase, (phrase / 4) % 2 == 0, 0.2);
  // Risers into each drop.
  riser(b.drums, noise, barTime(12), 4 * kBar, 0.35);
  riser(b.drums, noise, barTime(42), 2 * kBar, 0.35);
}

// ---- mixing and the WAV writer ---------------------------------------------------

// A feedback echo of three sixteenths, ping-ponging between the channels.
void addEcho(Stereo& mix, const Stereo& send) {
  const size_t delay = frameAt(3 * kBeat / 4);
  std::vector<double> l(send.left), r(send.right);
  for (size_t i = delay; i < l.size(); ++i) {
    l[i] += 0.45 * r[i - delay];
    r[i] += 0.45 * l[i - delay];
  }
  for (size_t i = delay; i < l.size(); ++i) {
    mix.left[i] += 0.3 * r[i - delay];
    mix.right[i] += 0.3 * l[i - delay];
  }
}

// The pumped bus ducks under every kick (sidechain), which makes the beat
// visible in the spectrum of the bass and the pad as well as in the kick.
std::vector<double> duckEnvelope(size_t frames, const std::vector<double>& kickTimes) {
  std::vector<double> gain(frames, 1.0);
  for (double t : kickTimes) {
    const size_t first = frameAt(t), count = frameAt(kBeat);
    for (size_t k = 0; k < count && first + k < frames; ++k) {
      const double u = double(k) / double(count);
      gain[first + k] = std::min(gain[first + k], 0.35 + 0.65 * std::min(1.0, u * 2.2));
    }
  }
  return gain;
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
  Buses buses(frames);
  std::vector<double> kickTimes;
  arrange(buses, kickTimes);
  const std::vector<double> duck = duckEnvelope(frames, kickTimes);
  Stereo mix(frames);
  for (size_t i = 0; i < frames; ++i) {
    mix.left[i] = buses.drums.left[i] + buses.pumped.left[i] * duck[i] + buses.lead.left[i];
    mix.right[i] = buses.drums.right[i] + buses.pumped.right[i] * duck[i] + buses.lead.right[i];
  }
  addEcho(mix, buses.echoSend);
  // Fade the last 2.5 seconds so the piece ends in silence.
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate, fade = std::clamp((kLength - t) / 2.5, 0.0, 1.0);
    mix.left[i] *= fade;
    mix.right[i] *= fade;
  }
  if (!writeWav(argv[1], mix)) {
    std::fprintf(stderr, "pelmar-synth: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
