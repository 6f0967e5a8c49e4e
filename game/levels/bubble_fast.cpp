/*
 * Runs an endless scale loop in which each tween's completion starts the opposite one. current_
 * follows the newest tween, so onDisable can cancel whichever half is running.
 */
#include "game/levels/bubble_fast.h"

#include "engine/core/engine.h"

namespace game {
namespace {
constexpr float kFactor = 0.98f;
constexpr float kHalfBeat = 0.2f;
}  // namespace

void BubbleFast::onEnable() {
  // Disabling in mid-tween leaves the scale part-way, so each start goes back to 1 and no drift
  // builds up.
  object().setLocalScale(glm::vec3(1.0f));
  shrink();
}

void BubbleFast::onDisable() {
  if (sl::Tweens* t = sl::Tweens::find(engine())) t->cancel(current_);
}

void BubbleFast::shrink() {
  sl::Ref<BubbleFast> self(this);
  current_ = sl::Tweens::of(engine())
                 .scale(object(), object().localScale() * kFactor, kHalfBeat)
                 .ease(sl::Ease::SineInOut)
                 .realTime()
                 .onComplete([self] {
                   // The component may be gone or disabled by the time the tween ends.
                   if (self && self->isActiveAndEnabled()) self->grow();
                 });
}

void BubbleFast::grow() {
  sl::Ref<BubbleFast> self(this);
  current_ = sl::Tweens::of(engine())
                 .scale(object(), object().localScale() / kFactor, kHalfBeat)
                 .ease(sl::Ease::SineInOut)
                 .realTime()
                 .onComplete([self] {
                   if (self && self->isActiveAndEnabled()) self->shrink();
                 });
}

}  // namespace game
