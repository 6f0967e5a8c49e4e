#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace game {

// One promoted app. The icon descriptor fills AppTitle, IconUrl and Id; the
// video descriptor fills AppTitle, VideoURL, ImageURL, Id and IsFullScreen.
struct AppItem {
  std::string AppTitle;
  std::string IconUrl;
  std::string Id;
  std::string VideoURL;
  std::string ImageURL;
  std::string IsFullScreen;
  bool operator==(const AppItem&) const = default;
};

struct CrossPromoDescriptor {
  int AppsCount = 0;
  int Version = 0;
  std::vector<AppItem> Items;
};

namespace promo {

// The list's key: "AppsList" and the platform's suffix.
inline constexpr const char* kAppsListKey = "AppsList-Android";
// A descriptor is a small text; more is not one.
inline constexpr size_t kMaxDescriptorBytes = 256 * 1024;
// More apps than this would only mean more downloads than a panel needs.
inline constexpr int kMaxApps = 64;

// Reads a descriptor: missing keys read as 0, an empty list and empty
// strings; text that is not JSON logs "SelfCrossPromo: Json parse error"
// and reads as none.
std::optional<CrossPromoDescriptor> parseResponse(const std::string& json);
AppItem parseItem(const nlohmann::json& node);

}  // namespace promo
}  // namespace game
