/*
 * Checks the list of car models and what is built from it: the spawned objects with their wired
 * parts, the generated body and wheel meshes, the parser's error messages and the contact shadow.
 * Most tests loop over the shipped models and add the model name to their messages, so a failure
 * tells which car is at fault. Tests that spawn models in turn share one track and destroy each
 * car before the next. The mesh tests work on geometry alone, while the shadow test needs an
 * engine that renders and changes the global quality level.
 */
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/quality.h"
#include "game/prefabs/contact_shadow.h"
#include "game/prefabs/vehicle_bodies.h"
#include "game/prefabs/vehicle_look.h"
#include "game/prefabs/vehicle_template.h"
#include "vehicle/vehicle_fixture.h"

using namespace vehicle_test;

TEST(VehicleTemplates, ShippedListIsFiveCarsWithRisingPrices) {
  const auto& models = game::vehicleModels();
  ASSERT_EQ(models.size(), 5u);
  EXPECT_EQ(models[0].price, 0);
  // Starts at 1 because each price is compared with the one before it; equal prices fail too.
  for (size_t i = 1; i < models.size(); ++i) EXPECT_GT(models[i].price, models[i - 1].price) << models[i].name;
}

TEST(VehicleTemplates, EachTemplateCarriesWhatTheGameExpects) {
  Track t;
  for (const game::VehicleModel& model : game::vehicleModels()) {
    sl::Object* car = t.engine.spawn(model.name, {0.0f, 0.0f, 0.0f});
    // An ASSERT rather than an EXPECT, since the lines below go through the pointer.
    ASSERT_NE(car, nullptr) << model.name;
    auto* tmpl = car->get<game::VehicleTemplate>();
    ASSERT_NE(tmpl, nullptr) << model.name;
    EXPECT_TRUE(tmpl->TargetObj && tmpl->TargetFront && tmpl->TempPosBox) << model.name;
    ASSERT_TRUE(tmpl->StartPos && tmpl->EndPos && tmpl->AfterBurner && tmpl->Brakes) << model.name;
    EXPECT_GE(tmpl->StartPos->childCount(), 2u) << model.name;
    EXPECT_GE(tmpl->EndPos->childCount(), 1u) << model.name;
    // The opening flight ends behind the car.
    sl::Object* behind = tmpl->StartPos->child(tmpl->StartPos->childCount() - 2);
    // In the car's own space the nose points along +z, so a negative z is behind it.
    EXPECT_LT(car->inverseTransformPoint(behind->position()).z, 0.0f) << model.name;
    EXPECT_FALSE(tmpl->AfterBurner->activeSelf()) << model.name;
    // Cars start with their brake lights dark: despite its name, LightOn is the less emissive
    // material of the two, as checked below.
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
      // Ties three things to one index: the template's wheel list, the controller's names and the
      // controller's wheel().
      EXPECT_EQ(tmpl->wheel[i]->name(), sl::VehicleController::kWheelNames[i]);
      EXPECT_EQ(tmpl->wheel[i]->parent()->parent(), car);
      EXPECT_EQ(car->get<sl::VehicleController>()->wheel(static_cast<int>(i)), tmpl->wheel[i].get());
    }
    auto* look = car->get<game::VehicleLook>();
    ASSERT_NE(look, nullptr);
    ASSERT_FALSE(look->paintRenderers.empty());
    EXPECT_EQ(look->paintRenderers[0]->material(), look->paint);
    look->setColor({0.1f, 0.2f, 0.3f, 1.0f});
    // Read back through the renderer, so the colour must have reached the material that is really
    // drawn.
    EXPECT_EQ(look->paintRenderers[0]->material()->color(), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    // The models take turns at the same spot, so this car is destroyed and a frame run before the
    // next is spawned.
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
      // A triangle and the origin span a tetrahedron of signed volume a . (b x c) / 6. Over a
      // closed mesh the parts outside it cancel, so the place of the origin does not matter, and
      // the sign of the total follows the winding.
      volume += glm::dot(v[idx[i]].position, glm::cross(v[idx[i + 1]].position, v[idx[i + 2]].position)) / 6.0;
    }
    // Length times width times a nominal height of 1. For a car 3.0 by 1.6 that is 4.8, so the
    // volume must lie between 0.72 and 9.6. Closed pieces that overlap count more than once, which
    // can lift the sum above the real volume.
    const double envelope = model.length * model.width * 1.0;
    EXPECT_GT(volume, 0.15 * envelope) << model.name;
    EXPECT_LT(volume, 2.0 * envelope) << model.name;
    t.engine.destroy(*car);
    t.frames(1);
  }
}

// Each body carries the parts a bought car should have, the paint under a
// clear coat, patterns mapped once across the whole body (a pattern that
// restarts on every panel looks pasted on), and tyres the size the physics
// drives on (a wheel drawn smaller floats, larger sinks into the road).
TEST(VehicleTemplates, BodiesHaveTheirDetailsAndTyresFitTheWheels) {
  std::set<std::pair<int, int>> silhouettes;
  for (const game::VehicleModel& model : game::vehicleModels()) {
    const game::VehicleBodyMesh body = game::buildVehicleBody(model);
    ASSERT_TRUE(body.paint);
    EXPECT_GT(body.paint->clearCoat(), 0.0f) << model.name;
    // The paint has to come first, because the uv check below takes the first submesh to be the
    // painted one.
    EXPECT_EQ(body.body.materials.front(), body.paint) << model.name;
    bool lamp = false, glass = false;
    for (const sl::MaterialPtr& m : body.body.materials) {
      // One material with red emission above 0.5 is enough for a lamp, and a clear-coated material
      // other than the paint counts as glass.
      lamp |= m->emissive().r > 0.5f;
      glass |= m != body.paint && m->clearCoat() > 0.0f;
    }
    EXPECT_TRUE(lamp) << model.name << ": no headlights";
    // The buggy's open cage has none.
    EXPECT_EQ(glass, model.body != game::VehicleBody::Buggy) << model.name << ": windows";
    ASSERT_TRUE(body.brakeLights && !body.brakeLights->indices().empty()) << model.name;
    // The rear is the low end of z, so the lights must reach past rearZ on the negative side.
    EXPECT_LT(body.brakeLights->boundsMin().z, body.layout.rearZ) << model.name << ": brake lights not at the back";

    const sl::Mesh& mesh = *body.body.mesh;
    const sl::Mesh::Submesh paint = mesh.submeshes().front();
    // Starts inside out, so the first uv read replaces both corners.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (uint32_t i = paint.firstIndex; i < paint.firstIndex + paint.indexCount; ++i) {
      const glm::vec2 uv = mesh.vertices()[mesh.indices()[i]].uv;
      lo = glm::min(lo, uv);
      hi = glm::max(hi, uv);
    }
    // The pattern's u should run about once from 0 to 1; 0.1 is allowed past either end, and a
    // narrow strip under 0.8 wide fails.
    EXPECT_GT(lo.x, -0.1f) << model.name;
    EXPECT_LT(hi.x, 1.1f) << model.name;
    EXPECT_GT(hi.x - lo.x, 0.8f) << model.name << ": the pattern should span the body";
    // Height and length are rounded to twentieths of a unit, so near twins fall on the same entry:
    // lengths 2.99 and 3.02 both give 60. Width plays no part.
    silhouettes.insert({static_cast<int>(std::lround((mesh.boundsMax().y - mesh.boundsMin().y) * 20.0f)),
                        static_cast<int>(std::lround((mesh.boundsMax().z - mesh.boundsMin().z) * 20.0f))});

    const game::PartMesh wheel = game::buildWheelMesh(model);
    EXPECT_EQ(wheel.mesh->submeshes().size(), wheel.materials.size()) << model.name;
    // The axle lies along x, so the radius shows in y and z. For a wheel of radius 0.3 the drawn
    // one may be 0.285 to 0.315.
    const float drawn = std::max(wheel.mesh->boundsMax().y, wheel.mesh->boundsMax().z);
    EXPECT_NEAR(drawn, model.wheelRadius, model.wheelRadius * 0.05f) << model.name;
    EXPECT_GT(wheel.mesh->vertices().size(), 500u) << model.name << ": tyre without tread or rim";
  }
  EXPECT_EQ(silhouettes.size(), game::vehicleModels().size()) << "two bodies share a silhouette";
}

TEST(VehicleTemplates, BrokenListNamesFileEntryAndField) {
  // A valid entry that the cases copy and then spoil in one field, so the message can only be
  // about that field.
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
    // Erasing matters here: assigning null would leave the key in place, and the case is about a
    // field that is not there.
    if (c.value.is_null()) {
      entry.erase(c.field);
    } else {
      entry[c.field] = c.value;
    }
    nlohmann::json file = {{"vehicles", {good, entry}}};
    // The good entry gets its own name and GhostName, so the two do not count as repeats. The
    // spoilt one comes second, which shows that the message gives the right index.
    file["vehicles"][0]["name"] = "First";
    file["vehicles"][0]["GhostName"] = "GhostFirst";
    std::string error;
    EXPECT_FALSE(game::parseVehicleModels(file, "vehicles.json", error)) << c.field;
    EXPECT_NE(error.find("vehicles.json: vehicles[1] \"Kart\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // The same entry twice, valid by itself, so only the repetition can be refused.
  nlohmann::json twins = {{"vehicles", {good, good}}};
  std::string error;
  EXPECT_FALSE(game::parseVehicleModels(twins, "vehicles.json", error));
  EXPECT_NE(error.find("repeats"), std::string::npos) << error;
  EXPECT_FALSE(game::parseVehicleModels(nlohmann::json::object(), "vehicles.json", error));
  EXPECT_NE(error.find("\"vehicles\""), std::string::npos) << error;
  // The untouched entry parses, which shows that the refusals above came from the changes made to
  // it.
  ASSERT_TRUE(game::parseVehicleModels({{"vehicles", {good}}}, "vehicles.json", error));
}

// A car stands on a soft patch of shadow where no sun shadow is drawn; it
// lies on the ground under the car, fades as the car leaves the ground and
// is gone high up. Ghosts cast no sun shadow, so theirs stays at HIGH.
TEST(VehicleTemplates, ContactShadowLiesOnTheGroundUnderTheCar) {
  Track t(true);
  // The quality level is global. The guard notes it before the change below and restores it even
  // if an ASSERT leaves the test early.
  struct QualityGuard {
    int was = sl::quality::level();
    ~QualityGuard() { sl::quality::setLevel(was); }
  } guard;
  sl::quality::setLevel(sl::quality::kLow);
  sl::Object* car = &t.spawn(firstVehicle(), {3.0f, 0.0f, 2.0f}).object();
  auto* shadow = car->get<game::ContactShadow>();
  ASSERT_TRUE(shadow && shadow->blob);
  // Gives the car half a second to settle, so the alpha read below is that of a car at rest.
  t.frames(30);
  ASSERT_TRUE(shadow->blob->activeInHierarchy());
  EXPECT_NEAR(shadow->blob->position().y, 0.035f, 0.01f);
  EXPECT_NEAR(shadow->blob->position().x, car->position().x, 0.05f);
  EXPECT_NEAR(shadow->blob->up().y, 1.0f, 1e-3f);
  const float onGround = shadow->material->color().a;
  EXPECT_GT(onGround, 0.5f);

  // Lifted off the road: the patch stays on the road, fainter and wider.
  auto* body = car->get<sl::RigidBody>();
  // Kinematic, so that gravity does not pull the car down from the heights it is placed at.
  body->setKinematic(true);
  car->setPosition(car->position() + glm::vec3(0.0f, 2.0f, 0.0f));
  t.frames(1);
  EXPECT_NEAR(shadow->blob->position().y, 0.035f, 0.01f);
  EXPECT_LT(shadow->material->color().a, onGround * 0.7f);
  EXPECT_GT(shadow->blob->localScale().x, 1.1f);
  // Comes on top of the 2 units above, so the car is now about 22 units up.
  car->setPosition(car->position() + glm::vec3(0.0f, 20.0f, 0.0f));
  t.frames(1);
  EXPECT_FALSE(shadow->blob->activeSelf());
  // Brought back close to the road, the car must get its patch again: hiding it was not final.
  car->setPosition({3.0f, 0.5f, 2.0f});
  t.frames(1);
  EXPECT_TRUE(shadow->blob->activeSelf());

  // At HIGH the sun's shadow map draws the car's shadow instead.
  sl::quality::setLevel(sl::quality::kHigh);
  t.frames(1);
  EXPECT_FALSE(shadow->blob->activeSelf());
  // The quality stays at HIGH, so this flag alone must bring the patch back.
  shadow->withSunShadows = true;  // as a ghost car's is
  t.frames(1);
  EXPECT_TRUE(shadow->blob->activeSelf());
}
