/*
 * Turns on-screen buttons and a draggable wheel into gas, brake and steering values for a vehicle.
 * The wheel adds up finger movement into a clamped angle while held and unwinds it in its own
 * update once let go; the controls read only its share of full lock. Each frame they show the
 * current mode's widgets, place the brake button and map Space onto it before reading the inputs,
 * so a Space press counts in that frame's feed.
 */
#include "engine/vehicle/touch_controls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/store/store_system.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "engine/vehicle/vehicle_controller.h"

namespace sl {

// --- steering wheel --------------------------------------------------------

float SteeringWheel::pointerAngle(glm::vec2 p) const {
  glm::vec2 c = RectTransform::of(const_cast<Object&>(object())).canvasRect().center();
  glm::vec2 d = p - c;
  // Canvas y points down, so a growing angle turns clockwise on screen.
  return glm::degrees(std::atan2(d.y, d.x));
}

void SteeringWheel::apply() {
  angle_ = std::clamp(angle_, -maxDegrees, maxDegrees);
  // Object rotation turns the drawn wheel; clockwise on screen is a
  // negative turn about +z with y up in the world.
  object().setLocalRotation(glm::angleAxis(glm::radians(-angle_), glm::vec3(0, 0, 1)));
}

// Records only where the finger landed, so grabbing the rim anywhere does not make the wheel jump.
void SteeringWheel::pointerDown(glm::vec2 p) {
  held_ = true;
  lastPointer_ = pointerAngle(p);
}

void SteeringWheel::pointerDrag(glm::vec2 p) {
  if (!held_) return;
  float a = pointerAngle(p);
  // From 170° to -170° the raw difference is -340°; adding 360 gives the real turn of 20°
  // clockwise.
  float delta = a - lastPointer_;
  // Across the ±180° seam.
  if (delta > 180.0f) delta -= 360.0f;
  if (delta < -180.0f) delta += 360.0f;
  // Moves on even when apply() clamps the angle, so a finger that overshot full lock turns the
  // wheel back as soon as it reverses.
  lastPointer_ = a;
  angle_ += delta;
  apply();
}

void SteeringWheel::pointerUp(glm::vec2, bool) { held_ = false; }
void SteeringWheel::pointerCancel() { held_ = false; }

void SteeringWheel::onDisable() {
  held_ = false;
  angle_ = 0.0f;
}

void SteeringWheel::update() {
  if (held_ || angle_ == 0.0f) return;
  float step = returnDegreesPerSecond * clock().unscaledDeltaTime();
  // Stopping at exactly 0 keeps a large step from swinging past the centre, and lets the early
  // return end the motion. At the default rate, 180° unwinds in a third of a second.
  angle_ = angle_ > 0.0f ? std::max(0.0f, angle_ - step) : std::min(0.0f, angle_ + step);
  apply();
}

// --- touch controls --------------------------------------------------------

void TouchControls::setVehicle(VehicleController* vehicle) { vehicle_ = vehicle; }

VehicleController* TouchControls::vehicle() const {
  // The vehicle set by code wins; without one, the most recently enabled controller is driven.
  if (VehicleController* v = vehicle_.get()) return v;
  return VehicleController::current();
}

bool TouchControls::pressing() const {
  if (pressing_) return true;
  Button* b = gas.get();
  return b && b->pressed();
}

float TouchControls::gasInput() const { return pressing() ? 1.0f : 0.0f; }

float TouchControls::brakeInput() const {
  Button* b = brake.get();
  return b && b->pressed() ? 1.0f : 0.0f;
}

float TouchControls::steerInput() const {
  switch (VehicleController::controlMode()) {
    case ControlMode::TouchButtons: {
      Button* l = steerLeft.get();
      Button* r = steerRight.get();
      // Both buttons held cancel out to 0.
      return (r && r->pressed() ? 1.0f : 0.0f) - (l && l->pressed() ? 1.0f : 0.0f);
    }
    case ControlMode::SteeringWheel: {
      SteeringWheel* w = steeringWheel.get();
      return w ? std::clamp(w->value(), -1.0f, 1.0f) : 0.0f;
    }
    // The controller merges steering by larger magnitude, so a fed 0 leaves its own tilt reading
    // in force.
    case ControlMode::Tilt: return 0.0f;
  }
  return 0.0f;
}

void TouchControls::followLayout() {
  if (VehicleController::controlMode() != ControlMode::TouchButtons || directionKey.empty()) return;
  Button* b = brake.get();
  if (!b) return;
  const int side = prefs().getInt(directionKey);
  Object* anchor = side == 0 ? brakeLeftAnchor.get() : side == 1 ? brakeRightAnchor.get() : nullptr;
  if (anchor) b->object().setPosition(anchor->position());
}

void TouchControls::showModeWidgets() {
  const ControlMode mode = VehicleController::controlMode();
  auto show = [](Object* o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
  };
  const bool buttons = mode == ControlMode::TouchButtons;
  if (Button* b = steerLeft.get()) show(&b->object(), buttons);
  if (Button* b = steerRight.get()) show(&b->object(), buttons);
  if (SteeringWheel* w = steeringWheel.get()) show(&w->object(), mode == ControlMode::SteeringWheel);
}

void TouchControls::spaceAsBrake() {
  const Input& input = engine().input();
  Button* b = brake.get();
  if (input.keyPressed("Space") && b && !b->pressed() && b->acceptsInput()) {
    // Remembers whether Space made this press, so letting go of Space does not release a brake
    // that a finger holds.
    spaceHeld_ = b->press();
  } else if (spaceHeld_ && !input.key("Space")) {
    spaceHeld_ = false;
    if (b) b->release();
  }
}

// Shown with the mode's own widgets from the first frame: otherwise the
// arrow buttons flash up for a frame when a wheel player's controls appear.
void TouchControls::onEnable() {
  showModeWidgets();
  followLayout();
}

void TouchControls::update() {
  showModeWidgets();
  followLayout();
  spaceAsBrake();
  if (VehicleController* v = vehicle()) v->feed({gasInput(), brakeInput(), steerInput()});
}

}  // namespace sl
