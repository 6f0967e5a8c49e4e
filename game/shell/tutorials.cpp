/*
 * Replays the arrow hint from a timer in fixedUpdate. StartEffect puts the arrows back, starts
 * their tweens and queues popLater, which triggers the highlight.
 */
#include "game/shell/tutorials.h"

#include "engine/core/engine.h"
#include "engine/tween/tweens.h"

namespace game {

void Tutorials::start() {
  object().setActive(true);
  StartEffect();
}

void Tutorials::fixedUpdate() {
  // The sum is tested before a step is added, so a replay comes a step or so after waitTime has
  // passed.
  if (timeChecker > waitTime) {
    StartEffect();
    timeChecker = 0.0f;
  } else {
    timeChecker += static_cast<float>(clock().fixedDeltaTime());
  }
}

void Tutorials::StartEffect() {
  sl::Tweens& tw = sl::Tweens::of(engine());
  sl::Object* trailing[] = {fadeArrow1.get(), fadeArrow2.get(), fadeArrow3.get()};
  for (sl::Object* a : trailing) {
    if (a) tw.alpha(*a, 0.0f, 0.01f);
  }
  // The previous run left the arrows at the end marker, so each run must reset them; an arrow or
  // marker that is not set is skipped.
  auto place = [](const sl::Ref<sl::Object>& arrow, const sl::Ref<sl::Object>& from) {
    if (arrow && from) arrow->setPosition(from->position());
  };
  place(mainArrow, arrowStart);
  place(fadeArrow1, arrowStart1);
  place(fadeArrow2, arrowStart2);
  place(fadeArrow3, arrowStart3);
  if (arrowEnd) {
    const glm::vec3 end = arrowEnd->position();
    for (sl::Object* a : {mainArrow.get(), fadeArrow1.get(), fadeArrow2.get(), fadeArrow3.get()}) {
      if (a) tw.move(*a, end, 0.4f);
    }
  }
  for (sl::Object* a : trailing) {
    if (a) tw.alpha(*a, 1.0f, 0.75f);
  }
  startSequence(popLater());
}

sl::Seq Tutorials::popLater() {
  // The sweep takes 0.4 seconds, so the highlight pops just after the arrows arrive.
  co_await sl::waitSeconds(0.45);
  startpop();
}

// Jumps to two and a half times its size and shrinks back.
void Tutorials::startpop() {
  if (!popOBj) return;
  sl::Tweens& tw = sl::Tweens::of(engine());
  tw.scale(*popOBj, glm::vec3(2.5f), 0.0001f);
  tw.scale(*popOBj, glm::vec3(1.0f), 0.35f);
}

}  // namespace game
