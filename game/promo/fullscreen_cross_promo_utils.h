#pragma once

#include <filesystem>

#include "game/promo/promo_files.h"

namespace game {

// The cache of the fullscreen cross-promotion window, in the data folder.
class FullscreenCrossPromoUtils {
 public:
  static std::filesystem::path GetSettingsFilePath();
  static bool ConfigFileExists();
  static std::filesystem::path GetImagePath(int index);
  static Texture2D LoadPNG(const std::filesystem::path& path);
  static SpritePtr SpriteFromTex2d(const Texture2D& texture);
  static SpritePtr GetSprite(int index);
};

}  // namespace game
