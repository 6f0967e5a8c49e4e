#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace sl {
class Image;
class Label;
}  // namespace sl

namespace game {

// Shows the name of the vehicle on display and lights its page dot, polled
// from the garage controller every frame like every other value on screen.
class VehicleNameText : public sl::Component {
 public:
  std::vector<std::string> names;
  sl::Ref<sl::Label> label;
  std::vector<sl::Ref<sl::Image>> dots;
  glm::vec4 dotOn{1.0f};
  glm::vec4 dotOff{1.0f, 1.0f, 1.0f, 0.35f};

  void update() override;

 private:
  uint64_t revision_ = 0;
  int shown_ = -1;
};

}  // namespace game
