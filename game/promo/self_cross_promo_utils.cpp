/*
 * Names the small panel's cache files and loads its pictures through the shared promo file
 * helpers, under names that differ from the fullscreen window's so neither cache overwrites the
 * other.
 */
#include "game/promo/self_cross_promo_utils.h"

namespace game {

std::filesystem::path SelfCrossPromoUtils::GetSettingsFilePath() { return promo::dataFile("Vemrok_SelfCrossPromo.json"); }
bool SelfCrossPromoUtils::ConfigFileExists() { return std::filesystem::exists(GetSettingsFilePath()); }
std::filesystem::path SelfCrossPromoUtils::GetImagePath(int index) { return promo::indexedFile("SelfCrossPromo_", index, ".png"); }
Texture2D SelfCrossPromoUtils::LoadPNG(const std::filesystem::path& path) { return promo::loadPicture(path); }
SpritePtr SelfCrossPromoUtils::SpriteFromTex2d(const Texture2D& texture) { return promo::spriteFrom(texture); }
// Reads and decodes the file anew on each call; null when there is no usable picture.
SpritePtr SelfCrossPromoUtils::GetSprite(int index) { return SpriteFromTex2d(LoadPNG(GetImagePath(index))); }

}  // namespace game
