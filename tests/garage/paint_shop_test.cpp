/*
 * Drives the garage's paint shop with simulated presses and compares three records of the same
 * choice: the preferences, the material on the car, and which buttons and badges show. The shop
 * tests open the garage on a prepared store, open the shop with openShop() and read the results
 * through the fixture's helpers. Vehicle i and colour j meet in keys: Car0Color3 holds ownership,
 * while Car0ColorIndex and PaintCar0Texture hold the applied choice. The last two tests work
 * without the shop: one puts stored paint on a spawned vehicle, the other parses paint settings
 * from JSON text.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "game/garage/car_material.h"
#include "game/garage/color_changer.h"
#include "game/garage/paint_settings.h"
#include "game/garage/stored_paint.h"
#include "game/garage/vehicle_selection.h"
#include "game/prefabs/vehicle_look.h"
#include "game/prefabs/vehicle_models.h"
#include "game/prefabs/vehicle_prefabs.h"
#include "garage_fixture.h"

namespace {

using game::ColorChanger;
using game::VehicleSelection;

class PaintShop : public GarageHarness {
 protected:
  // Looked up anew on each call, because openGarage() loads the scene again and a kept reference
  // would point into the old one. It must also work with the shop closed, as the texture tests use
  // it that way.
  ColorChanger& cc() { return *engine().findAnyByName("ColorPanel")->get<ColorChanger>(); }
  VehicleSelection& vs() { return *VehicleSelection::instance; }
  // Reads the material, not the store, so a preview can be told apart from the colour that is
  // remembered.
  glm::vec4 paintOf(int i) { return cc().Cars[static_cast<size_t>(i)]->CarMat->color(); }
  glm::vec4 color(int j) { return game::paintSettings().Colors[static_cast<size_t>(j)]; }
  // Colour 0: the vehicle's own colour from the vehicle list.
  glm::vec4 own(int i) { return game::vehicleModels().at(static_cast<size_t>(i)).colour; }
  std::string textureOf(int i) { return cc().Cars[static_cast<size_t>(i)]->CarMat->texture(); }
  // The button's first child marks a colour that the vehicle now in the shop does not own.
  bool badge(int j) { return cc().ColorButtons[static_cast<size_t>(j)]->child(0)->activeSelf(); }
  void openShop() {
    ASSERT_TRUE(press("PaintShop"));
    frames(1);
  }
};

TEST_F(PaintShop, FirstOpeningOwnsAndAppliesColourZeroForEveryVehicle) {
  openGarage();
  openShop();
  const int n = static_cast<int>(game::vehicleModels().size());
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(prefs().getInt("Car" + std::to_string(i) + "Color0"), 1) << i;
    EXPECT_EQ(paintOf(i), own(i)) << i;
    // Unpainted, every vehicle keeps a colour of its own.
    if (i > 0) {
      // Neighbours only are compared, so vehicle 0 has nothing before it to check.
      EXPECT_NE(paintOf(i), paintOf(i - 1)) << i;
    }
  }
  EXPECT_FALSE(badge(0));
  EXPECT_TRUE(badge(1));
  EXPECT_FALSE(active("TapScreen"));  // the shop has the screen to itself
  EXPECT_FALSE(active("BuyColorBtn"));
}

TEST_F(PaintShop, PreviewBuyApplyAndRevert) {
  // Any charge for a colour would show as a change from 777.
  openGarage([&] { prefs().setInt("Earning", 777); });
  openShop();
  // An owned colour is applied and remembered at once.
  prefs().setInt("Car0Color3", 1);
  // Ownership was stored after the shop opened, so this passes only if the press reads the store
  // and not a copy taken at opening.
  EXPECT_TRUE(press("ColorButtons3"));
  EXPECT_EQ(prefs().getInt("Car0ColorIndex"), 3);
  EXPECT_FALSE(active("BuyColorBtn"));
  // One not owned is a preview with the buy button.
  EXPECT_TRUE(press("ColorButtons2"));
  EXPECT_EQ(paintOf(0), color(2));
  EXPECT_EQ(prefs().getInt("Car0ColorIndex"), 3);
  EXPECT_TRUE(active("BuyColorBtn"));
  EXPECT_TRUE(press("BuyColorBtn"));
  EXPECT_EQ(prefs().getInt("Car0Color2"), 1);
  EXPECT_EQ(prefs().getInt("Earning"), 777);  // colours cost nothing
  EXPECT_FALSE(badge(2));
  EXPECT_FALSE(active("BuyColorBtn"));
  // Bought is not applied: closing shows the colour remembered before.
  EXPECT_EQ(prefs().getInt("Car0ColorIndex"), 3);
  // The material still wears colour 2 here while the store says 3, so closing has to repaint from
  // the stored index.
  EXPECT_TRUE(press("ColorPanelOff"));
  EXPECT_EQ(paintOf(0), color(3));
  EXPECT_TRUE(active("TapScreen"));
  openShop();
  // Now that colour 2 is owned, the same press that was a preview before also stores the index.
  EXPECT_TRUE(press("ColorButtons2"));
  EXPECT_EQ(prefs().getInt("Car0ColorIndex"), 2);
  EXPECT_EQ(paintOf(0), color(2));
}

TEST_F(PaintShop, AnArrowDropsAnUnboughtPreview) {
  openGarage();
  openShop();
  EXPECT_TRUE(press("ColorButtons4"));
  EXPECT_EQ(paintOf(0), color(4));
  // The full path picks the panel's arrow, since plain "RightBtn" names the garage's own.
  EXPECT_TRUE(press("Canvas/ColorPanel/RightBtn"));
  EXPECT_EQ(cc().carindex, 1);
  // Nothing is stored for vehicle 0, so dropping the preview leads back to its own colour.
  EXPECT_EQ(paintOf(0), own(0));
  EXPECT_FALSE(active("BuyColorBtn"));
  EXPECT_TRUE(badge(4));
  EXPECT_TRUE(active("Canvas/ColorPanel/LeftBtn"));
  EXPECT_TRUE(press("Canvas/ColorPanel/LeftBtn"));
  EXPECT_FALSE(active("Canvas/ColorPanel/LeftBtn"));
  // Called directly because the arrow hides at the end. From index 0, ten calls reach the last
  // vehicle of a list of up to eleven, and further calls must leave the index there.
  for (int i = 0; i < 10; ++i) cc().RightBtnFun();
  EXPECT_EQ(cc().carindex, static_cast<int>(cc().Cars.size()) - 1);
  EXPECT_FALSE(active("Canvas/ColorPanel/RightBtn"));
  // Closing gives the showroom back the vehicle the garage shows.
  EXPECT_TRUE(press("ColorPanelOff"));
  // The shop's carindex went to the last vehicle, but the garage's own index stayed at 0.
  EXPECT_TRUE(vs().Cars[0]->activeSelf());
  EXPECT_FALSE(vs().Cars.back()->activeSelf());
}

TEST_F(PaintShop, TheShopOpensOnTheGaragesVehicle) {
  openGarage();
  vs().CarSelectIndex(3);
  openShop();
  EXPECT_EQ(cc().carindex, 3);
  EXPECT_TRUE(vs().Cars[3]->activeSelf());
  EXPECT_TRUE(active("Canvas/ColorPanel/LeftBtn"));
}

TEST_F(PaintShop, TextureChoiceIsAppliedAndComesBackOnTheNextOpening) {
  openGarage();
  vs().CarSelectIndex(1);
  EXPECT_TRUE(press("PaintToCar2"));
  const std::string chosen = game::paintSettings().texturesOf(1)[2].texture;
  EXPECT_EQ(textureOf(1), chosen);
  EXPECT_EQ(prefs().getInt("PaintCar1Texture"), 2);
  EXPECT_EQ(textureOf(0), "");
  vs().PaintToCar(99);  // no such texture: nothing changes
  EXPECT_EQ(prefs().getInt("PaintCar1Texture"), 2);
  // Loads the scene again on the same store, so the texture must come from PaintCar1Texture
  // without the shop being opened.
  openGarage();
  EXPECT_EQ(textureOf(1), chosen);
}

TEST_F(PaintShop, StoredIndicesOutsideTheListsAreTheDefaults) {
  // Must exist before the garage opens, because the texture message is logged while the scene
  // loads.
  sl::LogCapture logs;
  openGarage([&] {
    prefs().setInt("PaintCar0Texture", 99);
    prefs().setInt("Car0ColorIndex", 42);
    prefs().setInt("Car1ColorIndex", -3);
  });
  EXPECT_EQ(textureOf(0), "");
  EXPECT_EQ(paintOf(0), own(0));
  EXPECT_EQ(paintOf(1), own(1));
  EXPECT_TRUE(logs.contains("texture 99"));
  openShop();
  EXPECT_EQ(paintOf(0), own(0));
  EXPECT_TRUE(logs.contains("colour 42"));
}

TEST_F(PaintShop, ASpawnedVehicleWearsItsStoredPaint) {
  openGarage();
  const game::VehicleModel& model = game::vehicleModels().at(3);
  // Only the index is stored, not ownership under Car3Color5; applyStoredPaint goes by the index
  // alone.
  prefs().setInt("Car3ColorIndex", 5);
  prefs().setInt("PaintCar3Texture", 1);
  if (!engine().hasPrefab(model.name)) game::registerVehiclePrefabs(engine());
  sl::Object* car = engine().spawn(model.name);
  ASSERT_NE(car, nullptr);
  ASSERT_TRUE(game::applyStoredPaint(*car, 3));
  auto* look = car->getInChildren<game::VehicleLook>(true);
  EXPECT_EQ(look->color(), color(5));
  EXPECT_EQ(look->texture(), game::paintSettings().texturesOf(3)[1].texture);
  sl::Object& bare = engine().create("NoPaint");
  sl::LogCapture logs;
  EXPECT_FALSE(game::applyStoredPaint(bare, 3));
  EXPECT_TRUE(logs.contains("has no paint"));
}

TEST(PaintSettings, BadFilesFallBackToTheBuiltInPaint) {
  sl::log::setQuiet(true);
  // In order: no colours, a component of 2, no texture lists, an entry without a texture, and no
  // "colors" key. One bad part is enough to bring back the built-in colours, even where the rest
  // is good.
  const char* bad[] = {
      R"({"colors": [], "bodyTextures": [[{"label": "A", "texture": ""}]]})",
      R"({"colors": [[1, 0, 2]], "bodyTextures": [[{"label": "A", "texture": ""}]]})",
      R"({"colors": [[1, 0, 0]], "bodyTextures": []})",
      R"({"colors": [[1, 0, 0]], "bodyTextures": [[{"label": "A"}]]})",
      R"({"bodyTextures": [[{"label": "A", "texture": ""}]]})",
  };
  const game::PaintSettings builtIn = game::defaultPaintSettings();
  for (const char* text : bad) {
    sl::LogCapture logs;
    game::PaintSettings p = game::parsePaintSettings(nlohmann::json::parse(text), "paint.json");
    EXPECT_EQ(p.Colors.size(), builtIn.Colors.size()) << text;
    EXPECT_TRUE(logs.contains("paint.json")) << text;
  }
  game::PaintSettings ok = game::parsePaintSettings(
      nlohmann::json::parse(R"({"colors": [[1, 0, 0], [0, 1, 0, 0.5]], "bodyTextures": [[{"label": "A", "texture": "stripes"}]]})"),
      "paint.json");
  // A colour may have three numbers or four; the fourth is the alpha, 0.5 here.
  ASSERT_EQ(ok.Colors.size(), 2u);
  EXPECT_EQ(ok.Colors[1], glm::vec4(0, 1, 0, 0.5f));
  EXPECT_EQ(ok.texturesOf(4).front().texture, "stripes");  // a vehicle without a list takes the first
  sl::log::setQuiet(false);
}

}  // namespace
