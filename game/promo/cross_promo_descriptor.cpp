/*
 * Turns the text of a downloaded or cached descriptor into a CrossPromoDescriptor. Text that is
 * too large, malformed or not a JSON object gives none, while a wrong type inside an object only
 * falls back to a default. The result holds at most kMaxApps items, and AppsCount always matches
 * them.
 */
#include "game/promo/cross_promo_descriptor.h"

#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace game::promo {

namespace {

// Numbers and booleans are taken in their JSON spelling, so an Id of 42 reads "42" and an
// IsFullScreen of true reads "true"; null, arrays and objects read as empty.
std::string text(const nlohmann::json& node, const char* key) {
  if (!node.is_object()) return {};
  auto it = node.find(key);
  if (it == node.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number() || it->is_boolean()) return it->dump();
  return {};
}

// A number, or a number written as text; anything else reads 0.
int integer(const nlohmann::json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end()) return 0;
  if (it->is_number_integer() || it->is_number_unsigned()) {
    const auto v = it->get<long long>();
    // Through long long alone, 18446744073709551615 would come out as -1, so large unsigned values
    // are caught first and read 2147483647.
    if (it->is_number_unsigned() && it->get<unsigned long long>() > std::numeric_limits<int>::max()) {
      return std::numeric_limits<int>::max();
    }
    return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // Only NaN differs from itself; clamp would let it through, and converting it to int is
    // undefined.
    if (!(d == d)) return 0;
    return static_cast<int>(std::clamp<double>(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  }
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    int v = 0;
    // Parsing stops at the first character that is no digit, so "12a" reads 12, while "a12" or a
    // number too large for int reads 0.
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() ? v : 0;
  }
  return 0;
}

}  // namespace

AppItem parseItem(const nlohmann::json& node) {
  AppItem item;
  item.AppTitle = text(node, "AppTitle");
  item.IconUrl = text(node, "IconUrl");
  item.Id = text(node, "Id");
  item.VideoURL = text(node, "VideoURL");
  item.ImageURL = text(node, "ImageURL");
  item.IsFullScreen = text(node, "IsFullScreen");
  return item;
}

std::optional<CrossPromoDescriptor> parseResponse(const std::string& json) {
  if (json.size() > kMaxDescriptorBytes) {
    sl::log::error("SelfCrossPromo: Json parse error");
    return std::nullopt;
  }
  // With exceptions switched off, bad JSON comes back as a discarded value, which is tested next.
  nlohmann::json root = nlohmann::json::parse(json, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    sl::log::error("SelfCrossPromo: Json parse error");
    return std::nullopt;
  }
  CrossPromoDescriptor d;
  d.Version = integer(root, "Version");
  auto list = root.find(kAppsListKey);
  if (list != root.end() && list->is_array()) {
    if (list->size() > static_cast<size_t>(kMaxApps)) {
      sl::log::warning("SelfCrossPromo: only the first " + std::to_string(kMaxApps) + " of " +
                       std::to_string(list->size()) + " apps are used");
    }
    for (const auto& node : *list) {
      if (d.Items.size() >= static_cast<size_t>(kMaxApps)) break;
      // An entry that is no object still takes its place with empty strings, so positions in Items
      // match those in the list.
      d.Items.push_back(parseItem(node));
    }
  }
  // Counted from the kept items and not read from the text, so a loop up to AppsCount stays inside
  // Items: a list of 70 gives 64.
  d.AppsCount = static_cast<int>(d.Items.size());
  return d;
}

}  // namespace game::promo
