/*
 * Builds the driving screen's buttons and hands them to the objects that react to them.
 * layoutPanel makes the same set of controls twice, once for each hand, and the two sets lie in
 * separate panels so that one can be hidden. The touch controls are given the left-hand set, which
 * starts visible, while the pause settings receive both sets. The nitro, view, reset and brake
 * buttons call the level manager directly. Positions are measured from the centre, with y growing
 * downward.
 */
#include "game/scenes/gameplay_controls.h"

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/vehicle/touch_controls.h"
#include "game/gameplay/clear_of_banners.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/pause_settings.h"
#include "game/gameplay/pedal_side.h"
#include "game/gameplay/speedometer.h"
#include "game/prefabs/vehicle_prefabs.h"
#include "game/shell/ui_kit.h"

namespace game {
namespace {

using sl::Object;
using sl::Ref;

// Where the left-hand layout puts things; the right-hand one mirrors x.
// The bottom centre, 640 wide, is kept for the phone's standard banner ad
// (320x50 points): no button a thumb needs may sit under it.
constexpr glm::vec2 kSteerLeftAt{-545, 250}, kSteerRightAt{-395, 250};
// At 140 wide, the inner steer button at -395 ends at -325, just outside the banner strip from
// -320 to 320.
constexpr glm::vec2 kSteerSize{140, 150};
constexpr glm::vec2 kWheelAt{-450, 200};
constexpr float kWheelSize = 270.0f;
// The brake's inner edge is 392 - 65 = 327, also clear of the strip, and its outer edge at 457
// stops short of the gas, which begins at 465.
constexpr glm::vec2 kBrakeAt{392, 265}, kGasAt{540, 250};
constexpr glm::vec2 kBrakeSize{130, 120};

glm::vec2 side(glm::vec2 p, bool right) { return right ? glm::vec2(-p.x, p.y) : p; }

// One layout's panel: steer buttons, wheel, brake and gas. Returns the
// buttons in the order the touch controls take them.
std::vector<Ref<sl::Button>> layoutPanel(Object& all, const std::string& name, bool right, Ref<GameManager> ref,
                                         Ref<sl::SteeringWheel>& wheelOut) {
  Object& panel = sl::RectTransform::create(all, name, {0, 0}, sl::Canvas::kReferenceSize);
  // The steering side is on the right in the right-hand layout.
  const glm::vec2 steerL = right ? glm::vec2(-kSteerRightAt.x, kSteerLeftAt.y) : kSteerLeftAt;
  // Each arrow takes the mirrored place of the other one. Mirroring each on its own would put the
  // left arrow at 545 and the right one at 395, in swapped order; this way they stand at 395 and
  // 545.
  const glm::vec2 steerR = right ? glm::vec2(-kSteerLeftAt.x, kSteerRightAt.y) : kSteerRightAt;
  Object& left = ui::button(panel, "SteerLeft", "", steerL, kSteerSize, ui::kPanelLight);
  ui::image(left, "Icon", "ui/arrow-left", {0, 0}, {80, 80}, ui::kText);
  Object& rightBtn = ui::button(panel, "SteerRight", "", steerR, kSteerSize, ui::kPanelLight);
  ui::image(rightBtn, "Icon", "ui/arrow-right", {0, 0}, {80, 80}, ui::kText);

  Object& wheelObj = sl::RectTransform::create(panel, "SteeringWheel", side(kWheelAt, right), {kWheelSize, kWheelSize});
  auto& wheelImg = wheelObj.add<sl::Image>("ui/wheel");
  wheelImg.setColor({1, 1, 1, 0.85f});
  wheelOut = &wheelObj.add<sl::SteeringWheel>();
  // The wheel covers the same corner as the steer buttons, so it starts hidden and the buttons are
  // the first choice.
  wheelObj.setActive(false);

  // The brake sits on the inner side of the gas.
  Object& brake = ui::button(panel, "Brake", "hud.brake", side(kBrakeAt, right), kBrakeSize, ui::kDanger);
  Object& gas = ui::button(panel, "Gas", "hud.gas", side(kGasAt, right), {150, 150}, ui::kSuccess);
  // Brake presses go to the level manager too; the gas and steer buttons get no handler here and
  // are just returned for the touch controls.
  brake.get<sl::Button>()->addOnPress([ref] {
    if (ref) ref->BrakeDown();
  });
  brake.get<sl::Button>()->addOnRelease([ref] {
    if (ref) ref->BrakeUp();
  });
  // buildDrivingControls reads these by position, 0 to 3, so a change of order must be made there
  // as well.
  return {gas.get<sl::Button>(), brake.get<sl::Button>(), left.get<sl::Button>(), rightBtn.get<sl::Button>()};
}

// An object without a picture that only marks a place. The brake's two marks hang under
// AllControls, not in a side panel, so hiding a panel leaves them alone.
Object& anchor(Object& parent, const std::string& name, glm::vec2 at) {
  return sl::RectTransform::create(parent, name, at, {10, 10});
}

}  // namespace

void buildDrivingControls(Object& canvas, GameManager& gm, Ref<GameManager> ref, PauseSettings& ps) {
  sl::Engine& e = canvas.engine();
  Object& all = sl::RectTransform::create(canvas, "AllControls", {0, 0}, sl::Canvas::kReferenceSize);
  gm.AllControls = &all;

  Ref<sl::SteeringWheel> leftWheel, rightWheel;
  auto leftButtons = layoutPanel(all, "LeftSidePanel", false, ref, leftWheel);
  auto rightButtons = layoutPanel(all, "RightSidePanel", true, ref, rightWheel);
  Object* rightPanel = all.findChild("RightSidePanel");
  // Matches the touch controls below, which start with the left-hand buttons.
  rightPanel->setActive(false);

  Object& nos = ui::button(all, "NosBtn", "", {540, 70}, {130, 130}, ui::kSecondary);
  Object& gauge = ui::image(nos, "Gauge", "ui/circle", {0, 0}, {118, 118}, ui::kAccent);
  gauge.get<sl::Image>()->setFillMethod(sl::FillMethod::Radial360);
  gauge.get<sl::Image>()->setFillOrigin(sl::FillOrigin::Top);
  gauge.get<sl::Image>()->setFillAmount(1.0f);
  ui::label(nos, "Text", "hud.nitro", {0, 0}, {130, 40}, 26, ui::captionColor(ui::kAccent));
  nos.get<sl::Button>()->addOnPress([ref] {
    if (!ref) return;
    ref->NosDown();
    if (ref->NosBooster) ref->NosBooster->play();
  });
  nos.get<sl::Button>()->addOnRelease([ref] {
    if (ref) ref->NosUp();
  });
  nos.add<PedalSide>();
  gm.NosBtn = &nos;

  // Both ref and fn are copied into the click handler, because it outlives this function.
  auto opButton = [&](const std::string& name, const std::string& key, glm::vec2 pos, glm::vec2 size, auto fn) {
    Object& b = ui::button(all, name, key, pos, size, ui::kPanelLight);
    b.get<sl::Button>()->addOnClick([ref, fn] {
      if (ref) fn(*ref);
    });
  };
  opButton("SwitchCam", "hud.view", {580, -210}, {100, 64}, [](GameManager& g) { g.SwitchCam(); });
  opButton("ResetCar", "hud.reset", {460, -210}, {120, 64}, [](GameManager& g) { g.ResetCar(); });

  // The speed read-out between the pedals and the arrows, shown with them.
  Object& speedo = ui::panel(all, "Speedometer", {0, 282}, {190, 96}, ui::kPanel);
  // Lets touches pass through the read-out, which only displays.
  speedo.get<sl::Image>()->setRaycastTarget(false);
  Object& speed = ui::label(speedo, "speedText", "0", {0, -12}, {180, 60}, 52, ui::kText);
  ui::label(speedo, "Unit", "hud.kmh", {0, 30}, {180, 26}, 22, ui::kTextDim);
  speedo.add<Speedometer>().value = speed.get<sl::Label>();
  // The read-out spans -95 to 95, inside the strip kept for the banner, unlike the pedals and
  // arrows.
  speedo.add<ClearOfBanners>();

  // The brake's places in touch-button mode: beside the gas of each layout.
  Object& brakeLeft = anchor(all, "BrakeLeftAnchor", kBrakeAt);
  Object& brakeRight = anchor(all, "BrakeRightAnchor", {-kBrakeAt.x, kBrakeAt.y});

  auto& touch = e.create("MobileButtons", &all).add<sl::TouchControls>();
  touch.gas = leftButtons[0];
  touch.brake = leftButtons[1];
  touch.steerLeft = leftButtons[2];
  touch.steerRight = leftButtons[3];
  touch.steeringWheel = leftWheel;
  touch.brakeLeftAnchor = &brakeLeft;
  touch.brakeRightAnchor = &brakeRight;
  // Called once the buttons, wheel and brake anchors are set, so it works on a complete object.
  useStoredControlDirection(touch);
  gm.GasButton = &touch;

  ps.LeftSidePanel = all.findChild("LeftSidePanel");
  ps.RightSidePanel = rightPanel;
  ps.MobileButtons = &touch;
  ps.leftSteering = leftWheel;
  ps.RightSteering = rightWheel;
  ps.LeftSideButtons = leftButtons;
  ps.RightSideButtons = rightButtons;
}

}  // namespace game
