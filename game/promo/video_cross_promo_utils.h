#pragma once

#include <filesystem>

#include "game/promo/promo_files.h"

namespace game {

// The cache of the promo videos and their still images, in the data folder.
class VideoCrossPromoUtils {
 public:
  static std::filesystem::path GetSettingsFilePath();
  static bool ConfigFileExists();
  static std::filesystem::path GetVideoPath(int index);
  static std::filesystem::path GetImagePath(int index);
  static Texture2D LoadPNG(const std::filesystem::path& path);
  static Texture2D GetTexture(int index);
};

}  // namespace game
