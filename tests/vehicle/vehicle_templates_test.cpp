#include <set>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "game/prefabs/vehicle_look.h"
#include "game/prefabs/vehicle_template.h"
#include "vehicle/vehicle_fixture.h"

using namespace vehicle_test;

TEST(VehicleTemplates, ShippedListIsFiveCarsWithRisingPrices) {
  const auto& models = game::vehicleModels();
  ASSERT_EQ(models.size(), 5u);
  EXPECT_EQ(models[0].price, 0);
  for (size_t i = 1; i < models.size(); ++i) EXPECT_GT(models[i].price, models[i - 1].price) << models[i].name;
}

TEST(VehicleTemplates, EachTemplateCarriesWhatTheGameExpects) {
  Track t;
  for (const game::VehicleModel& model : game::vehicleModels()) {
    sl::Object* car = t.engine.spawn(model.name, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(car, nullptr) << model.name;
    auto* tmpl = car->get<game::VehicleTemplate>();
    ASSERT_NE(tmpl, nullptr) << model.name;
    EXPECT_TRUE(tmpl->TargetObj && tmpl->TargetFront && tmpl->TempPosBox) << model.name;
    ASSERT_TRUE(tmpl->StartPos && tmpl->EndPos && tmpl->AfterBurner && tmpl->Brakes) << model.name;
    EXPECT_GE(tmpl->StartPos->childCount(), 2u) << model.name;
    EXPECT_GE(tmpl->EndPos->childCount(), 1u) << model.name;
    // The opening flight ends behind the car.
    sl::Object* behind = tmpl->StartPos->child(tmpl->StartPos->childCount() - 2);
    EXPECT_LT(car->inverseTransformPoint(behind->position()).z, 0.0f) << model.name;
    EXPECT_FALSE(tmpl->AfterBurner->activeSelf()) << model.name;
    EXPECT_EQ(tmpl->Brakes->material(), tmpl->LightOn) << model.name;
    ASSERT_TRUE(tmpl->LightOn && tmpl->LightOff);
    EXPECT_GT(tmpl->LightOff->emissive().r, tmpl->LightOn->emissive().r) << "LightOff is the lit one";
    EXPECT_EQ(tmpl->GhostName, model.GhostName);
    EXPECT_EQ(tmpl->minFOV, model.minFOV);
    EXPECT_EQ(tmpl->MaxFOV, model.MaxFOV);
    EXPECT_EQ(tmpl->IsStart, model.IsStart);
    // Wheels by name, each the vehicle's grandchild (the wheel recorders
    // look two levels up for their vehicle).
    ASSERT_EQ(tmpl->wheel.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      ASSERT_TRUE(tmpl->wheel[i]) << model.name;
      EXPECT_EQ(tmpl->wheel[i]->name(), sl::VehicleController::kWheelNames[i]);
      EXPECT_EQ(tmpl->wheel[i]->parent()->parent(), car);
      EXPECT_EQ(car->get<sl::VehicleController>()->wheel(static_cast<int>(i)), tmpl->wheel[i].get());
    }
    auto* look = car->get<game::VehicleLook>();
    ASSERT_NE(look, nullptr);
    ASSERT_FALSE(look->paintRenderers.empty());
    EXPECT_EQ(look->paintRenderers[0]->material(), look->paint);
    look->setColor({0.1f, 0.2f, 0.3f, 1.0f});
    EXPECT_EQ(look->paintRenderers[0]->material()->color(), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    t.engine.destroy(*car);
    t.frames(1);
  }
}

// Panels wound inside out would show the car's inside. Closed pieces
// wound outwards enclose a positive volume; an inverted one subtracts.
TEST(VehicleTemplates, BodyPanelsFaceOutwards) {
  Track t;
  for (const game::VehicleModel& model : game::vehicleModels()) {
    sl::Object* car = t.engine.spawn(model.name);
    const sl::Mesh& mesh = *car->get<game::VehicleLook>()->paintRenderers[0]->mesh();
    const auto& v = mesh.vertices();
    const auto& idx = mesh.indices();
    double volume = 0.0;
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      volume += glm::dot(v[idx[i]].position, glm::cross(v[idx[i + 1]].position, v[idx[i + 2]].position)) / 6.0;
    }
    const double envelope = model.length * model.width * 1.0;
    EXPECT_GT(volume, 0.15 * envelope) << model.name;
    EXPECT_LT(volume, 2.0 * envelope) << model.name;
    t.engine.destroy(*car);
    t.frames(1);
  }
}

TEST(VehicleTemplates, BrokenListNamesFileEntryAndField) {
  const nlohmann::json good = {{"name", "Kart"},     {"body", "buggy"},   {"price", 0},
                               {"speed", 10},        {"acceleration", 10}, {"handling", 10},
                               {"grip", 10},         {"colour", {1, 0, 0}}, {"GhostName", "GhostKart"},
                               {"minFOV", 60},       {"MaxFOV", 70},      {"IsStart", true},
                               {"drive", "rear"},    {"mass", 800},       {"length", 3.0},
                               {"width", 1.6},       {"wheelRadius", 0.3}, {"wheelBase", 2.0},
                               {"track", 1.4},       {"clearance", 0.2}};
  struct Case {
    const char* field;
    nlohmann::json value;  // null: remove the field
    const char* says;
  };
  const Case cases[] = {
      {"price", nullptr, "missing field \"price\""},
      {"speed", "fast", "\"speed\" must be a whole number"},
      {"grip", 120, "\"grip\" must be 0 to 100"},
      {"body", "tank", "\"body\" is \"tank\""},
      {"colour", {1, 0}, "\"colour\" must list 3 or 4 numbers"},
      {"MaxFOV", 50, "\"MaxFOV\" must be 60 to 120"},
      {"mass", -5, "\"mass\" must be"},
      {"GhostName", "", "\"GhostName\" is empty"},
  };
  for (const Case& c : cases) {
    nlohmann::json entry = good;
    if (c.value.is_null()) {
      entry.erase(c.field);
    } else {
      entry[c.field] = c.value;
    }
    nlohmann::json file = {{"vehicles", {good, entry}}};
    file["vehicles"][0]["name"] = "First";
    file["vehicles"][0]["GhostName"] = "GhostFirst";
    std::string error;
    EXPECT_FALSE(game::parseVehicleModels(file, "vehicles.json", error)) << c.field;
    EXPECT_NE(error.find("vehicles.json: vehicles[1] \"Kart\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  nlohmann::json twins = {{"vehicles", {good, good}}};
  std::string error;
  EXPECT_FALSE(game::parseVehicleModels(twins, "vehicles.json", error));
  EXPECT_NE(error.find("repeats"), std::string::npos) << error;
  EXPECT_FALSE(game::parseVehicleModels(nlohmann::json::object(), "vehicles.json", error));
  EXPECT_NE(error.find("\"vehicles\""), std::string::npos) << error;
  ASSERT_TRUE(game::parseVehicleModels({{"vehicles", {good}}}, "vehicles.json", error));
}
