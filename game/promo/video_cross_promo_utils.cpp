/*
 * Turns an app's index into the paths of its cached video and still image, so that code writing
 * the cache and code reading it agree on the names.
 */
#include "game/promo/video_cross_promo_utils.h"

namespace game {

std::filesystem::path VideoCrossPromoUtils::GetSettingsFilePath() { return promo::dataFile("VideoCrossPromotion.json"); }
bool VideoCrossPromoUtils::ConfigFileExists() { return std::filesystem::exists(GetSettingsFilePath()); }
std::filesystem::path VideoCrossPromoUtils::GetVideoPath(int index) {
  return promo::indexedFile("VideoCrossPromo_", index, ".mp4");
}
std::filesystem::path VideoCrossPromoUtils::GetImagePath(int index) {
  return promo::indexedFile("ImageCrossPromo_", index, ".png");
}
Texture2D VideoCrossPromoUtils::LoadPNG(const std::filesystem::path& path) { return promo::loadPicture(path); }
// The index must be the one the image was stored under, as GetImagePath builds the name from it.
Texture2D VideoCrossPromoUtils::GetTexture(int index) { return LoadPNG(GetImagePath(index)); }

}  // namespace game
