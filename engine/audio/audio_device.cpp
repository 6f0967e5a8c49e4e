/*
 * Plays the synthesised clips through SDL_mixer, with each sound held by a Voice in the slot of
 * its mixer channel. open() renders the clips into stereo buffers once; after that onEndFrame()
 * matches the voices to the live sources, starts queued one-shots and frees voices that ran out.
 * The mixer's thread fills the samples in voiceEffect(), sharing only the pitch and the finished
 * flag with the main thread while a voice plays. A channel therefore has to be halted before its
 * voice is freed.
 */
#include "engine/audio/audio.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <map>

#include "engine/audio/audio.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_api.h"
#include "engine/core/log.h"

namespace sl {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 24;

// One playing sound. The mixer's thread reads it inside the channel effect;
// the main thread owns it and frees it only after halting the channel.
struct Voice {
  const Mix_Chunk* chunk = nullptr;
  // Written by the main thread each frame while the mixer's thread may be reading it, hence
  // atomic.
  std::atomic<float> pitch{1.0f};
  bool loop = false;
  double cursor = 0.0;  // in stereo frames, fractional for pitch
  // Set on the mixer's thread; the main thread sees it in onEndFrame() and does the freeing there.
  std::atomic<bool> finished{false};
};

// Replaces the channel's samples with the clip read at the voice's pitch, so
// the engine note can follow the revs without a hand-written mixer: the
// channel still goes through SDL_mixer's volume and mixing.
void voiceEffect(int, void* stream, int len, void* udata) {
  auto* v = static_cast<Voice*>(udata);
  auto* out = static_cast<int16_t*>(stream);
  // A frame is two 16-bit samples, 4 bytes.
  const int frames = len / 4;
  const auto* src = reinterpret_cast<const int16_t*>(v->chunk->abuf);
  const double n = static_cast<double>(v->chunk->alen / 4);
  const double step = v->pitch.load(std::memory_order_relaxed);
  for (int i = 0; i < frames; ++i) {
    if (v->cursor >= n) {
      // A voice that has run out writes silence for the rest of the buffer. The test for an empty
      // clip also keeps fmod from dividing by zero.
      if (!v->loop || n <= 0) {
        out[2 * i] = out[2 * i + 1] = 0;
        v->finished.store(true, std::memory_order_relaxed);
        continue;
      }
      v->cursor = std::fmod(v->cursor, n);
    }
    const auto i0 = static_cast<size_t>(v->cursor);
    size_t i1 = i0 + 1;
    // Past the last frame a loop blends into its first frame, while a one-shot holds its last.
    if (static_cast<double>(i1) >= n) i1 = v->loop ? 0 : i0;
    const float f = static_cast<float>(v->cursor - static_cast<double>(i0));
    for (int c = 0; c < 2; ++c) {
      const float a = src[2 * i0 + static_cast<size_t>(c)], b = src[2 * i1 + static_cast<size_t>(c)];
      // Linear interpolation: at cursor 10.25 the result is frame 10 plus a quarter of the step to
      // frame 11.
      out[2 * i + c] = static_cast<int16_t>(a + (b - a) * f);
    }
    // A pitch of 2 skips every other frame, so the clip sounds an octave higher and lasts half as
    // long.
    v->cursor += step;
  }
}

}  // namespace

struct AudioDevice::Impl {
  explicit Impl(const mixer::Api& mix) : mix(mix) {}
  const mixer::Api& mix;
  // Owns the samples. The chunks only point into these vectors, so they must not be resized or
  // dropped while a chunk is in use.
  std::map<std::string, std::vector<int16_t>, std::less<>> pcm;
  std::map<std::string, Mix_Chunk*, std::less<>> chunks;
  // A slot that is not null marks its channel as taken; start() looks for the first empty one.
  std::unique_ptr<Voice> voices[kChannels];
  struct Playing {
    Ref<AudioSource> source;
    int channel = -1;
    uint32_t serial = 0;
  };
  // The key serves for lookup only; the Ref in the entry tells whether the source still exists.
  std::map<const AudioSource*, Playing> bySource;

  ~Impl() {
    // Halting comes first so that the mixer's thread no longer reads the voices and chunks freed
    // below.
    mix.Mix_HaltChannel(-1);
    for (auto& v : voices) v.reset();
    for (auto& [name, chunk] : chunks) mix.Mix_FreeChunk(chunk);
    mix.Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void halt(int ch) {
    // To SDL_mixer channel -1 means every channel, so passing it on would silence everything.
    if (ch < 0) return;
    mix.Mix_HaltChannel(ch);
    voices[ch].reset();
  }

  // Returns the channel, or -1 when the clip is unknown, no voice is free or the mixer refuses.
  int start(const std::string& clip, float volume, float pitch, bool loop) {
    auto it = chunks.find(clip);
    if (it == chunks.end()) return -1;
    int ch = -1;
    for (int i = 0; i < kChannels; ++i) {
      if (!voices[i]) {
        ch = i;
        break;
      }
    }
    if (ch < 0) return -1;  // every voice busy: the sound is skipped
    auto v = std::make_unique<Voice>();
    v->chunk = it->second;
    v->pitch = pitch;
    v->loop = loop;
    mix.Mix_Volume(ch, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
    // The first -1 repeats the chunk without end and the second sets no time limit. The channel
    // thus keeps calling the effect even for a one-shot, whose end is told by the finished flag
    // instead.
    if (mix.Mix_PlayChannelTimed(ch, it->second, -1, -1) < 0) return -1;
    mix.Mix_RegisterEffect(ch, voiceEffect, nullptr, v.get());
    voices[ch] = std::move(v);
    return ch;
  }
};

std::unique_ptr<AudioDevice> AudioDevice::open(Engine& engine) {
  const mixer::Api* mix = mixer::api();
  if (!mix) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warning(std::string("Sound: no audio device (") + SDL_GetError() +
                 "); the game runs silent. Sound needs SDL2 with an audio driver: ./scripts/install-deps.sh");
    return nullptr;
  }
  // Allowing no format changes (the final 0) makes SDL convert for the hardware, so voiceEffect()
  // can count on 16-bit stereo.
  if (mix->Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
    log::warning(std::string("Sound: the audio device does not open (") + Mix_GetError() + "); the game runs silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  mix->Mix_AllocateChannels(kChannels);
  auto impl = std::make_unique<Impl>(*mix);
  for (const std::string& name : Audio::clipNames()) {
    std::vector<int16_t> mono = Audio::synthesize(name, kRate);
    std::vector<int16_t>& stereo = impl->pcm[name];
    stereo.resize(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = mono[i];
    // The length is in bytes: the half-second engine clip is 22050 frames, or 88200 bytes. The
    // mixer does not copy the data.
    Mix_Chunk* chunk = mix->Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(stereo.data()), static_cast<Uint32>(stereo.size() * 2));
    if (chunk) impl->chunks[name] = chunk;
  }
  log::info(std::string("Sound: ") + SDL_GetCurrentAudioDriver() + ", " + std::to_string(impl->chunks.size()) + " clips");
  return std::unique_ptr<AudioDevice>(new AudioDevice(engine, std::move(impl)));
}

AudioDevice::AudioDevice(Engine& engine, std::unique_ptr<Impl> impl) : engine_(engine), impl_(std::move(impl)) {}

// Defined here because Impl has to be a complete type where its unique_ptr is destroyed.
AudioDevice::~AudioDevice() = default;

int AudioDevice::playingVoices() const {
  int n = 0;
  for (const auto& v : impl_->voices) n += v ? 1 : 0;
  return n;
}

void AudioDevice::onEndFrame() {
  Impl& m = *impl_;
  m.mix.Mix_MasterVolume(static_cast<int>(std::lround(Audio::globalVolume() * MIX_MAX_VOLUME)));
  // Sources that went away or stopped.
  for (auto it = m.bySource.begin(); it != m.bySource.end();) {
    AudioSource* s = it->second.source.get();
    const bool done = it->second.channel < 0 || !m.voices[it->second.channel] || m.voices[it->second.channel]->finished;
    // A changed serial means the source was played again, so the old voice is dropped and the loop
    // below starts a new one.
    if (!s || !s->isActiveAndEnabled() || !s->isPlaying() || s->playSerial() != it->second.serial || done) {
      m.halt(it->second.channel);
      it = m.bySource.erase(it);
    } else {
      ++it;
    }
  }
  for (AudioSource* s : AudioSource::live()) {
    if (!s->isPlaying()) continue;
    auto it = m.bySource.find(s);
    if (it == m.bySource.end()) {
      const int ch = m.start(s->clip(), s->volume(), s->pitch(), s->loop());
      // Nothing is recorded, so a source that found no voice tries again next frame while it is
      // still playing.
      if (ch < 0) continue;
      it = m.bySource.emplace(s, Impl::Playing{Ref<AudioSource>(s), ch, s->playSerial()}).first;
    }
    m.mix.Mix_Volume(it->second.channel, static_cast<int>(std::lround(s->volume() * MIX_MAX_VOLUME)));
    m.voices[it->second.channel]->pitch = s->pitch();
  }
  // One-shots come after the sources and take the voices left over; those that find none are lost.
  for (const Audio::OneShot& shot : Audio::takeOneShots()) m.start(shot.clip, shot.volume, 1.0f, false);
  // One-shots that ran out free their voice.
  for (int ch = 0; ch < kChannels; ++ch) {
    if (!m.voices[ch] || !m.voices[ch]->finished) continue;
    bool owned = false;
    for (const auto& [src, p] : m.bySource) owned = owned || p.channel == ch;
    // A source's finished voice is left to the first loop, which also erases its entry. Freeing it
    // here could let another sound take the channel while the entry still names it.
    if (!owned) m.halt(ch);
  }
}

}  // namespace sl
