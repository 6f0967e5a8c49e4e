#pragma once

#include <vector>

#include "engine/core/component.h"

namespace game {

class LevelSelection;

// The row of dots under the level pages; the page on display is lit.
class PageDots : public sl::Component {
 public:
  sl::Ref<LevelSelection> levels;
  std::vector<sl::Ref<sl::Object>> dots;

  void update() override;
};

}  // namespace game
