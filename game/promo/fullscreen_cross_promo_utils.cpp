/*
 * Names the fullscreen promotion's cache files and loads its pictures, passing the work on to the
 * shared promo file helpers.
 */
#include "game/promo/fullscreen_cross_promo_utils.h"

namespace game {

std::filesystem::path FullscreenCrossPromoUtils::GetSettingsFilePath() { return promo::dataFile("FullscreenCrossPromo.json"); }
bool FullscreenCrossPromoUtils::ConfigFileExists() { return std::filesystem::exists(GetSettingsFilePath()); }
// The index is the app's position in the descriptor, so 0 gives "FullscreenCrossPromotion0.png".
std::filesystem::path FullscreenCrossPromoUtils::GetImagePath(int index) { return promo::indexedFile("FullscreenCrossPromotion", index, ".png"); }
Texture2D FullscreenCrossPromoUtils::LoadPNG(const std::filesystem::path& path) { return promo::loadPicture(path); }
SpritePtr FullscreenCrossPromoUtils::SpriteFromTex2d(const Texture2D& texture) { return promo::spriteFrom(texture); }
// A missing or undecodable picture passes through both steps as null, so callers must test the
// result.
SpritePtr FullscreenCrossPromoUtils::GetSprite(int index) { return SpriteFromTex2d(LoadPNG(GetImagePath(index))); }

}  // namespace game
