#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sl {
class PrefStore;
}

namespace game {

// Split times of one run, seconds from the hand-over: one per checkpoint in
// course order, then the finish line; none where the run did not get.
using Splits = std::vector<std::optional<float>>;

// The player's best split times of a level with a vehicle, kept in the
// store split by split (each the best ever at that point, so they may come
// from different runs).
class BestSplits {
 public:
  // Nothing slower than this is a time a run could have taken.
  static constexpr float kLongest = 3600.0f;

  // The stored bests for a course with `checkpoints` checkpoints. A value
  // that is not a time (another type, not finite, 0 or less, too long) is
  // logged and read as none, so the next completed run replaces it.
  static Splits load(const sl::PrefStore& store, int level, int vehicle, size_t checkpoints);
  // After a completed run: each split of `run` that beats `best` (or has
  // none to beat) is written. Returns the bests as they now stand.
  static Splits save(sl::PrefStore& store, int level, int vehicle, const Splits& run, const Splits& best);

  // The store key of split `index` (the last one is the finish).
  static std::string key(int level, int vehicle, size_t index, size_t splits);
};

}  // namespace game
