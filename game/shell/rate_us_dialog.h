#pragma once

#include <string>

namespace sl {
class Object;
}

namespace game {

// The rate-us dialog of a menu screen (hidden): five stars, a store-page
// button for a good rating, a thank-you for the rest, and a close button.
// storeAppPage is the store's app-page address up to "details?id=".
sl::Object& buildRateUsDialog(sl::Object& canvas, const std::string& storeAppPage);

}  // namespace game
