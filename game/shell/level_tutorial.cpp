#include "game/shell/level_tutorial.h"

#include "engine/core/engine.h"
#include "engine/store/store_system.h"
#include "game/progress/pref_keys.h"

namespace game {

// The scene starts with the level hand shown and the play hand hidden;
// nothing is shown here, so a player who left between the two presses sees
// neither hand.
void LevelTutorial::start() {
  sl::PrefStore& prefs = sl::prefs();
  if (prefs.getInt(keys::PlayBtnClick) == 1 && PlaybtnHand) PlaybtnHand->setActive(false);
  if (prefs.getInt(keys::LevelBtnClick) == 1 && LevelbtnHand) LevelbtnHand->setActive(false);
}

void LevelTutorial::LevelBtnClick() {
  sl::PrefStore& prefs = sl::prefs();
  if (prefs.getInt(keys::LevelBtnClick) != 0) return;
  prefs.setInt(keys::LevelBtnClick, 1);
  if (LevelbtnHand) LevelbtnHand->setActive(false);
  if (PlaybtnHand) PlaybtnHand->setActive(true);
}

void LevelTutorial::PlayBtnClick() {
  sl::PrefStore& prefs = sl::prefs();
  if (prefs.getInt(keys::PlayBtnClick) != 0) return;
  prefs.setInt(keys::PlayBtnClick, 1);
  if (PlaybtnHand) PlaybtnHand->setActive(false);
}

}  // namespace game
