/*
 * Checks breakable obstacles, their debris and the small moving props. The tests on the Props
 * fixture run the gameplay scene and reach obstacles through the game manager's level list; the
 * spinner and mover tests build a bare engine holding just the object they need. Obstacle hits are
 * made by calling the trigger handler directly, so the car's speed and tag must be set first.
 * Motion is checked by running fixed 1/60 s frames and comparing the result with a value worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/engine.h"
#include "engine/physics/rigid_body.h"
#include "engine/store/store_system.h"
#include "game/gameplay/car_physics.h"
#include "game/gameplay/child_count.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/instantiate_object.h"
#include "game/gameplay/level_props.h"
#include "game/gameplay/movement.h"
#include "game/gameplay/object_rotation.h"
#include "game/gameplay/rotate.h"
#include "game/progress/pref_keys.h"
#include "harness.h"

namespace {

using game::GameManager;
namespace keys = game::keys;

constexpr double kDt = 1.0 / 60.0;

class Props : public GameHarness {
 protected:
  // The level is stored before the two frames run, and the game manager must exist after them
  // because it is dereferenced here.
  GameManager& start(int level) {
    bootWithoutScene("GamePlay");
    sl::prefs().setInt(keys::Level, level);
    frames(2);
    return *GameManager::instance;
  }
  // Levels count from 1 and the list from 0, so level 3 reads entry 2; level 0 would wrap to a
  // huge index. The course is the parent of the start point.
  sl::Object& course(GameManager& gm, int level) { return *gm.Levels[static_cast<size_t>(level - 1)].StartPoint->parent(); }
  sl::Object* firstBox(GameManager& gm, int level) { return course(gm, level).find("Obstacles/BoxStack00"); }
  sl::Object& car(GameManager& gm) { return *gm.ActiveVehicle; }
  // Drives the car at a speed that reads exactly `kmh` or just above it.
  void setSpeed(GameManager& gm, float kmh) {
    auto* body = car(gm).get<sl::RigidBody>();
    float v = kmh / 3.6f;
    body->setVelocity(car(gm).forward() * v);
    // Dividing by 3.6 and multiplying back can round to just under the wanted speed, which would
    // put the 7.0 case on the wrong side of the limit. Moving up one float at a time keeps the
    // excess tiny.
    while (body->speed() * 3.6f < kmh) {
      v = std::nextafter(v, 1e9f);
      body->setVelocity(car(gm).forward() * v);
    }
  }
  std::vector<sl::Object*> debrisRoots() {
    std::vector<sl::Object*> out;
    // Debris already marked for destruction can still be among the roots, so it is left out of the
    // count. The returned pointers are borrowed from the engine.
    for (auto& r : engine().roots()) {
      if (r->name() == game::kBoxDebrisPrefab && !r->destroyPending()) out.push_back(r.get());
    }
    return out;
  }
};

TEST_F(Props, CoursePropsAreFittedWhenTheirCourseIsShown) {
  GameManager& gm = start(3);
  sl::Object* box = firstBox(gm, 3);
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->get<game::InstantiateObject>(), nullptr);
  sl::Object* coin = course(gm, 3).find("Coins/Coin00");
  ASSERT_NE(coin, nullptr);
  EXPECT_NE(coin->get<game::Rotate>(), nullptr);
  sl::Object* spinner = course(gm, 3).find("Spinners/Spinner00");
  if (spinner) {
    EXPECT_NE(spinner->get<game::ObjectRotation>(), nullptr);
  }
  // A hidden course is its start point and fitter alone until it is shown.
  sl::Object& hidden = course(gm, 4);
  EXPECT_NE(hidden.get<game::CourseProps>(), nullptr);
  EXPECT_EQ(hidden.find("Obstacles"), nullptr);
  // No frame runs between this call and the lookup below, so the props must be fitted during
  // activation itself.
  hidden.setActive(true);
  sl::Object* later = hidden.find("Obstacles/BoxStack00");
  ASSERT_NE(later, nullptr);
  EXPECT_NE(later->get<game::InstantiateObject>(), nullptr);
}

struct Hit {
  const char* tag;
  float kmh;
  bool breaks;
};
class PropsHit : public Props, public ::testing::WithParamInterface<Hit> {};

TEST_P(PropsHit, ObstacleBreaksFromSevenKmhIntoDebrisAtTheVehiclesNose) {
  const Hit h = GetParam();
  GameManager& gm = start(3);
  sl::Object& v = car(gm);
  v.setTag(h.tag);
  sl::Object* box = firstBox(gm, 3);
  ASSERT_NE(box, nullptr);
  // An odd angle makes the rotation check below meaningful, since debris spawned with a default
  // rotation would not match it.
  box->setEuler({0, 37, 0});
  setSpeed(gm, h.kmh);
  ASSERT_LT(v.get<sl::RigidBody>()->speed() * 3.6f, h.kmh + 0.001f);
  box->get<game::InstantiateObject>()->onTriggerEnter(v);

  EXPECT_EQ(box->activeSelf(), !h.breaks);
  EXPECT_EQ(gm.BoxBrake->isPlaying(), h.breaks);
  const auto roots = debrisRoots();
  ASSERT_EQ(roots.size(), h.breaks ? 1u : 0u);
  if (!h.breaks) return;
  const glm::vec3 nose = v.get<game::CarPhysics>()->TempPosBox->position();
  EXPECT_LT(glm::distance(roots[0]->position(), nose), 1e-3f);
  EXPECT_GT(glm::distance(roots[0]->position(), box->position()), 1.0f) << "not at the obstacle";
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_GT(std::abs(glm::dot(roots[0]->rotation(), box->rotation())), 0.9999f);
}

INSTANTIATE_TEST_SUITE_P(Cases, PropsHit,
                         ::testing::Values(Hit{"Player", 6.9f, false}, Hit{"Player", 7.0f, true},
                                           Hit{"Player", 40.0f, true}, Hit{"Untagged", 40.0f, false}),
                         [](const auto& info) {
                           // Test names may not contain a dot, so the speed is written in tenths:
                           // 6.9 becomes Player69 and 7.0 becomes Player70.
                           return std::string(info.param.tag) + std::to_string(static_cast<int>(info.param.kmh * 10));
                         });

// Mean velocity of the debris pieces along a direction.
float along(sl::Object& debris, const glm::vec3& dir) {
  float sum = 0.0f;
  int n = 0;
  // Children without a rigid body are skipped, and debris with no bodies gives 0 instead of a
  // division by zero.
  for (size_t i = 0; i < debris.childCount(); ++i) {
    if (auto* b = debris.child(i)->get<sl::RigidBody>()) {
      sum += glm::dot(b->velocity(), dir);
      ++n;
    }
  }
  return n ? sum / static_cast<float>(n) : 0.0f;
}

TEST_F(Props, DebrisIsThrownAheadAndClearedAfterFourSecondsEachTimeItIsShown) {
  GameManager& gm = start(3);
  const glm::vec3 ahead = car(gm).forward();
  // High above everything, so nothing but the blast and gravity acts.
  sl::Object* d = engine().spawn(game::kBoxDebrisPrefab, car(gm).position() + glm::vec3(0, 400, 0));
  ASSERT_NE(d, nullptr);
  // The raw pointer dangles once the debris is removed; this reference turns false instead, which
  // is what the last checks read.
  sl::Ref<sl::Object> ref(d);
  frames(1);
  // 700 along the travel direction on a 2 kg piece, for one 1/60 s step.
  const float first = along(*d, ahead);
  // 700 / 2 / 60 is about 5.8 units a second. A push repeated on every step would reach about 350
  // after the following second.
  EXPECT_NEAR(first, 700.0f / 2.0f / 60.0f, 1.0f);
  seconds(1.0);
  EXPECT_NEAR(along(*d, ahead), first, 0.2f) << "pushed once, not every step";

  // Shown again: another blast, and the removal counts from then.
  for (size_t i = 0; i < d->childCount(); ++i) {
    // Stopping the pieces lets the second blast be measured from rest, like the first.
    if (auto* b = d->child(i)->get<sl::RigidBody>()) b->setVelocity(glm::vec3(0.0f));
  }
  d->setActive(false);
  frames(1);
  d->setActive(true);
  frames(1);
  EXPECT_NEAR(along(*d, ahead), first, 1.0f);
  // This is about 3.8 s after the second showing but 4.8 s after the first, so a removal still
  // counting from the spawn would already have happened. The next 0.4 s passes the new four-second
  // mark.
  seconds(3.8);
  EXPECT_TRUE(ref) << "the first removal went with the hiding";
  seconds(0.4);
  EXPECT_FALSE(ref);
}

// The dot product is the cosine of half the angle between the rotations, so this limit allows a
// difference of about half a degree.
bool sameTurn(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 0.99999f; }

TEST(PropSpinners, RotateTurnsAHundredDegreesASecondAboutTheVerticalKeepingItsTilt) {
  sl::Engine e(sl::Engine::Options{.headless = false, .dataDir = {}});  // headless coins stand still
  sl::Object& o = e.create("Coin");
  o.setEuler({20, 30, 0});
  o.add<game::Rotate>();
  // Sixty frames make one second, so the yaw goes from 30 to 130 degrees while the pitch stays at
  // 20.
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  sl::Object& want = e.create("Want");
  want.setEuler({20, 130, 0});
  EXPECT_TRUE(sameTurn(o.rotation(), want.rotation()));
}

TEST(PropSpinners, ObjectRotationTurnsAboutItsOwnAxesXThenYThenZ) {
  sl::Engine e;
  sl::Object& o = e.create("Spinner");
  auto& spin = o.add<game::ObjectRotation>();
  // 90 divided by 1/60 is 5400 degrees a second, so a single frame shows the whole turn.
  spin.speed = static_cast<float>(90.0 / kDt);  // a quarter turn a frame
  spin.x = spin.y = spin.z = true;
  e.frame(kDt);
  const float q = glm::radians(90.0f);
  const glm::quat rx = glm::angleAxis(q, glm::vec3(1, 0, 0)), ry = glm::angleAxis(q, glm::vec3(0, 1, 0)),
                  rz = glm::angleAxis(q, glm::vec3(0, 0, 1));
  // Multiplying on the right turns about the object's already turned axes, so this product reads
  // as X, then Y, then Z.
  EXPECT_TRUE(sameTurn(o.localRotation(), rx * ry * rz));
  EXPECT_FALSE(sameTurn(o.localRotation(), rz * ry * rx)) << "the order must show";
  // One axis alone.
  spin.x = spin.z = false;
  // glm takes w first, so this is the identity and the earlier turns are cleared.
  o.setLocalRotation(glm::quat(1, 0, 0, 0));
  e.frame(kDt);
  EXPECT_TRUE(sameTurn(o.localRotation(), ry));
}

TEST(PropSpinners, MovementFollowsTheInputAxesAlongItsOwnAxes) {
  sl::Engine e;
  sl::Object& o = e.create("Mover");
  // The quarter turn separates the object's axes from the world's, so movement along world axes
  // would fail.
  o.setEuler({0, 90, 0});
  o.add<game::movement>();  // 10 units a second
  e.input().setGamepadAxis("Horizontal", 1.0f);
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  EXPECT_LT(glm::distance(o.position(), o.right() * 10.0f), 1e-3f);
  e.input().setGamepadAxis("Horizontal", 0.0f);
  e.input().setGamepadAxis("Vertical", -0.5f);
  for (int i = 0; i < 60; ++i) e.frame(kDt);
  // The second leg starts where the first ended: half input backwards for one second takes 5 units
  // off along forward, on top of the 10 to the right.
  EXPECT_LT(glm::distance(o.position(), o.right() * 10.0f - o.forward() * 5.0f), 1e-3f);
}

}  // namespace
