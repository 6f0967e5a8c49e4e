#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/selectable.h"

namespace sl {

class Button;
class VehicleController;

// An on-screen steering wheel: a finger turns it about its centre, up to
// maxDegrees either way; let go, it springs back. Its object turns with it.
class SteeringWheel : public Selectable {
 public:
  float maxDegrees = 180.0f;
  float returnDegreesPerSecond = 540.0f;

  // -1 (full left) .. 1 (full right).
  float value() const { return angle_ / maxDegrees; }
  float angleDegrees() const { return angle_; }
  bool held() const { return held_; }

  void update() override;
  void onDisable() override;

 protected:
  void pointerDown(glm::vec2 p) override;
  void pointerDrag(glm::vec2 p) override;
  void pointerUp(glm::vec2 p, bool over) override;
  void pointerCancel() override;
  bool keepsPointerOffWidget() const override { return true; }

 private:
  float pointerAngle(glm::vec2 p) const;
  void apply();

  float angle_ = 0.0f;      // clockwise on screen = right
  float lastPointer_ = 0.0f;
  bool held_ = false;
};

// The driving screen's controls: gas, brake, steer-left and steer-right
// buttons and a steering wheel, all re-pointable to another layout's
// widgets at any time. Every frame it feeds the vehicle (the one set, or
// else VehicleController::current()): gas and brake from the buttons,
// steering from the buttons, the wheel or nothing (tilt is read by the
// controller) by the shared control mode.
//
// The gas is held while its button is pressed or while pressing is set by
// code (the nitro button and boost pads hold it); setPressing(false) lets
// go of what code held, never of a finger.
//
// Space acts as the brake button: it presses and releases that widget, so
// whatever is bound to it (brake lights) runs as for a finger.
//
// Only the current mode's steering widgets are shown: the steer buttons in
// touch-button mode, the wheel in steering-wheel mode, neither for tilt.
//
// In touch-button mode the brake button follows the stored layout choice
// every frame: a stored 0 puts it at brakeLeftAnchor, 1 at brakeRightAnchor,
// any other value leaves it where it is. directionKey names the stored int;
// empty, the brake button stays put.
class TouchControls : public Component {
 public:
  Ref<Button> gas;
  Ref<Button> brake;
  Ref<Button> steerLeft;
  Ref<Button> steerRight;
  Ref<SteeringWheel> steeringWheel;
  Ref<Object> brakeLeftAnchor;
  Ref<Object> brakeRightAnchor;
  std::string directionKey;

  void setVehicle(VehicleController* vehicle);
  VehicleController* vehicle() const;

  bool pressing() const;
  void setPressing(bool pressing) { pressing_ = pressing; }

  // This frame's input as fed to the vehicle.
  float gasInput() const;
  float brakeInput() const;
  float steerInput() const;

  void onEnable() override;
  void update() override;

 private:
  void followLayout();
  void showModeWidgets();
  void spaceAsBrake();

  Ref<VehicleController> vehicle_;
  bool pressing_ = false;
  bool spaceHeld_ = false;
};

}  // namespace sl
