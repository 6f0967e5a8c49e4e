#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {

// Records every hook it sees into a shared journal.
struct Probe : sl::Component {
  explicit Probe(std::vector<std::string>& j, std::string n = "p") : journal(j), name(std::move(n)) {}
  std::vector<std::string>& journal;
  std::string name;
  void note(const char* what) { journal.push_back(name + ":" + what); }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void start() override { note("start"); }
  void fixedUpdate() override { note("fixed"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

constexpr double kDt = 1.0 / 60.0;

TEST(Lifecycle, OrderWithinFramesAndFirstFrameBeforeUpdates) {
  std::vector<std::string> j;  // outlives the engine, whose teardown writes to it
  sl::Engine e;
  e.create("a").add<Probe>(j);
  EXPECT_EQ(j, (std::vector<std::string>{"p:awake", "p:enable"}));
  j.clear();
  e.frame(kDt);
  EXPECT_EQ(j, (std::vector<std::string>{"p:start", "p:fixed", "p:update", "p:late"}));
}

TEST(Lifecycle, BuildDefersCreationUntilFieldsAreSet) {
  std::vector<std::string> j;  // outlives the engine, whose teardown writes to it
  sl::Engine e;
  e.beginBuild();
  auto& p = e.create("a").add<Probe>(j);
  p.name = "configured";
  EXPECT_TRUE(j.empty());
  e.endBuild();
  EXPECT_EQ(j, (std::vector<std::string>{"configured:awake", "configured:enable"}));
}

TEST(Lifecycle, HiddenObjectIsCreatedWhenFirstShownAndComponentFlagIsItsOwn) {
  std::vector<std::string> j;  // outlives the engine, whose teardown writes to it
  sl::Engine e;
  auto& parent = e.create("parent");
  parent.setActive(false);
  auto& child = e.create("child", &parent);
  auto& p = child.add<Probe>(j);
  EXPECT_TRUE(j.empty());
  parent.setActive(true);
  EXPECT_EQ(j, (std::vector<std::string>{"p:awake", "p:enable"}));
  j.clear();
  p.setEnabled(false);
  e.frame(kDt);  // disabled before its first frame: no start, no updates
  EXPECT_EQ(j, (std::vector<std::string>{"p:disable"}));
  j.clear();
  p.setEnabled(true);
  e.frame(kDt);
  EXPECT_EQ(j, (std::vector<std::string>{"p:enable", "p:start", "p:fixed", "p:update", "p:late"}));
  j.clear();
  parent.setActive(false);
  parent.setActive(true);
  EXPECT_EQ(j, (std::vector<std::string>{"p:disable", "p:enable"}));
}

TEST(Lifecycle, DeferredDestroyAndWeakRefs) {
  std::vector<std::string> j;  // outlives the engine, whose teardown writes to it
  sl::Engine e;
  auto& root = e.create("root");
  auto& child = e.create("child", &root);
  auto& p = child.add<Probe>(j);
  sl::Ref<sl::Object> rootRef(&root), childRef(&child);
  sl::Ref<Probe> probeRef(&p);
  e.frame(kDt);
  j.clear();
  e.destroy(root);
  EXPECT_TRUE(rootRef);  // still there until the end of the frame
  e.frame(kDt);
  EXPECT_EQ(j, (std::vector<std::string>{"p:fixed", "p:update", "p:late", "p:disable", "p:destroy"}));
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(probeRef);
  EXPECT_EQ(e.componentCount(), 0u);
  // A new object may reuse the slot; the old reference must stay empty.
  auto& fresh = e.create("fresh");
  EXPECT_FALSE(childRef);
  EXPECT_EQ(sl::Ref<sl::Object>(&fresh).get(), &fresh);
}

TEST(Lifecycle, FixedStepsPerFrameFollowTimeScale) {
  struct Counter : sl::Component {
    int fixed = 0;
    void fixedUpdate() override { ++fixed; }
  };
  struct Case {
    float scale;
    double frameDt;
    int frames;
    int expected;
  };
  const Case cases[] = {
      {1.0f, kDt, 60, 60},          // one step a frame
      {0.5f, kDt, 60, 30},          // every other frame
      {2.0f, kDt, 60, 120},         // two a frame
      {1.0f, 1.0 / 30.0, 30, 60},   // slow frames catch up
      {1.0f, 1.0, 3, 60},           // real time clamped to 1/3 s
      {0.0001f, kDt, 600, 0},       // paused
      {0.0f, kDt, 10, 0},           // zero breaks nothing
  };
  for (const Case& c : cases) {
    sl::Engine e;
    auto& counter = e.create("c").add<Counter>();
    e.clock().setTimeScale(c.scale);
    for (int i = 0; i < c.frames; ++i) e.frame(c.frameDt);
    EXPECT_EQ(counter.fixed, c.expected) << "scale " << c.scale << " dt " << c.frameDt;
  }
}

TEST(Lifecycle, ClockReadsFixedStepInsideFixedUpdate) {
  struct Reader : sl::Component {
    float inFixed = 0, inUpdate = 0;
    void fixedUpdate() override { inFixed = clock().deltaTime(); }
    void update() override { inUpdate = clock().deltaTime(); }
  };
  sl::Engine e;
  auto& r = e.create("r").add<Reader>();
  e.clock().setTimeScale(2.0f);
  e.frame(kDt);
  EXPECT_FLOAT_EQ(r.inFixed, static_cast<float>(kDt));
  EXPECT_FLOAT_EQ(r.inUpdate, static_cast<float>(2 * kDt));
  EXPECT_FLOAT_EQ(e.clock().unscaledDeltaTime(), static_cast<float>(kDt));
}

TEST(Hierarchy, DetachKeepsWorldPoseAndFindsByPathAndTag) {
  sl::Engine e;
  auto& root = e.create("Root");
  root.setPosition({10, 0, 0});
  root.setEuler({0, 90, 0});
  root.setLocalScale(glm::vec3(2.0f));
  auto& arm = e.create("Arm", &root);
  arm.setLocalPosition({0, 0, 1});
  auto& hand = e.create("Hand", &arm);
  hand.setTag("Grip");
  glm::vec3 before = arm.position();
  EXPECT_NEAR(before.x, 12.0f, 1e-4);  // +Z turned 90 degrees about Y is +X, times 2
  arm.detach();
  EXPECT_EQ(arm.parent(), nullptr);
  EXPECT_NEAR(glm::distance(arm.position(), before), 0.0f, 1e-4);
  EXPECT_NEAR(arm.lossyScale().x, 2.0f, 1e-4);
  EXPECT_EQ(e.findPath("Arm/Hand"), &hand);
  EXPECT_EQ(e.findPath("Root/Arm"), nullptr);
  EXPECT_EQ(e.findWithTag("Grip"), &hand);
  arm.setActive(false);
  EXPECT_EQ(e.findWithTag("Grip"), nullptr);
  EXPECT_EQ(e.findPath("Arm/Hand"), &hand);  // paths see hidden objects
}

// World poses are kept between asks: every kind of move of the object or
// of one above it must show in the next ask below it. worldMatrix() works
// the pose out afresh each time, so it is the reference.
TEST(Hierarchy, KeptWorldPosesFollowEveryMoveAbove) {
  sl::Engine e;
  auto& other = e.create("Other");
  other.setPosition({-5, 2, 0});
  other.setEuler({30, 0, 0});
  auto& root = e.create("Root");
  auto& arm = e.create("Arm", &root);
  arm.setLocalPosition({0, 0, 1});
  auto& hand = e.create("Hand", &arm);
  hand.setLocalPosition({1, 2, 3});
  const std::vector<std::pair<const char*, std::function<void()>>> moves = {
      {"root local position", [&] { root.setLocalPosition({3, 0, 0}); }},
      {"root local rotation", [&] { root.setLocalRotation(glm::quat(glm::radians(glm::vec3(0, 45, 0)))); }},
      {"root local scale", [&] { root.setLocalScale(glm::vec3(2.0f)); }},  // uniform: the matrix agrees
      {"arm local euler", [&] { arm.setLocalEuler({10, 20, 30}); }},
      {"arm world position", [&] { arm.setPosition({7, 7, 7}); }},
      {"arm world rotation", [&] { arm.setRotation(glm::quat(glm::radians(glm::vec3(0, -60, 0)))); }},
      {"arm to another parent", [&] { arm.setParent(&other, false); }},
      {"new parent moves", [&] { other.setLocalPosition({0, 9, 0}); }},
      {"hand itself", [&] { hand.lookAt({0, 0, 0}); }},
  };
  for (const auto& [what, move] : moves) {
    (void)hand.position();  // asked, so kept
    move();
    const glm::mat4 m = hand.worldMatrix();
    EXPECT_NEAR(glm::distance(hand.position(), glm::vec3(m[3])), 0.0f, 1e-4f) << what;
    EXPECT_NEAR(glm::distance(hand.transformPoint({0, 0, 1}), glm::vec3(m * glm::vec4(0, 0, 1, 1))), 0.0f, 1e-4f)
        << what;
  }
}

// Lookups come from an index; they must still answer the first match in
// hierarchy order and follow renames, retags, moves and destroys.
TEST(Hierarchy, NameAndTagLookupsFollowTheHierarchyOrderAndEveryChange) {
  sl::Engine e;
  auto& a = e.create("A");
  auto& b = e.create("B");
  auto& deep = e.create("Item", &a);  // depth-first this comes before b's
  e.create("Item", &b).setTag("T");
  auto& late = e.create("Item", &a);
  late.setTag("T");
  deep.setTag("T");
  EXPECT_EQ(e.findActiveByName("Item"), &deep);
  EXPECT_EQ(e.findWithTag("T"), &deep);
  std::vector<sl::Object*> all = e.findAllWithTag("T");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], &deep);
  EXPECT_EQ(all[1], &late);
  EXPECT_EQ(all[2]->parent(), &b);

  deep.setActive(false);
  EXPECT_EQ(e.findActiveByName("Item"), &late);
  EXPECT_EQ(e.findAnyByName("Item"), &deep);
  deep.setName("Other");
  EXPECT_EQ(e.findAnyByName("Item"), &late);
  EXPECT_EQ(e.findAnyByName("Other"), &deep);
  late.setTag("Untagged");
  EXPECT_EQ(e.findWithTag("T")->parent(), &b);
  late.setSiblingIndex(0);
  deep.setActive(true);
  deep.setName("Item");
  EXPECT_EQ(e.findActiveByName("Item"), &late);
  a.setSiblingIndex(1);  // b's item is first now
  EXPECT_EQ(e.findActiveByName("Item")->parent(), &b);

  e.destroy(b);
  e.frame(1.0 / 60.0);
  EXPECT_EQ(e.findActiveByName("Item"), &late);
  EXPECT_EQ(e.findWithTag("T"), &deep);
  EXPECT_EQ(e.findAnyByName("B"), nullptr);
}

TEST(Prefabs, SpawnRunsBuilderBeforeCreationAndRejectsUnknownNames) {
  std::vector<std::string> j;  // outlives the engine, whose teardown writes to it
  sl::Engine e;
  e.registerPrefab("Coin", [&j, &e](sl::Object& root) {
    auto& p = root.add<Probe>(j);
    p.name = "coin";
    e.create("Mesh", &root);
  });
  sl::Object* coin = e.spawn("Coin", {1, 2, 3});
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(j, (std::vector<std::string>{"coin:awake", "coin:enable"}));
  EXPECT_EQ(coin->position(), glm::vec3(1, 2, 3));
  EXPECT_NE(coin->findChild("Mesh"), nullptr);

  sl::LogCapture logs;
  EXPECT_EQ(e.spawn("Nope"), nullptr);
  EXPECT_TRUE(logs.contains("Prefab \"Nope\" is not registered"));
}

}  // namespace
