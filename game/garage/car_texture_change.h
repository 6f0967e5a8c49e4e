#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace game {

// Puts the vehicle's remembered body texture on its paint when the model
// first shows.
class CarTextureChange : public sl::Component {
 public:
  sl::MaterialPtr Mat;
  std::vector<std::string> CarTexture;  // texture names; "" is plain paint
  int carindex = 0;

  void start() override;
  // The texture index a stored value stands for: 0 when it names none.
  int validIndex(int stored) const;
};

}  // namespace game
