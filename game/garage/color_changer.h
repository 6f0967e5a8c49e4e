#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "game/garage/car_material.h"

namespace game {

// The paint shop: its own vehicle browser, one button per colour with a lock
// badge (its first child), and a buy button. Picking a colour previews it;
// an owned one is applied and remembered. Colours cost no cash.
class ColorChanger : public sl::Component {
 public:
  std::vector<glm::vec4> Colors;
  // Colour 0 of vehicle i, where given: the vehicle's factory colour, so
  // unpainted vehicles keep their own colours (not the list's colour 0).
  std::vector<glm::vec4> FactoryColors;
  int ColorIndex = 0;
  std::vector<sl::Ref<CarMaterial>> Cars;
  std::vector<sl::Ref<sl::Object>> ColorButtons;
  sl::Ref<sl::Object> BuyColorBtn;
  sl::Ref<sl::Object> RightBtn;
  sl::Ref<sl::Object> LeftBtn;
  int carindex = 0;

  void start() override;

  void ChangeCarColor(int index);
  void BuyColor();
  void CancelApplyColor();
  void ColorPanelOff();
  void CheckUnlockedColor();
  void LeftBtnFun();
  void RightBtnFun();

  bool owned(int vehicle, int color) const;
  // The colour a stored value stands for: 0 when it names none.
  int validColor(int stored, int vehicle) const;

 private:
  void apply(int vehicle, int color);
  void showCar(int vehicle, bool on);
  void setBadge(int color, bool on);
};

}  // namespace game
