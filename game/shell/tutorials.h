#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/time/sequence.h"

namespace game {

// A looping hint: a main arrow and three trailing ones sweep from their
// start markers to a shared end marker, the trailing ones fading in, and a
// highlight pops up; replayed every waitTime seconds, counted in physics
// steps, so a paused game holds it.
class Tutorials : public sl::Component {
 public:
  sl::Ref<sl::Object> circleObj;
  sl::Ref<sl::Object> popOBj;
  sl::Ref<sl::Object> mainArrow;
  sl::Ref<sl::Object> fadeArrow1;
  sl::Ref<sl::Object> fadeArrow2;
  sl::Ref<sl::Object> fadeArrow3;
  sl::Ref<sl::Object> arrowStart;
  sl::Ref<sl::Object> arrowEnd;
  sl::Ref<sl::Object> arrowStart1;
  sl::Ref<sl::Object> arrowStart2;
  sl::Ref<sl::Object> arrowStart3;
  float waitTime = 1.5f;
  float timeChecker = 0.0f;

  void start() override;
  void fixedUpdate() override;

  void StartEffect();
  void startpop();

 private:
  sl::Seq popLater();
};

}  // namespace game
