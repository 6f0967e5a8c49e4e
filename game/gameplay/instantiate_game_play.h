#pragma once

#include <string>

#include "engine/core/component.h"

namespace game {

// Brings a gameplay set-up into the scene when created.
class InstantiateGamePlay : public sl::Component {
 public:
  std::string gameplay;  // the template's name

  void awake() override;
};

}  // namespace game
