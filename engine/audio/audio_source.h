#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl {

// A sound on an object: a clip by name (see Audio::clipNames), its volume,
// looping and pitch. Hiding the object stops it. Without an audio device
// (headless, CI) it keeps the same state and timing, silently.
class AudioSource : public Component {
 public:
  AudioSource() = default;
  explicit AudioSource(std::string clip, bool loop = false) : clip_(std::move(clip)), loop_(loop) {}
  ~AudioSource() override;

  const std::string& clip() const { return clip_; }
  void setClip(std::string clip);

  // 0..1, clamped; a non-number is refused.
  float volume() const { return volume_; }
  void setVolume(float volume);
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }
  // Playback speed, 0.25..4 (the engine note follows the revs this way).
  float pitch() const { return pitch_; }
  void setPitch(float pitch);
  bool playOnEnable() const { return playOnEnable_; }
  void setPlayOnEnable(bool on) { playOnEnable_ = on; }

  void play();
  void stop();
  // A one-shot of another clip on this source, not stopping what it plays.
  void playOneShot(const std::string& clip, float volumeScale = 1.0f);
  // Playing until stopped, or for a one-off clip until its length passed.
  bool isPlaying() const;

  void onEnable() override;
  void onDisable() override;
  void update() override;

  // For the audio device: a playback request counter, so it can tell a new
  // play() from the one it is already playing.
  uint32_t playSerial() const { return playSerial_; }
  static const std::vector<AudioSource*>& live();

 private:
  void unlist();

  std::string clip_;
  float volume_ = 1.0f;
  float pitch_ = 1.0f;
  bool loop_ = false;
  bool playOnEnable_ = false;
  bool playing_ = false;
  double remaining_ = 0.0;  // real seconds left of a one-off clip
  uint32_t playSerial_ = 0;
  size_t liveIndex_ = static_cast<size_t>(-1);
};

}  // namespace sl
