#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// Keeps the garage's privacy notice closed once the player has accepted it.
class VehicleTutorial : public sl::Component {
 public:
  sl::Ref<sl::Object> PrivacyPolicy;

  void start() override;
  void PrivacyOk();
};

}  // namespace game
