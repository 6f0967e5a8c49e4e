/*
 * Synthesises the game's clips from formulas and holds the two pieces of state the sound device
 * reads each frame: the global volume and the queue of one-shots. A clip is chosen by name,
 * rendered sample by sample as floats, then faded where needed and converted to 16 bits by
 * synthesize(). No device is touched here; queued sounds wait until takeOneShots() empties the
 * queue. That state has no lock, so setting, queueing and taking belong on one thread.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/log.h"

namespace sl::Audio {
namespace {

float g_globalVolume = 1.0f;
std::vector<OneShot> g_oneShots;
constexpr size_t kMaxQueuedOneShots = 16;
constexpr double kPi = 3.14159265358979323846;

// The length is stated here and again in each render() call; the two have to agree, or
// clipLength() would misreport the samples synthesize() returns.
struct ClipInfo {
  const char* name;
  double seconds;
};
// The engine note and the music loop are whole periods and bars long, so
// they loop without a seam.
constexpr ClipInfo kClips[] = {
    {"engine", 0.5}, {"coin", 0.32}, {"nitro", 0.9}, {"break", 0.55}, {"click", 0.06},
    {"tick", 0.035}, {"music", 8.0}, {"whoosh", 0.5}, {"star", 0.7},  {"fail", 0.9},
};

// The pointer refers to the static table, so it stays valid for the whole run; an unknown name
// gives null.
const ClipInfo* find(std::string_view name) {
  for (const ClipInfo& c : kClips) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// A small deterministic noise source.
struct Noise {
  // The fixed seed makes every new generator yield the same sequence, so a clip comes out
  // identical each time it is synthesised.
  uint32_t state = 0x12345678u;
  float next() {
    // The multiplication relies on unsigned wrap-around at 32 bits.
    state = state * 1664525u + 1013904223u;
    // Takes bits 8 to 23, as the lowest bits of such a generator repeat soonest, and maps 0..65535
    // to -1 up to just under 1.
    return static_cast<float>((state >> 8) & 0xffff) / 32768.0f - 1.0f;
  }
};

// Note 69 is 440 Hz and 12 notes make an octave, so note 57 gives 220 Hz.
float midiHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

using Gen = std::function<float(double t)>;

// Calls gen once per sample in rising time order, which the generators that carry filter or noise
// state between calls depend on. A fractional count is cut: 0.035 s at 44100 gives 1543 samples.
std::vector<float> render(double seconds, int rate, const Gen& gen) {
  const size_t n = static_cast<size_t>(seconds * rate);
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = gen(static_cast<double>(i) / rate);
  return out;
}

std::vector<float> engineNote(int rate) {
  // 60 Hz firing with odd harmonics and a little periodic roughness.
  const double f = 60.0;
  // At 44100 this is 735 samples, and the half second holds exactly 30 periods. The noise table is
  // one period long, so it repeats with the note and the loop joins up.
  const int period = static_cast<int>(rate / f);
  std::vector<float> rough(static_cast<size_t>(period));
  Noise noise;
  for (float& r : rough) r = noise.next();
  return render(0.5, rate, [&](double t) {
    double ph = 2 * kPi * f * t;
    double v = 0.55 * std::sin(ph) + 0.3 * std::sin(2 * ph + 0.4) + 0.22 * std::sin(3 * ph) + 0.12 * std::sin(5 * ph + 1.0) +
               0.06 * std::sin(7 * ph);
    // A pulse per firing gives the growl.
    double pulse = std::exp(-8.0 * std::fmod(f * t, 1.0));
    size_t k = static_cast<size_t>(static_cast<int>(t * rate) % period);
    return static_cast<float>(0.55 * v * (0.6 + 0.4 * pulse) + 0.08 * rough[k] * pulse);
  });
}

std::vector<float> music(int rate) {
  // Four bars at 120 bpm: bass, a plucked arpeggio, kick and hats.
  const double beat = 0.5;
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};  // Am F C G
  Noise noise;
  std::vector<float> hat(static_cast<size_t>(0.05 * rate));
  for (float& h : hat) h = noise.next();
  // At t = 4.75 the bar is 2 (the C chord) and the eighth is 3, so the arpeggio picks the chord's
  // middle note, 52, and plays it an octave up as 64.
  return render(8.0, rate, [&](double t) {
    const int bar = static_cast<int>(t / (4 * beat)) % 4;
    const double inBeat = std::fmod(t, beat);
    const double inEighth = std::fmod(t, beat / 2);
    const int eighth = static_cast<int>(t / (beat / 2)) % 8;
    const auto& c = chords[bar];
    double v = 0;
    // Bass on every beat, an octave below the root.
    double bf = midiHz(c[0] - 12);
    double benv = std::exp(-3.0 * inBeat);
    v += 0.32 * benv * (std::sin(2 * kPi * bf * t) + 0.3 * std::sin(4 * kPi * bf * t));
    // Arpeggio up and down the chord.
    static const int order[8] = {0, 1, 2, 1, 0, 1, 2, 1};
    int note = c[order[eighth]] + 12;
    double af = midiHz(note);
    double aenv = std::exp(-7.0 * inEighth);
    double saw = 2.0 * std::fmod(af * t, 1.0) - 1.0;
    v += 0.12 * aenv * (0.6 * std::sin(2 * kPi * af * t) + 0.4 * saw);
    // Pad: the chord held softly.
    for (int k = 0; k < 3; ++k) v += 0.035 * std::sin(2 * kPi * midiHz(c[k]) * t);
    // Kick on beats 1 and 3, hat on the off-beats.
    const int beatNo = static_cast<int>(t / beat) % 4;
    if (beatNo % 2 == 0) {
      // The frequency term starts at 140 Hz and drops quickly towards 50, which gives the drum its
      // thump.
      double kf = 50.0 + 90.0 * std::exp(-30.0 * inBeat);
      v += 0.45 * std::exp(-9.0 * inBeat) * std::sin(2 * kPi * kf * inBeat);
    }
    if (eighth % 2 == 1) {
      size_t k = static_cast<size_t>(inEighth * rate);
      // The burst lasts 0.05 s but an eighth lasts 0.25 s, so the index runs past the table for
      // most of it.
      if (k < hat.size()) v += 0.06 * hat[k] * std::exp(-60.0 * inEighth);
    }
    return static_cast<float>(v);
  });
}

std::vector<float> synthFloat(std::string_view name, int rate) {
  Noise noise;
  if (name == "engine") return engineNote(rate);
  if (name == "music") return music(rate);
  if (name == "coin") {
    return render(0.32, rate, [](double t) {
      double f = t < 0.07 ? 988.0 : 1319.0;
      // Time restarts at the second note, so its envelope begins at full level again and then
      // decays more slowly than the first.
      double local = t < 0.07 ? t : t - 0.07;
      double env = std::exp(-(t < 0.07 ? 25.0 : 12.0) * local);
      return static_cast<float>(0.5 * env * (std::sin(2 * kPi * f * t) + 0.25 * std::sin(4 * kPi * f * t)));
    });
  }
  if (name == "nitro") {
    float lp = 0;
    return render(0.9, rate, [&](double t) {
      double env = std::min(1.0, t / 0.08) * std::exp(-2.5 * t);
      // A one-pole low-pass: each sample moves a quarter of the way to the new noise value. The
      // state lives outside the lambda so that it carries over between samples.
      lp += 0.25f * (noise.next() - lp);
      double rumble = std::sin(2 * kPi * (70 + 40 * t) * t);
      return static_cast<float>(env * (0.7 * lp + 0.25 * rumble));
    });
  }
  if (name == "break") {
    float lp = 0;
    return render(0.55, rate, [&](double t) {
      lp += 0.35f * (noise.next() - lp);
      double crack = std::exp(-14.0 * t) * lp;
      double thud = std::exp(-10.0 * t) * std::sin(2 * kPi * (90 - 40 * t) * t);
      // Splinters: short noise ticks.
      double splinter = (std::fmod(t * 37.0, 1.0) < 0.08 ? 0.5 : 0.0) * std::exp(-6.0 * t) * noise.next();
      return static_cast<float>(0.8 * crack + 0.5 * thud + 0.3 * splinter);
    });
  }
  if (name == "click") {
    return render(0.06, rate, [](double t) {
      return static_cast<float>(std::exp(-90.0 * t) * (0.45 * std::sin(2 * kPi * 1800 * t) + 0.35 * std::sin(2 * kPi * 600 * t)));
    });
  }
  if (name == "tick") {
    return render(0.035, rate, [](double t) {
      return static_cast<float>(0.4 * std::exp(-140.0 * t) * std::sin(2 * kPi * 1500 * t));
    });
  }
  if (name == "whoosh") {
    float lp = 0;
    return render(0.5, rate, [&](double t) {
      // The filter opens from 0.05 to 0.35 at the middle of the clip and closes again, so the
      // noise brightens as it swells.
      float k = static_cast<float>(0.05 + 0.3 * std::sin(kPi * t / 0.5));
      lp += k * (noise.next() - lp);
      return static_cast<float>(0.7 * std::sin(kPi * t / 0.5) * lp);
    });
  }
  if (name == "star") {
    return render(0.7, rate, [](double t) {
      double v = 0;
      const double notes[3] = {1046.5, 1318.5, 1568.0};
      for (int i = 0; i < 3; ++i) {
        double s = t - 0.08 * i;
        // The notes enter at 0, 0.08 and 0.16 s; before its entry a note has negative time, where
        // the decay would grow instead.
        if (s > 0) v += 0.25 * std::exp(-5.0 * s) * std::sin(2 * kPi * notes[i] * s);
      }
      return static_cast<float>(v);
    });
  }
  if (name == "fail") {
    return render(0.9, rate, [](double t) {
      double f = 330.0 * std::pow(0.5, t / 0.9);
      // Keeping only the sign of the sine turns it into a square wave.
      double sq = std::sin(2 * kPi * f * t) > 0 ? 1.0 : -1.0;
      return static_cast<float>(0.18 * std::exp(-1.5 * t) * sq);
    });
  }
  return {};
}

}  // namespace

void setGlobalVolume(float volume) {
  // std::clamp lets NaN through, since every comparison with it is false, so it is refused here
  // and the old volume stays.
  if (std::isnan(volume)) return;
  g_globalVolume = std::clamp(volume, 0.0f, 1.0f);
}

float globalVolume() { return g_globalVolume; }

const std::vector<std::string>& clipNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const ClipInfo& c : kClips) n.emplace_back(c.name);
    return n;
  }();
  return names;
}

bool hasClip(std::string_view name) { return find(name) != nullptr; }

double clipLength(std::string_view name) {
  const ClipInfo* c = find(name);
  return c ? c->seconds : 0.0;
}

std::vector<int16_t> synthesize(std::string_view name, int rate) {
  std::vector<float> f = synthFloat(name, rate);
  std::vector<int16_t> out(f.size());
  // A short fade at both ends of the one-off clips keeps them click-free.
  const bool loops = name == "engine" || name == "music";
  // The fade is 2 ms, 88 samples at 44100, and at most a quarter of the clip. Looping clips get
  // none, because it would be heard as a dip at every repeat.
  const size_t fade = loops ? 0 : std::min<size_t>(f.size() / 4, static_cast<size_t>(rate / 500));
  for (size_t i = 0; i < f.size(); ++i) {
    float g = 1.0f;
    if (i < fade) g = static_cast<float>(i) / static_cast<float>(fade);
    // The last sample gets gain 0 and the one 88 from the end 87/88. With no fade neither
    // condition holds, so nothing is divided by zero.
    if (f.size() - i <= fade) g = std::min(g, static_cast<float>(f.size() - i - 1) / static_cast<float>(fade));
    // Clamping before scaling keeps the result within 32000 either way, inside the 16-bit range.
    out[i] = static_cast<int16_t>(std::clamp(f[i] * g, -1.0f, 1.0f) * 32000.0f);
  }
  return out;
}

void queueOneShot(std::string clip, float volume) {
  // When 16 are waiting the oldest is dropped, so without a device to take them the queue stays
  // bounded.
  if (g_oneShots.size() >= kMaxQueuedOneShots) g_oneShots.erase(g_oneShots.begin());
  g_oneShots.push_back({std::move(clip), volume});
}

std::vector<OneShot> takeOneShots() {
  std::vector<OneShot> out;
  // The swap leaves the queue empty, so each one-shot is handed out once.
  out.swap(g_oneShots);
  return out;
}

}  // namespace sl::Audio
