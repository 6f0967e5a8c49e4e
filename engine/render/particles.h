#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sl {

enum class ParticlePreset { CoinBurst, NitroFlame, SpeedLines, Confetti, Debris, Sparks, Dust };

// Camera-facing quads. Simulated on the game clock in update (so they
// freeze with the pause), drawn by the renderer when there is one.
struct ParticleSettings {
  int maxParticles = 64;      // at HIGH; lower quality levels scale it down
  float emissionRate = 0.0f;  // per second while playing
  int burst = 0;              // emitted at once by play()
  bool looping = false;       // a non-looping system stops after `duration`
  float duration = 1.0f;
  float lifetimeMin = 0.5f, lifetimeMax = 1.0f;
  float speedMin = 1.0f, speedMax = 3.0f;
  // Emission cone around the object's direction (+z rotated by `direction`).
  glm::vec3 direction{0.0f, 1.0f, 0.0f};
  float spreadDegrees = 180.0f;
  glm::vec3 boxExtent{0.0f};  // emitted anywhere in this box (half sizes)
  float sizeStart = 0.3f, sizeEnd = 0.0f;
  glm::vec4 colorStart{1.0f}, colorEnd{1.0f, 1.0f, 1.0f, 0.0f};
  // Picks a random colour of these per particle instead (confetti).
  std::vector<glm::vec4> palette;
  glm::vec3 gravity{0.0f};
  float drag = 0.0f;  // per second
  // Stretched along the velocity (speed lines, sparks); 0 = round.
  float stretch = 0.0f;
  bool additive = false;
  // Particles stay in the object's space (a flame on a moving car) or are
  // left behind in the world (a coin burst).
  bool localSpace = false;
  // "soft" (round glow), "square" (confetti), "streak", "spark" (a glint
  // with a hot core and four rays), "chip" (a lit splinter: debris),
  // "flame" (a teardrop, white-hot at its head).
  std::string shape = "soft";
};

class ParticleSystem : public Component {
 public:
  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 color{1.0f};
    float age = 0.0f;
    float lifetime = 1.0f;
    float spin = 0.0f;
  };

  ParticleSystem() = default;
  explicit ParticleSystem(ParticlePreset preset) : settings_(presetSettings(preset)) {}
  explicit ParticleSystem(ParticleSettings settings) : settings_(std::move(settings)) {}

  static ParticleSettings presetSettings(ParticlePreset preset);

  const ParticleSettings& settings() const { return settings_; }
  ParticleSettings& settings() { return settings_; }

  // Starts emitting (the burst at once); restarts a finished system.
  void play();
  // Stops emitting; live particles fade out unless cleared.
  void stop(bool clear = false);
  void emit(int count);
  void clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  // Whether it plays when shown (the default, as effects shown by a game
  // object's activation expect).
  bool playOnEnable() const { return playOnEnable_; }
  void setPlayOnEnable(bool on) { playOnEnable_ = on; }

  // The budget after the quality level's scale.
  int capacity() const;
  const std::vector<Particle>& particles() const { return particles_; }
  size_t particleCount() const { return particles_.size(); }
  // Advances by dt seconds (update() does this with the game frame time).
  void simulate(float dt);

  // Every system that is active and enabled now.
  static const std::vector<ParticleSystem*>& live();

  void onEnable() override;
  void onDisable() override;
  void update() override;
  ~ParticleSystem() override;

 private:
  void spawnOne();
  float random01();

  ParticleSettings settings_;
  std::vector<Particle> particles_;
  bool playing_ = false;
  bool playOnEnable_ = true;
  float elapsed_ = 0.0f;
  float emitDebt_ = 0.0f;
  uint32_t rng_ = 0x9e3779b9u;
  size_t liveIndex_ = static_cast<size_t>(-1);
};

}  // namespace sl
