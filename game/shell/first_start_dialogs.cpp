/*
 * Keeps at most one dialog of the list on screen by checking their active state after each update.
 * A pass of arrange() releases the current dialog once it is hidden, picks the next by list
 * position, hides the others and marks them pending, then adjusts the front layer and finally the
 * daily reward.
 */
#include "game/shell/first_start_dialogs.h"

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/store/store_system.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "game/progress/pref_keys.h"

namespace game {

namespace {
constexpr int kBelowDialogs = -1;
bool shown(const sl::Ref<sl::Object>& o) { return o && o->activeSelf(); }
}  // namespace

void FirstStartDialogs::start() {
  // arrange() uses one index for both lists, so dialogs must be filled before start() and not grow
  // afterwards.
  pending_.assign(dialogs.size(), false);
  const sl::PrefStore& prefs = sl::prefs();
  if (languagePanel && !languagePanel->activeSelf() && prefs.getInt(keys::IsLanguageSelected, 0) != 1 &&
      prefs.getInt(keys::FirstAttempt) == 1) {
    for (size_t i = 0; i < dialogs.size(); ++i) {
      if (dialogs[i].get() == languagePanel.get()) pending_[i] = true;
    }
  }
  if (frontLayer) frontOrder_ = frontLayer->sortOrder();
  arrange();
}

void FirstStartDialogs::lateUpdate() { arrange(); }

sl::Object* FirstStartDialogs::current() const {
  return current_ >= 0 ? dialogs[static_cast<size_t>(current_)].get() : nullptr;
}

void FirstStartDialogs::arrange() {
  const int n = static_cast<int>(dialogs.size());
  if (current_ >= 0 && !shown(dialogs[static_cast<size_t>(current_)])) current_ = -1;
  if (current_ < 0) {
    for (int i = 0; i < n && current_ < 0; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (!dialogs[k]) continue;
      // The lowest index wins. If 1 and 3 are both up, 1 becomes current, while 3 is hidden below
      // and returns from pending later.
      if (dialogs[k]->activeSelf()) {
        current_ = i;
      } else if (pending_[k]) {
        pending_[k] = false;
        current_ = i;
        dialogs[k]->setActive(true);
        if (dialogs[k]->childCount() > 0) {
          sl::Tweens::of(engine()).punchScale(*dialogs[k]->child(0), {1.3f, 1.3f, 0.0f}).realTime();
        }
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    const size_t k = static_cast<size_t>(i);
    if (i != current_ && shown(dialogs[k])) {
      dialogs[k]->setActive(false);
      pending_[k] = true;
    }
  }
  // The title layer never covers a dialog.
  const bool lower = current_ >= 0;
  // The order is written only when the state flips, not on every frame.
  if (frontLayer && lower != lowered_) {
    frontLayer->setSortOrder(lower ? kBelowDialogs : frontOrder_);
    lowered_ = lower;
  }
  if (done_ || current_ >= 0 || shown(celebration)) return;
  for (bool p : pending_) {
    if (p) return;
  }
  // Set once, so a daily reward closed later is not opened again.
  done_ = true;
  if (dailyReward && !dailyReward->activeSelf()) dailyReward->setActive(true);
}

}  // namespace game
