#pragma once

#include "engine/core/component.h"
#include "engine/render/material.h"

namespace game {

// A vehicle's body paint, for the paint shop to colour.
class CarMaterial : public sl::Component {
 public:
  sl::MaterialPtr CarMat;
};

}  // namespace game
