/*
 * Carries tween values between a vec3 and the object they animate. The reader can refuse and log,
 * while the writer skips a missing widget silently, so callers learn of a mismatch from a read.
 */
#include "engine/tween/property.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"

namespace sl {

// On false, out is left untouched.
bool readProperty(Object& o, TweenProperty property, glm::vec3& out) {
  switch (property) {
    case TweenProperty::FillAmount:
      if (auto* img = o.get<Image>()) {
        out = glm::vec3(img->fillAmount(), 0.0f, 0.0f);
        return true;
      }
      log::warning("Fill tween on \"" + o.name() + "\": it has no image");
      return false;
    case TweenProperty::Alpha:
      if (auto* g = o.get<Graphic>()) {
        out = glm::vec3(g->alpha(), 0.0f, 0.0f);
        return true;
      }
      log::warning("Alpha tween on \"" + o.name() + "\": it has no image or label");
      return false;
    case TweenProperty::MoveLocal: out = o.localPosition(); return true;
    case TweenProperty::Move: out = o.position(); return true;
    case TweenProperty::LocalScale:
    case TweenProperty::PunchScale: out = o.localScale(); return true;
    // Nothing on the object holds this number; succeeding with zero lets such a tween pass the
    // check made when it starts.
    case TweenProperty::Value: out = glm::vec3(0.0f); return true;
  }
  return false;
}

void writeProperty(Object& o, TweenProperty property, const glm::vec3& v) {
  switch (property) {
    case TweenProperty::FillAmount:
      if (auto* img = o.get<Image>()) img->setFillAmount(v.x);
      break;
    case TweenProperty::Alpha:
      // Reading takes one graphic's alpha but writing sets them all, so graphics with different
      // alphas become equal at the first write.
      for (size_t i = 0; i < o.componentCount(); ++i) {
        if (auto* g = dynamic_cast<Graphic*>(o.component(i))) g->setAlpha(v.x);
      }
      break;
    case TweenProperty::MoveLocal: o.setLocalPosition(v); break;
    case TweenProperty::Move: o.setPosition(v); break;
    case TweenProperty::LocalScale:
    case TweenProperty::PunchScale: o.setLocalScale(v); break;
    case TweenProperty::Value: break;
  }
}

}  // namespace sl
