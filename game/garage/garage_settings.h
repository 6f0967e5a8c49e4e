#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

// The garage's scene settings: the pages it opens (assets/garage.json) and
// the daily reward's amounts (assets/daily_reward.json).
struct GarageSettings {
  std::string privacyPolicy = "https://stuntline.example/privacy.html";
  // The developer page is this base plus the escaped developer id.
  std::string developerPage = "https://stuntline.example/store/developer?id=";
  std::string developerId = "Stuntline Team";
  std::string storeAppPage = "https://stuntline.example/store/details?id=";
  std::vector<int> dailyAmounts{100, 200, 300, 500, 750, 1000, 1500};

  std::string developerPageUrl() const;
};

// Field problems are logged naming file and field, and the default kept.
void readGarageUrls(const nlohmann::json& j, const std::string& file, GarageSettings& out);
void readDailyAmounts(const nlohmann::json& j, const std::string& file, GarageSettings& out);
// Both files, read once.
const GarageSettings& garageSettings();

// Percent-escapes everything but unreserved characters, for a query value.
std::string escapeQueryValue(const std::string& value);

}  // namespace game
