/*
 * Pays the coins for a watched ad. The ad adapters call GiveReward without an amount; the stored
 * prefs decide whether and how much to pay, and the new total is then written to the labels of the
 * gameplay scene.
 */
#include "game/ads/on_rewarded_complete.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/store/store_system.h"
#include "engine/ui/label.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/pause_settings.h"
#include "game/progress/pref_keys.h"
#include "game/scenes/gameplay_scene.h"

namespace game {

void OnRewardedComplete::awake() {
  if (instance && instance.get() != this) {
    engine().destroy(object());
    return;
  }
  instance = this;
  sl::log::info("DoubleDailyReward " + std::to_string(sl::prefs().getInt(keys::DoubleDailyReward)));
}

void OnRewardedComplete::GiveReward() {
  sl::PrefStore& p = sl::prefs();
  // Only an open free-cash request pays.
  if (p.getInt(keys::GamePlayReward) != 0 || p.getInt(keys::FreeCash, 0) != 1) return;
  const bool earn1000 = p.getInt(keys::Earn1000) == 1;
  const int doubleDaily = p.getInt(keys::DoubleDailyReward);
  // The plain 100 is paid only when neither special reward is set, but those two add up: Earning
  // 500 with DailyReward 200 doubled and earn1000 set gives 500 + 200 + 1000 = 1700.
  if (doubleDaily == 0 && !earn1000) {
    p.setInt(keys::Earning, p.getInt(keys::Earning) + 100);
  } else if (doubleDaily == 1) {
    p.setInt(keys::Earning, p.getInt(keys::Earning) + p.getInt(keys::DailyReward));
    p.setInt(keys::DoubleDailyReward, 0);
  }
  if (earn1000) p.setInt(keys::Earning, p.getInt(keys::Earning) + 1000);
  if (engine().scenes().currentName() == kGamePlayScene) {
    const std::string cash = std::to_string(p.getInt(keys::Earning));
    // The pause menu's cash labels come first, then the level's total.
    if (PauseSettings* ps = PauseSettings::instance.get()) {
      for (const sl::Ref<sl::Label>& l : {ps->GamePlayCashText, ps->FaileEarntext, ps->shopearn}) {
        if (l) l->setText(cash);
      }
    }
    if (GameManager* gm = GameManager::instance.get(); gm && gm->TotalEarnText) gm->TotalEarnText->setText(cash);
  }
  // Closes the request, so a second call pays nothing until FreeCash is set to 1 again.
  p.setInt(keys::FreeCash, 0);
}

}  // namespace game
