/*
 * Builds the store page address for an app id and the button action that opens it. The id comes
 * from a descriptor, so its form is checked before it goes into an address.
 */
#include "game/promo/store_page.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace game::promo {

bool isStoreId(const std::string& id) {
  if (id.empty() || id.size() > 255) return false;
  // Read as unsigned char so that bytes above 127 compare as large values and are refused.
  for (unsigned char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::string percentEscape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second, so a space (0x20)
      // becomes "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string storePageUrl(const std::string& base, const std::string& id) {
  if (!isStoreId(id)) return {};
  return base + "details?id=" + percentEscape(id);
}

std::function<void()> storePageAction(const std::string& base, const std::string& id) {
  // Base and id are copied because the action runs long after this call returns; the id is checked
  // at each press.
  return [base, id] {
    const std::string url = storePageUrl(base, id);
    if (url.empty()) {
      sl::log::error("SelfCrossPromo: not opening the store page of an id that is no store id: " + percentEscape(id));
      return;
    }
    if (sl::Engine::hasCurrent()) sl::Engine::current().platform().openUrl(url);
  };
}

}  // namespace game::promo
