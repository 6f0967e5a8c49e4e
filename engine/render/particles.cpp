/*
 * Runs particle effects on the CPU from a set of settings, such as a preset. play() resets the
 * timers and emits the burst, and update() passes the frame time to simulate(), which emits,
 * moves, ages and removes particles. New particles go through emit() for the capacity limit and
 * then spawnOne(), which draws its values from one random stream. Enabling a system puts it in a
 * shared live list; disabling clears its particles and takes it off.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/live_list.h"
#include "engine/render/quality.h"
#include "engine/time/clock.h"

namespace sl {
namespace {
std::vector<ParticleSystem*>& liveList() {
  static std::vector<ParticleSystem*> list;
  return list;
}
}  // namespace

ParticleSettings ParticleSystem::presetSettings(ParticlePreset preset) {
  ParticleSettings s;
  switch (preset) {
    case ParticlePreset::CoinBurst:
      // With a particle scale of 1, a second burst while the first 28 are still alive adds only
      // 12, up to this limit.
      s.maxParticles = 40;
      s.burst = 28;
      s.duration = 0.8f;
      s.lifetimeMin = 0.35f, s.lifetimeMax = 0.8f;
      s.speedMin = 2.0f, s.speedMax = 5.5f;
      s.sizeStart = 0.32f, s.sizeEnd = 0.0f;
      s.colorStart = {1.0f, 0.92f, 0.35f, 1.0f};
      s.colorEnd = {1.0f, 0.55f, 0.05f, 0.0f};
      s.gravity = {0, -7.0f, 0};
      s.stretch = 0.035f;
      s.additive = true;
      s.shape = "spark";
      break;
    case ParticlePreset::NitroFlame:
      s.maxParticles = 120;
      s.looping = true;
      s.emissionRate = 140.0f;
      s.lifetimeMin = 0.12f, s.lifetimeMax = 0.28f;
      s.speedMin = 5.0f, s.speedMax = 8.0f;
      s.direction = {0, 0, -1};
      s.spreadDegrees = 10.0f;
      s.sizeStart = 0.3f, s.sizeEnd = 0.05f;
      s.colorStart = {0.25f, 0.5f, 1.0f, 0.7f};
      s.colorEnd = {1.0f, 0.35f, 0.05f, 0.0f};
      s.stretch = 0.025f;
      s.additive = true;
      s.localSpace = true;
      s.shape = "flame";
      break;
    case ParticlePreset::SpeedLines:
      s.maxParticles = 80;
      s.looping = true;
      s.emissionRate = 70.0f;
      s.lifetimeMin = 0.18f, s.lifetimeMax = 0.32f;
      s.speedMin = 28.0f, s.speedMax = 40.0f;
      s.direction = {0, 0, -1};
      s.spreadDegrees = 0.0f;
      s.boxExtent = {4.0f, 2.5f, 1.0f};
      s.sizeStart = 0.05f, s.sizeEnd = 0.05f;
      s.colorStart = {1.0f, 1.0f, 1.0f, 0.55f};
      s.colorEnd = {1.0f, 1.0f, 1.0f, 0.0f};
      s.stretch = 0.06f;
      s.additive = true;
      s.localSpace = true;
      s.shape = "streak";
      break;
    case ParticlePreset::Confetti:
      s.maxParticles = 200;
      s.burst = 160;
      s.duration = 4.0f;
      s.lifetimeMin = 2.0f, s.lifetimeMax = 3.5f;
      s.speedMin = 4.0f, s.speedMax = 10.0f;
      s.spreadDegrees = 40.0f;
      s.sizeStart = 0.2f, s.sizeEnd = 0.16f;
      s.colorEnd = {1, 1, 1, 0.0f};
      s.palette = {{0.98f, 0.30f, 0.35f, 1}, {0.25f, 0.62f, 0.98f, 1}, {1.0f, 0.84f, 0.2f, 1},
                   {0.35f, 0.85f, 0.45f, 1}, {0.85f, 0.45f, 0.95f, 1}};
      s.gravity = {0, -3.5f, 0};
      s.drag = 1.2f;
      s.shape = "square";
      break;
    case ParticlePreset::Debris:
      s.maxParticles = 40;
      s.burst = 32;
      s.duration = 2.0f;
      s.lifetimeMin = 1.0f, s.lifetimeMax = 1.8f;
      s.speedMin = 3.0f, s.speedMax = 8.0f;
      s.spreadDegrees = 70.0f;
      s.boxExtent = {0.5f, 0.5f, 0.5f};
      s.sizeStart = 0.3f, s.sizeEnd = 0.18f;
      s.colorEnd = {1, 1, 1, 0.0f};
      s.palette = {{0.55f, 0.38f, 0.22f, 1}, {0.68f, 0.50f, 0.30f, 1}, {0.45f, 0.45f, 0.48f, 1}};
      s.gravity = {0, -9.8f, 0};
      s.shape = "chip";
      break;
    case ParticlePreset::Sparks:
      s.maxParticles = 60;
      s.burst = 40;
      s.duration = 0.6f;
      s.lifetimeMin = 0.2f, s.lifetimeMax = 0.5f;
      s.speedMin = 6.0f, s.speedMax = 12.0f;
      s.spreadDegrees = 80.0f;
      s.sizeStart = 0.06f, s.sizeEnd = 0.02f;
      s.colorStart = {1.0f, 0.9f, 0.6f, 1.0f};
      s.colorEnd = {1.0f, 0.4f, 0.1f, 0.0f};
      s.gravity = {0, -9.8f, 0};
      s.stretch = 0.04f;
      s.additive = true;
      s.shape = "streak";
      break;
    case ParticlePreset::Dust:
      s.maxParticles = 60;
      s.looping = true;
      s.emissionRate = 25.0f;
      s.lifetimeMin = 0.6f, s.lifetimeMax = 1.2f;
      s.speedMin = 0.3f, s.speedMax = 1.2f;
      s.sizeStart = 0.4f, s.sizeEnd = 1.2f;
      s.colorStart = {0.75f, 0.68f, 0.58f, 0.45f};
      s.colorEnd = {0.75f, 0.68f, 0.58f, 0.0f};
      break;
  }
  return s;
}

ParticleSystem::~ParticleSystem() {
  // A system that is not listed has nothing to leave. In a destructor the call below runs this
  // class's onDisable(), never a derived one.
  if (liveIndex_ == kNotListed) return;
  onDisable();
}

const std::vector<ParticleSystem*>& ParticleSystem::live() { return liveList(); }

// The quality scale is read on each call, so a lower setting holds back new particles but does not
// remove live ones. A maximum of 40 at a scale of 0.5 gives 20, and the result is at least 1.
int ParticleSystem::capacity() const {
  const float scaled = static_cast<float>(settings_.maxParticles) * quality::current().particleScale;
  return std::max(1, static_cast<int>(std::lround(scaled)));
}

// Particles still alive from an earlier run stay and use up room.
void ParticleSystem::play() {
  playing_ = true;
  elapsed_ = 0.0f;
  emitDebt_ = 0.0f;
  emit(static_cast<int>(std::lround(static_cast<float>(settings_.burst) * quality::current().particleScale)));
}

void ParticleSystem::stop(bool clearAll) {
  playing_ = false;
  if (clearAll) particles_.clear();
}

void ParticleSystem::emit(int count) {
  // This is negative when the quality scale fell while many particles were alive; the loop then
  // does not run.
  const int room = capacity() - static_cast<int>(particles_.size());
  for (int i = 0; i < std::min(count, room); ++i) spawnOne();
}

float ParticleSystem::random01() {
  // xorshift: cheap and the same on every run.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The low 24 bits fit a float exactly, so the result is at least 0 and below 1. The state must
  // not be zero, since the steps above would leave it zero for good.
  return static_cast<float>(rng_ & 0xffffff) / static_cast<float>(0x1000000);
}

void ParticleSystem::spawnOne() {
  const ParticleSettings& s = settings_;
  Particle p;
  auto lerp = [&](float a, float b) { return a + (b - a) * random01(); };
  glm::vec3 offset(lerp(-1, 1) * s.boxExtent.x, lerp(-1, 1) * s.boxExtent.y, lerp(-1, 1) * s.boxExtent.z);
  // A direction within the cone around the settings' direction.
  glm::vec3 axis = glm::length(s.direction) > 1e-6f ? glm::normalize(s.direction) : glm::vec3(0, 1, 0);
  const float spread = glm::radians(std::clamp(s.spreadDegrees, 0.0f, 180.0f));
  // Picking the cosine evenly spreads directions evenly over the cone's cap; picking the angle
  // evenly would crowd them near the axis. A spread of 60 degrees gives cosines from 1 down to
  // 0.5, and 0 degrees gives the axis itself.
  const float cosT = 1.0f - random01() * (1.0f - std::cos(spread));
  const float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
  // The angle around the axis, measured in t1 and t2. Those are built from x when the axis is
  // nearly vertical, as a cross product with a parallel y would be zero.
  const float phi = random01() * glm::two_pi<float>();
  glm::vec3 t1 = std::abs(axis.y) < 0.99f ? glm::normalize(glm::cross(axis, glm::vec3(0, 1, 0)))
                                          : glm::normalize(glm::cross(axis, glm::vec3(1, 0, 0)));
  glm::vec3 t2 = glm::cross(axis, t1);
  glm::vec3 dir = axis * cosT + (t1 * std::cos(phi) + t2 * std::sin(phi)) * sinT;
  const float speed = lerp(s.speedMin, s.speedMax);
  if (s.localSpace) {
    p.position = offset;
    p.velocity = dir * speed;
  } else {
    const Object& o = object();
    // World-space particles take the object's transform once, at birth, so later moves of the
    // object leave them behind.
    p.position = o.transformPoint(offset);
    p.velocity = o.transformDirection(dir) * speed;
  }
  p.lifetime = std::max(0.01f, lerp(s.lifetimeMin, s.lifetimeMax));
  p.color = s.palette.empty() ? s.colorStart : s.palette[static_cast<size_t>(random01() * s.palette.size()) % s.palette.size()];
  p.spin = lerp(-6.0f, 6.0f);
  particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0.0f) return;
  const ParticleSettings& s = settings_;
  if (playing_) {
    elapsed_ += dt;
    if (s.emissionRate > 0.0f) {
      // Fractions carry over: at full scale, 140 a second over 0.016 s is 2.24, so 2 are emitted
      // and 0.24 waits. What emit() has no room for is dropped rather than kept as debt.
      emitDebt_ += s.emissionRate * quality::current().particleScale * dt;
      const int n = static_cast<int>(emitDebt_);
      emitDebt_ -= static_cast<float>(n);
      emit(n);
    }
    if (!s.looping && elapsed_ >= s.duration) playing_ = false;
  }
  // Clamped so that a long step stops the particle instead of reversing it: drag 1.2 over 1 s
  // would give -0.2.
  const float dragFactor = std::max(0.0f, 1.0f - s.drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + s.gravity * dt) * dragFactor;
    p.position += p.velocity * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::update() { simulate(clock().deltaTime()); }

void ParticleSystem::onEnable() {
  joinLiveList(liveList(), *this, &ParticleSystem::liveIndex_);
  if (playOnEnable_) play();
}

void ParticleSystem::onDisable() {
  particles_.clear();
  playing_ = false;
  leaveLiveList(liveList(), *this, &ParticleSystem::liveIndex_);
}

}  // namespace sl
