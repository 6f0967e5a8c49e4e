/*
 * Closes the gameplay instructions, records them as seen and brings up the driving controls. The
 * live panel registers itself in a static reference, which showing() reads.
 */
#include "game/shell/game_play_tutorial.h"

#include "engine/core/engine.h"
#include "engine/store/store_system.h"
#include "game/gameplay/game_manager.h"
#include "game/progress/pref_keys.h"

namespace game {

bool GamePlayTutorial::showing() { return instance && instance->object().activeInHierarchy(); }

void GamePlayTutorial::awake() { instance = this; }

void GamePlayTutorial::onDestroy() {
  // Another panel may have registered since; its entry must survive.
  if (instance.get() == this) instance = nullptr;
}

void GamePlayTutorial::TutoiralOff() {
  sl::prefs().setInt(keys::GameTutorial, 1);
  if (GameManager::instance && GameManager::instance->AllControls) GameManager::instance->AllControls->setActive(true);
  object().setActive(false);
}

}  // namespace game
