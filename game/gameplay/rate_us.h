#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace sl {
class Button;
}

namespace game {

// The rate-us dialog: five stars, then either a thank-you or a visit to the
// app's page in the store.
class RateUs : public sl::Component {
 public:
  static inline sl::Ref<RateUs> instance;

  std::string star = "ui/star-empty";
  std::string FilledStar = "ui/star";
  std::vector<sl::Ref<sl::Button>> Stars;
  sl::Ref<sl::Object> ThanksButton;
  sl::Ref<sl::Object> SubmitButton;
  sl::Ref<sl::Object> MainPanel;
  // The store's app-page address up to and including "details?id=".
  std::string storeAppPage;

  void awake() override;

  void OpenRateUs();
  void Rate(int value);
  void Submit();
  void Thanks();
  void Close();
};

}  // namespace game
