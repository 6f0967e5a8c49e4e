#pragma once

#include <glm/glm.hpp>

namespace sl {

class Object;

// What a tween or a clip track animates. Scalar properties use x.
enum class TweenProperty {
  FillAmount,  // of the object's Image
  MoveLocal,   // local position
  Move,        // world position
  LocalScale,
  Alpha,       // of every Image and Label on the object
  PunchScale,  // tweens only: a decaying swing of the scale around its start
  Value,       // tweens only: a number handed to a callback
};

// Reads the current value; false (with a log line naming the object) when
// the object lacks the widget the property needs.
bool readProperty(Object& object, TweenProperty property, glm::vec3& out);
void writeProperty(Object& object, TweenProperty property, const glm::vec3& value);

}  // namespace sl
