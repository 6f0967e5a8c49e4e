#include "game/gameplay/bubble_effect.h"

#include "engine/core/engine.h"

namespace game {

void bubbleEffect::onEnable() { shrink(); }

void bubbleEffect::onDisable() {
  // The clock resets the scale when it switches the pulse off; a tween still
  // running would undo that.
  if (sl::Tweens* t = sl::Tweens::find(engine())) t->cancel(current_);
}

void bubbleEffect::shrink() {
  sl::Ref<bubbleEffect> self(this);
  current_ = sl::Tweens::of(engine())
                 .scale(object(), object().localScale() * 0.9f, 0.6f)
                 .ease(sl::Ease::SineInOut)
                 .realTime()
                 .onComplete([self] {
                   if (self && self->isActiveAndEnabled()) self->grow();
                 });
}

void bubbleEffect::grow() {
  sl::Ref<bubbleEffect> self(this);
  current_ = sl::Tweens::of(engine())
                 .scale(object(), object().localScale() / 0.9f, 0.6f)
                 .ease(sl::Ease::SineInOut)
                 .realTime()
                 .onComplete([self] {
                   if (self && self->isActiveAndEnabled()) self->shrink();
                 });
}

}  // namespace game
