/*
 * Adds the `promo` script command, which looks up an active cross-promotion handler among the
 * engine's roots at each call and starts its window or video directly.
 */
#include "app/promo_commands.h"

#include <vector>

#include "app/game_host.h"
#include "app/script_runner.h"
#include "game/promo/fullscreen_cross_promotion_handler.h"
#include "game/promo/video_cross_promotion_handler.h"

namespace app {

namespace {

// Goes through the roots in order and returns the first T that is active and enabled. Others are
// passed over, and with none left the result is null, which the command reports as an error.
template <class T>
T* activeInScene(sl::Engine& engine) {
  for (const auto& root : engine.roots()) {
    std::vector<T*> found;
    root->getAllInChildren(found);
    for (T* t : found) {
      if (t->isActiveAndEnabled()) return t;
    }
  }
  return nullptr;
}

}  // namespace

void installPromoCommands(ScriptRunner& runner) {
  runner.addCommand("promo", [](ScriptRunner& s, const ScriptRunner::Args& a) -> std::string {
    sl::Engine& e = s.host().engine();
    if (a.size() == 2 && a[1] == "fullscreen") {
      auto* h = activeInScene<game::FullscreenCrossPromotionHandler>(e);
      if (!h) return "no fullscreen cross-promotion in this scene";
      h->OpenPromotion();
      return {};
    }
    if (a.size() == 2 && a[1] == "video") {
      auto* h = activeInScene<game::VideoCrossPromotionHandler>(e);
      if (!h) return "no video cross-promotion in this scene";
      h->PlayFullScreenPromoVideo();
      return {};
    }
    return "usage: promo fullscreen|video";
  });
}

}  // namespace app
