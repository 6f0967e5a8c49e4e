#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/live_picture.h"

namespace game {

// A decoded image, as the cache helpers hand it over.
using Texture2D = std::shared_ptr<const sl::media::Pixels>;

// A drawable copy of a texture that image widgets show by its key; it lives
// as long as someone holds it.
struct Sprite {
  std::shared_ptr<sl::media::LivePicture> picture;
  float pixelsPerUnit = 40.0f;
  float pivotX = 0.5f;
  float pivotY = 0.5f;
  const std::string& key() const { return picture->key(); }
};
using SpritePtr = std::shared_ptr<const Sprite>;

namespace promo {

// Size caps per kind of download.
inline constexpr size_t kMaxImageBytes = 2u << 20;
inline constexpr size_t kMaxVideoBytes = 32u << 20;
inline constexpr int kMaxImageSide = 2048;

// Cache files live in the data folder under names made of a fixed text and
// a position only; nothing downloaded can name a path.
std::filesystem::path dataFile(const std::string& name);
std::filesystem::path indexedFile(const std::string& prefix, int index, const std::string& extension);

bool readFile(const std::filesystem::path& path, size_t cap, std::vector<uint8_t>& out);
// Written to a temporary name and renamed over the old file.
bool writeFile(const std::filesystem::path& path, const void* data, size_t size);
void removeFile(const std::filesystem::path& path);

// The file's bytes decoded as PNG or JPEG; none when missing or unreadable.
Texture2D loadPicture(const std::filesystem::path& path);
SpritePtr spriteFrom(const Texture2D& texture);

}  // namespace promo
}  // namespace game
