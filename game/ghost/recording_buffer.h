#pragma once

#include <cstddef>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <vector>

namespace game {

// The frames of one recording. Capacity is reserved up front and kept across
// recordings, so recording a frame while driving does not allocate (past the
// reserve it grows by doubling, which a normal run never reaches).
template <class Shot>
class RecordingBuffer {
 public:
  static constexpr size_t kDefaultReserveFrames = 5 * 60 * 60;  // five minutes at 60 fps

  explicit RecordingBuffer(size_t reserveFrames = kDefaultReserveFrames) { frames_.reserve(reserveFrames); }

  void reserve(size_t frames) { frames_.reserve(frames); }
  // Starts a new recording; keeps the capacity.
  void clear() { frames_.clear(); }
  void record(float timeMark, const glm::vec3& pos, const glm::quat& rot) {
    frames_.emplace_back(timeMark, pos, rot);
  }

  std::span<const Shot> frames() const { return frames_; }
  const std::vector<Shot>& list() const { return frames_; }
  size_t size() const { return frames_.size(); }
  size_t capacity() const { return frames_.capacity(); }

 private:
  std::vector<Shot> frames_;
};

}  // namespace game
