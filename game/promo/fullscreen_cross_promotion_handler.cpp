/*
 * Gives the shared handler the fullscreen cache's paths and sprites, and opens and closes the
 * window. Filling the panel does not open it, since panelFilled is not overridden here:
 * OpenPromotion has to be called.
 */
#include "game/promo/fullscreen_cross_promotion_handler.h"

#include "engine/core/log.h"
#include "game/promo/fullscreen_cross_promo_utils.h"

namespace game {

std::filesystem::path FullscreenCrossPromotionHandler::settingsFilePath() const {
  return FullscreenCrossPromoUtils::GetSettingsFilePath();
}
std::filesystem::path FullscreenCrossPromotionHandler::imagePath(int index) const {
  return FullscreenCrossPromoUtils::GetImagePath(index);
}
SpritePtr FullscreenCrossPromotionHandler::sprite(int index) const { return FullscreenCrossPromoUtils::GetSprite(index); }

// randomNumberofApps stays at -1 until updatePanel picks an entry; 0 is already a valid pick,
// hence the test for below zero.
void FullscreenCrossPromotionHandler::OpenPromotion() {
  // Before any app was picked the window would be an empty frame.
  if (randomNumberofApps < 0) {
    if (logOn) sl::log::info("SelfCrossPromo: no app to show yet");
    return;
  }
  if (PromoWindow) PromoWindow->setActive(true);
}

void FullscreenCrossPromotionHandler::Close() {
  if (PromoWindow) PromoWindow->setActive(false);
}

void FullscreenCrossPromotionHandler::CloseFullscreenCrosspormotion() {
  invoke([this] { Close(); }, 0.55f);
}

}  // namespace game
