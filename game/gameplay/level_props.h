#pragma once

#include "engine/core/component.h"

namespace sl {
class Engine;
}

namespace game {

inline constexpr const char* kBoxDebrisPrefab = "BoxDebris";

// The debris template of the breakable crates.
void registerPropPrefabs(sl::Engine& engine);

// Gives a built course's tagged props their behaviour: crates ("Box")
// break, spinners ("Spinner"), coins and pickups turn. The course's own
// props are fitted the first time it is shown, so the 29 hidden courses of a
// level carry one component each instead of one per coin.
void attachProps(sl::Object& courseRoot);

// Fits the props of the course it sits on, once, when the course is shown.
class CourseProps : public sl::Component {
 public:
  static constexpr float kSpinnerDegreesPerSecond = 120.0f;

  void awake() override;
};

}  // namespace game
