#pragma once

#include <functional>
#include <string>

namespace game::promo {

// A store id as the store names apps: letters, digits, "_" and "." only.
bool isStoreId(const std::string& id);
std::string percentEscape(const std::string& text);
// The app-details page: the base, "details?id=" and the escaped id; empty
// when the id is refused.
std::string storePageUrl(const std::string& base, const std::string& id);
// The press action that opens that page (without a shell); a refused id
// opens nothing and is logged.
std::function<void()> storePageAction(const std::string& base, const std::string& id);

}  // namespace game::promo
