/*
 * Ties the shared handler to the small panel's own cache and opens its window as soon as the panel
 * is filled.
 */
#include "game/promo/self_cross_promotion_handler.h"

#include "game/promo/self_cross_promo_utils.h"

namespace game {

std::filesystem::path SelfCrossPromotionHandler::settingsFilePath() const { return SelfCrossPromoUtils::GetSettingsFilePath(); }
std::filesystem::path SelfCrossPromotionHandler::imagePath(int index) const { return SelfCrossPromoUtils::GetImagePath(index); }
SpritePtr SelfCrossPromotionHandler::sprite(int index) const { return SelfCrossPromoUtils::GetSprite(index); }

// Called at the end of updatePanel, which returns early on an empty list, so that case does not
// open the window.
void SelfCrossPromotionHandler::panelFilled() {
  if (PromoWindow) PromoWindow->setActive(true);
}

}  // namespace game
