#pragma once

namespace sl {
class Canvas;
class Engine;
class Object;
}  // namespace sl

namespace game {

class VehicleSelection;
class MainMenu;

// What other screens need to fill their part of the garage: the settings
// panel (hidden, with its back button), the language panel (hidden, with its
// done button) and the canvas the dialogs live on.
struct GarageParts {
  sl::Object* canvas = nullptr;
  sl::Object* TapScreen = nullptr;
  sl::Object* SettingDialoge = nullptr;
  sl::Object* LanguageSelection = nullptr;
  VehicleSelection* vehicleSelection = nullptr;
  MainMenu* mainMenu = nullptr;
  sl::Object* dailyReward = nullptr;
  sl::Canvas* frontLayer = nullptr;
};

// Builds the "Garage" scene.
void buildGarage(sl::Engine& engine);
// The garage without the parts other screens add; buildGarage calls it.
GarageParts buildGarageScreens(sl::Engine& engine);

}  // namespace game
