/*
 * Reads and writes best split times one store entry at a time. A course with n checkpoints has n +
 * 1 splits, the finish being the last, and load() returns them in the shape that save() takes as
 * `best`. Both apply the same limits, so a time that save() writes is one that load() accepts.
 */
#include "game/gameplay/best_splits.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "game/progress/pref_keys.h"

namespace game {

std::string BestSplits::key(int level, int vehicle, size_t index, size_t splits) {
  // With 3 checkpoints there are 4 splits: indexes 0 to 2 use split numbers 1 to 3, index 3 the
  // finish key.
  if (index + 1 == splits) return keys::SplitBestFinish(level, vehicle);
  return keys::SplitBest(level, vehicle, static_cast<int>(index) + 1);
}

Splits BestSplits::load(const sl::PrefStore& store, int level, int vehicle, size_t checkpoints) {
  const size_t n = checkpoints + 1;
  Splits out(n);
  for (size_t k = 0; k < n; ++k) {
    const std::string name = key(level, vehicle, k, n);
    const std::optional<sl::PrefType> type = store.typeOf(name);
    if (!type) continue;
    // NAN makes an entry of another type fail the test below.
    const float v = *type == sl::PrefType::Float ? store.getFloat(name) : NAN;
    if (std::isfinite(v) && v > 0.0f && v <= kLongest) {
      out[k] = v;
      continue;
    }
    std::string shown = *type == sl::PrefType::Float   ? std::to_string(v)
                        : *type == sl::PrefType::Int   ? "int " + std::to_string(store.getInt(name))
                                                       : "text \"" + store.getString(name).substr(0, 40) + "\"";
    sl::log::warning("Best split " + name + " holds " + shown + ", not a time; read as none");
  }
  return out;
}

Splits BestSplits::save(sl::PrefStore& store, int level, int vehicle, const Splits& run, const Splits& best) {
  Splits out = best;
  out.resize(run.size());
  for (size_t k = 0; k < run.size(); ++k) {
    const std::optional<float>& t = run[k];
    if (!t || !std::isfinite(*t) || *t <= 0.0f || *t > kLongest) continue;
    // A tie keeps the stored time without a write.
    if (out[k] && *out[k] <= *t) continue;
    out[k] = *t;
    store.setFloat(key(level, vehicle, k, run.size()), *t);
  }
  return out;
}

}  // namespace game
