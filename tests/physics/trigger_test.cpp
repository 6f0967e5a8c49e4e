#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "physics/physics_fixture.h"

namespace {

using physics_test::Scene;

struct Event {
  uint64_t step;
  std::string text;
};

// Writes every trigger message it gets, with the physics step it came in.
struct TriggerLog : sl::Component {
  TriggerLog(std::vector<Event>& out, sl::PhysicsWorld& w) : out(out), world(w) {}
  std::vector<Event>& out;
  sl::PhysicsWorld& world;
  std::function<void(sl::Object&)> onEnter;
  void note(const char* what, sl::Object& other) {
    out.push_back({world.stepCount(), object().name() + " " + what + " " + other.name()});
  }
  void onTriggerEnter(sl::Object& o) override {
    note("enter", o);
    if (onEnter) onEnter(o);
  }
  void onTriggerStay(sl::Object& o) override { note("stay", o); }
  void onTriggerExit(sl::Object& o) override { note("exit", o); }
};

int count(const std::vector<Event>& ev, const std::string& text) {
  int n = 0;
  for (const Event& e : ev) n += e.text == text;
  return n;
}

// A ball flying through a 2 m trigger cube at 10 m/s, gravity off.
struct PassThrough : Scene {
  std::vector<Event> events;
  sl::Object& volume = box("volume", {0, 0, 0}, {2, 2, 2});
  sl::RigidBody& body = ball("ball", {0, 0, -4});
  TriggerLog& volumeLog = volume.add<TriggerLog>(events, physics);
  TriggerLog& ballLog = body.object().add<TriggerLog>(events, physics);

  PassThrough() {
    volume.get<sl::BoxCollider>()->setTrigger(true);
    body.setUseGravity(false);
    body.setVelocity({0, 0, 10});
  }
};

TEST(PhysicsTriggers, EnterStayExitOncePerStepOnBothSides) {
  PassThrough s;
  std::vector<float> zAtStep(1, -4.0f);
  for (int i = 0; i < 60; ++i) {
    s.frames(1);
    zAtStep.push_back(s.body.object().position().z);
  }
  for (const char* who : {"ball", "volume"}) {
    std::string self = who, other = self == "ball" ? "volume" : "ball";
    std::vector<Event> mine;
    for (const Event& e : s.events) {
      if (e.text.rfind(self + " ", 0) == 0) mine.push_back(e);
    }
    ASSERT_GE(mine.size(), 3u) << who;
    EXPECT_EQ(mine.front().text, self + " enter " + other);
    EXPECT_EQ(mine.back().text, self + " exit " + other);
    EXPECT_EQ(count(mine, self + " enter " + other), 1);
    EXPECT_EQ(count(mine, self + " exit " + other), 1);
    // One stay on every step between enter and exit, none on the enter step.
    for (size_t i = 1; i + 1 < mine.size(); ++i) {
      EXPECT_EQ(mine[i].text, self + " stay " + other);
      EXPECT_EQ(mine[i].step, mine.front().step + i);
    }
    EXPECT_EQ(mine.back().step, mine[mine.size() - 2].step + 1);
    // Overlap is 3 m of travel (ball radius 0.5 + half cube 1, both sides):
    // 18 steps at 1/6 m per step, give or take one at each end.
    int overlapping = static_cast<int>(mine.back().step - mine.front().step);
    EXPECT_NEAR(overlapping, 18, 1) << who;
    // Enter once the ball reaches the cube, exit once it is out; overlaps
    // are found before the step moves the ball, so reports trail by a step.
    const float step = 10.0f / 60.0f;
    EXPECT_GE(zAtStep[mine.front().step], -1.5f);
    EXPECT_LE(zAtStep[mine.front().step], -1.5f + 2 * step + 1e-4f);
    EXPECT_GE(zAtStep[mine.back().step], 1.5f);
    EXPECT_LE(zAtStep[mine.back().step], 1.5f + 2 * step + 1e-4f);
  }
  // The volume hears of each step's overlap before the ball does.
  EXPECT_EQ(s.events[0].text, "volume enter ball");
  EXPECT_EQ(s.events[1].text, "ball enter volume");
}

enum class Leave { HideVolume, DisableVolumeCollider, HideBall, DisableBallCollider, DestroyBall };

TEST(PhysicsTriggers, LeavingTheSimulationWhileInsideSendsExitToWhoIsLeft) {
  struct Case {
    Leave how;
    const char* name;
    bool volumeHearsExit;
    bool ballHearsExit;
  };
  const Case cases[] = {
      {Leave::HideVolume, "hide volume", false, true},
      {Leave::DisableVolumeCollider, "disable volume collider", true, true},
      {Leave::HideBall, "hide ball", true, false},
      {Leave::DisableBallCollider, "disable ball collider", true, true},
      // Nothing left to name as `other`.
      {Leave::DestroyBall, "destroy ball", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PassThrough s;
    s.body.setVelocity({0, 0, 0});
    s.body.object().setPosition({0, 0, 0});
    s.frames(3);
    ASSERT_EQ(count(s.events, "volume enter ball"), 1);
    ASSERT_EQ(count(s.events, "ball stay volume"), 2);
    switch (c.how) {
      case Leave::HideVolume: s.volume.setActive(false); break;
      case Leave::DisableVolumeCollider: s.volume.get<sl::BoxCollider>()->setEnabled(false); break;
      case Leave::HideBall: s.body.object().setActive(false); break;
      case Leave::DisableBallCollider: s.body.object().get<sl::SphereCollider>()->setEnabled(false); break;
      case Leave::DestroyBall: s.engine.destroy(s.body.object()); break;
    }
    s.events.clear();
    s.frames(3);
    EXPECT_EQ(count(s.events, "volume exit ball"), c.volumeHearsExit ? 1 : 0);
    EXPECT_EQ(count(s.events, "ball exit volume"), c.ballHearsExit ? 1 : 0);
    int exits = 0;
    for (const Event& e : s.events) exits += e.text.find(" exit ") != std::string::npos;
    EXPECT_EQ(exits, (c.volumeHearsExit ? 1 : 0) + (c.ballHearsExit ? 1 : 0));
  }
}

TEST(PhysicsTriggers, ShowingAgainWhileOverlappingEntersAgain) {
  PassThrough s;
  s.body.setVelocity({0, 0, 0});
  s.body.object().setPosition({0, 0, 0});
  s.frames(2);
  s.volume.setActive(false);
  s.frames(2);
  s.events.clear();
  s.volume.setActive(true);
  s.frames(2);
  EXPECT_EQ(count(s.events, "volume enter ball"), 1);
  EXPECT_EQ(count(s.events, "ball enter volume"), 1);
  EXPECT_EQ(count(s.events, "ball stay volume"), 1);
}

TEST(PhysicsTriggers, VolumeThatSwitchesItselfOffOnEnterFiresOnce) {
  // A boost pad: its own enter handler disables its collider.
  PassThrough s;
  s.volumeLog.onEnter = [&](sl::Object&) { s.volume.get<sl::BoxCollider>()->setEnabled(false); };
  s.frames(60);
  EXPECT_EQ(count(s.events, "volume enter ball"), 1);
  EXPECT_EQ(count(s.events, "ball enter volume"), 1);
  EXPECT_EQ(count(s.events, "ball stay volume"), 0);
  EXPECT_EQ(count(s.events, "ball exit volume"), 1);
}

TEST(PhysicsTriggers, ReceiverHidingTheVolumeStillGetsItsOwnMessage) {
  // A coin: the ball's handler hides the coin on enter.
  PassThrough s;
  s.ballLog.onEnter = [&](sl::Object& other) { other.setActive(false); };
  s.frames(60);
  EXPECT_EQ(count(s.events, "volume enter ball"), 1);
  EXPECT_EQ(count(s.events, "ball enter volume"), 1);
  EXPECT_EQ(count(s.events, "ball exit volume"), 1);
  EXPECT_EQ(s.events.size(), 3u);
}

TEST(PhysicsTriggers, TriggersAndStaticGeometryDoNotReportAmongThemselves) {
  Scene s;
  std::vector<Event> events;
  sl::Object& a = s.box("a", {0, 0, 0}, {2, 2, 2});
  sl::Object& b = s.box("b", {0.5f, 0, 0}, {2, 2, 2});
  sl::Object& wall = s.box("wall", {0, 0.5f, 0}, {2, 2, 2});
  a.get<sl::BoxCollider>()->setTrigger(true);
  b.get<sl::BoxCollider>()->setTrigger(true);
  // A trigger riding on a body does see static geometry, but not triggers.
  sl::RigidBody& rider = s.ball("rider", {0, 0, 0});
  rider.object().get<sl::SphereCollider>()->setTrigger(true);
  rider.setKinematic(true);
  for (sl::Object* o : {&a, &b, &wall, &rider.object()}) o->add<TriggerLog>(events, s.physics);
  s.frames(3);
  EXPECT_EQ(count(events, "rider enter wall"), 1);
  EXPECT_EQ(count(events, "wall enter rider"), 1);
  EXPECT_EQ(events.size(), 2u + 2u * 2u) << "enter then two stays, each side";
}

// A volume riding on a body (a pickup on a moving platform): the body's own
// object hears of it too, after the volume and before the one that entered.
TEST(PhysicsTriggers, AVolumeOnABodyTellsItsCarrierToo) {
  Scene s;
  std::vector<Event> events;
  sl::Object& platform = s.engine.create("platform");
  platform.setPosition({0, 0, 0});
  sl::RigidBody& carrier = platform.add<sl::RigidBody>();
  carrier.setKinematic(true);
  sl::Object& pad = s.box("pad", {0, 0, 0}, {2, 2, 2});
  pad.setParent(&platform);
  pad.get<sl::BoxCollider>()->setTrigger(true);
  sl::RigidBody& ball = s.ball("ball", {0, 0, 0});
  ball.setUseGravity(false);
  for (sl::Object* o : {&platform, &pad, &ball.object()}) o->add<TriggerLog>(events, s.physics);
  s.frames(1);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].text, "pad enter ball");
  EXPECT_EQ(events[1].text, "platform enter ball");
  EXPECT_EQ(events[2].text, "ball enter pad");
}

// Several pairs in one step come in the order the volumes, then the bodies,
// joined the world, whatever their names, hierarchy or places: a run plays
// the same every time.
TEST(PhysicsTriggers, PairsOfOneStepComeInAStableOrder) {
  Scene s;
  std::vector<Event> events;
  // Joined in this order; the hierarchy and the positions say otherwise.
  const char* volumes[] = {"m", "z", "a"};
  const float xs[] = {3.0f, -3.0f, 0.0f};
  std::vector<sl::Object*> made;
  for (int i = 0; i < 3; ++i) {
    sl::Object& v = s.box(volumes[i], {xs[i], 0, 0}, {12, 2, 2});
    v.get<sl::BoxCollider>()->setTrigger(true);
    v.add<TriggerLog>(events, s.physics);
    made.push_back(&v);
  }
  made[2]->setSiblingIndex(0);
  s.ball("y", {1, 0, 0}).setUseGravity(false);  // joins before x
  s.ball("x", {-1, 0, 0}).setUseGravity(false);
  s.frames(1);
  std::vector<std::string> volumeSide;
  for (const Event& e : events) volumeSide.push_back(e.text);
  const std::vector<std::string> expected = {"m enter y", "m enter x", "z enter y", "z enter x", "a enter y", "a enter x"};
  EXPECT_EQ(volumeSide, expected);
}

TEST(PhysicsTriggers, ManyCollidersOfOneBodyCountOnce) {
  Scene s;
  std::vector<Event> events;
  sl::Object& volume = s.box("volume", {0, 0, 0}, {6, 6, 6});
  volume.get<sl::BoxCollider>()->setTrigger(true);
  volume.add<TriggerLog>(events, s.physics);
  sl::Object& car = s.box("car", {0, 0, 0}, {2, 1, 4});
  s.box("wing", {1.5f, 0, 0}, {1, 0.2f, 1}).setParent(&car);
  s.box("spoiler", {0, 0.8f, -1.5f}, {1, 0.2f, 0.5f}).setParent(&car);
  sl::RigidBody& body = car.add<sl::RigidBody>();
  body.setUseGravity(false);
  car.add<TriggerLog>(events, s.physics);
  s.frames(2);
  EXPECT_EQ(count(events, "volume enter car"), 1);
  EXPECT_EQ(count(events, "car enter volume"), 1);
  EXPECT_EQ(count(events, "car stay volume"), 1);
  EXPECT_EQ(events.size(), 4u);
}

}  // namespace
