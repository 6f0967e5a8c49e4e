#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"

namespace sl {

class AudioSource;

// The game's sound: a global volume and the catalogue of clips, all
// synthesised at start-up. Only a window run opens a device (AudioDevice);
// everything here works without one.
namespace Audio {

// 0..1, clamped; what the game's settings and pauses set.
void setGlobalVolume(float volume);
float globalVolume();

// "engine", "coin", "nitro", "break", "click", "tick", "music", "whoosh",
// "star", "fail".
const std::vector<std::string>& clipNames();
bool hasClip(std::string_view name);
// Seconds; 0 for an unknown clip.
double clipLength(std::string_view name);

// Mono 16-bit samples at `rate`: the synthesised clip (for the device and tests).
std::vector<int16_t> synthesize(std::string_view name, int rate);

// One-shots wait here for the device (a few at most; dropped without one).
struct OneShot {
  std::string clip;
  float volume = 1.0f;
};
void queueOneShot(std::string clip, float volume);
std::vector<OneShot> takeOneShots();

}  // namespace Audio

// The sound device (SDL2_mixer). Plays every live AudioSource, each frame
// after the updates. Open only when a window exists; when no device can be
// opened it logs why and the game runs silent.
class AudioDevice : public EngineSystem {
 public:
  // Null (with a log line naming the cause) when no device can be opened;
  // the game stays silent then.
  static std::unique_ptr<AudioDevice> open(Engine& engine);
  ~AudioDevice() override;

  void onEndFrame() override;
  // Voices playing now.
  int playingVoices() const;

 private:
  struct Impl;
  AudioDevice(Engine& engine, std::unique_ptr<Impl> impl);
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sl
