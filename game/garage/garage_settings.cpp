/*
 * Loads the garage's page addresses and daily reward amounts from two JSON files on top of
 * built-in values. garageSettings() starts from the struct's defaults and passes them to the two
 * readers, which overwrite a value only after it has passed their checks. Addresses are judged one
 * by one, while the amounts are taken as a whole list or not at all.
 */
#include "game/garage/garage_settings.h"

#include "engine/core/log.h"
#include "engine/platform/assets.h"

namespace game {

std::string escapeQueryValue(const std::string& value) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes of 128 and above still shift to 0..15; a negative value would index
  // outside kHex.
  for (unsigned char c : value) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // High half first, then the low half: a space is 0x20 and becomes %20.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string GarageSettings::developerPageUrl() const { return developerPage + escapeQueryValue(developerId); }

void readGarageUrls(const nlohmann::json& j, const std::string& file, GarageSettings& out) {
  auto field = [&](const char* name, std::string& target) {
    // A new reader for each field, so an error in one does not carry over to the next.
    sl::JsonReader r(j, file);
    std::string v = r.string(name);
    if (!r.ok()) {
      sl::log::error(r.error() + "; using the built-in value");
      return;
    }
    // A search from position 0 can match at the very start and nowhere else, which makes this a
    // prefix test.
    if (v.rfind("https://", 0) != 0) {
      sl::log::error(file + ": field \"" + std::string(name) + "\" must be an https address; using the built-in value");
      return;
    }
    target = std::move(v);
  };
  field("privacyPolicy", out.privacyPolicy);
  field("developerPage", out.developerPage);
  field("storeAppPage", out.storeAppPage);
  sl::JsonReader r(j, file);
  std::string id = r.string("developerId");
  if (r.ok() && !id.empty()) {
    out.developerId = std::move(id);
  } else {
    sl::log::error((r.ok() ? file + ": field \"developerId\" is empty" : r.error()) + "; using the built-in value");
  }
}

void readDailyAmounts(const nlohmann::json& j, const std::string& file, GarageSettings& out) {
  sl::JsonReader r(j, file);
  const nlohmann::json* list = r.array("amounts");
  if (!r.ok()) {
    sl::log::error(r.error() + "; using the built-in amounts");
    return;
  }
  std::vector<int> amounts;
  for (size_t i = 0; i < list->size(); ++i) {
    const nlohmann::json& v = (*list)[i];
    // Compared as long long before the narrowing below, so 5000000000 is refused instead of being
    // squeezed into an int.
    if (!v.is_number_integer() || v.get<long long>() <= 0 || v.get<long long>() > 1'000'000) {
      sl::log::error(file + ": amounts[" + std::to_string(i) + "] must be a whole number in 1..1000000; using the built-in amounts");
      return;
    }
    amounts.push_back(v.get<int>());
  }
  if (amounts.size() != 7) {
    sl::log::error(file + ": amounts must list 7 days; using the built-in amounts");
    return;
  }
  out.dailyAmounts = std::move(amounts);
}

const GarageSettings& garageSettings() {
  // The initialiser runs on the first call and its result is kept, so edits to the files show
  // after a restart.
  static const GarageSettings settings = [] {
    GarageSettings s;
    if (auto j = sl::Assets::loadJson("garage.json")) readGarageUrls(*j, "garage.json", s);
    if (auto j = sl::Assets::loadJson("daily_reward.json")) readDailyAmounts(*j, "daily_reward.json", s);
    return s;
  }();
  return settings;
}

}  // namespace game
