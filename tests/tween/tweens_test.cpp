/*
 * Runs tweens on objects in a hand-stepped engine and checks where they land, when they finish and
 * what their callbacks do. A tween is started through the engine's one tween system, tuned through
 * the returned handle and advanced by engine frames; its completion callback may start or cancel
 * others. Further tests cover destroyed targets, bad input and engine teardown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"

namespace {

// At 60 frames a second a 0.5 s tween takes 30 frames; the frame counts below are derived from
// this.
constexpr double kDt = 1.0 / 60.0;

void frames(sl::Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.frame(kDt);
}

TEST(Tween, EveryPropertyLandsExactlyOnItsEndValue) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  // The parent's offset and scale make local and world coordinates differ, so a tween that mixed
  // them up would land elsewhere.
  sl::Object& parent = e.create("parent");
  parent.setLocalPosition({100, 50, 0});
  parent.setLocalScale({2, 2, 2});
  sl::Object& o = e.create("o", &parent);
  auto& img = o.add<sl::Image>();
  auto& label = o.add<sl::Label>("x");
  img.setFillAmount(0.2f);

  // Odd durations and an overshooting curve: the last frame must still land
  // on the exact end value, not near it.
  tw.fill(o, 0.7f, 0.37f).ease(sl::Ease::Spring);
  tw.moveLocal(o, {3.3f, -1.1f, 7.0f}, 0.29f).ease(sl::Ease::SineInOut);
  tw.scale(o, {0.3f, 1.7f, 1.0f}, 0.41f).ease(sl::Ease::Spring);
  tw.alpha(o, 0.35f, 0.23f).ease(sl::Ease::QuadInOut);
  // The longest tween, 0.41 s, needs 25 frames. None of the durations is a whole number of frames,
  // so the last step overshoots and has to be clamped.
  frames(e, 30);
  EXPECT_FALSE(tw.isTweening(o));
  EXPECT_EQ(img.fillAmount(), 0.7f);
  EXPECT_EQ(o.localPosition(), glm::vec3(3.3f, -1.1f, 7.0f));
  EXPECT_EQ(o.localScale(), glm::vec3(0.3f, 1.7f, 1.0f));
  EXPECT_EQ(img.alpha(), 0.35f);
  EXPECT_EQ(label.alpha(), 0.35f);  // alpha reaches every graphic on the object

  sl::Object& w = e.create("w", &parent);
  // The target is in world space: under this parent, (10, 20, 30) means a local position of (-45,
  // -15, 15). That conversion is why the checks below allow a small error.
  tw.move(w, {10, 20, 30}, 0.31f);
  frames(e, 20);
  const glm::vec3 world = w.position();
  EXPECT_NEAR(world.x, 10.0f, 1e-4f);
  EXPECT_NEAR(world.y, 20.0f, 1e-4f);
  EXPECT_NEAR(world.z, 30.0f, 1e-4f);
}

TEST(Tween, TakesItsDurationAndEasesOnTheWay) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object& o = e.create("o");
  const sl::TweenId id = tw.moveLocal(o, {100, 0, 0}, 0.5f).ease(sl::Ease::SineInOut);
  frames(e, 15);
  EXPECT_NEAR(o.localPosition().x, 50.0f, 0.01f);  // sine in-out is half way at half time
  // This is frame 29 of 30, where the curve gives about 99.7: close to the end but still running.
  frames(e, 14);
  EXPECT_TRUE(tw.isRunning(id));
  EXPECT_LT(o.localPosition().x, 100.0f);
  frames(e, 1);
  EXPECT_FALSE(tw.isRunning(id));
  EXPECT_EQ(o.localPosition().x, 100.0f);
}

TEST(Tween, RealTimeRunsWhilePausedAndGameTimeDoesNot) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  e.clock().setTimeScale(0.0001f);
  sl::Object& real = e.create("real");
  sl::Object& game = e.create("game");
  tw.moveLocal(real, {1, 0, 0}, 1.0f).ease(sl::Ease::Spring).realTime();
  tw.moveLocal(game, {1, 0, 0}, 1.0f);
  // The real-time tween gets its full second, while the other one advances by about 0.0001 s.
  frames(e, 60);
  EXPECT_EQ(real.localPosition().x, 1.0f);
  EXPECT_FALSE(tw.isTweening(real));
  EXPECT_LT(game.localPosition().x, 0.001f);
  EXPECT_TRUE(tw.isTweening(game));
}

TEST(Tween, DelayedTweenReadsItsStartWhenItBegins) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object& o = e.create("o");
  tw.moveLocal(o, {10, 0, 0}, 0.5f).delay(0.5f);
  frames(e, 15);
  o.setLocalPosition({-10, 0, 0});  // moved during the delay: the tween starts from here
  // The delay ends at frame 30 and frame 45 is half way from -10 to 10, which is 0. A start value
  // read at creation would have been 0 and given a different position here.
  frames(e, 15 + 15);
  EXPECT_NEAR(o.localPosition().x, 0.0f, 0.01f);
  frames(e, 15);
  EXPECT_EQ(o.localPosition().x, 10.0f);
  EXPECT_FALSE(tw.isTweening(o));
}

TEST(Tween, TweensStartedTogetherOnOnePropertyRunInTurn) {
  // Jump to 2.5 at once, then shrink back: the second tween starts from
  // where the first one left the scale.
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object& pop = e.create("pop");
  // Shorter than one frame, so it ends in the first one, and the second tween must begin in that
  // same frame. Had the second read its start at creation, it would have run from 1 to 1 and shown
  // no pop.
  tw.scale(pop, glm::vec3(2.5f), 0.0001f);
  tw.scale(pop, glm::vec3(1.0f), 0.35f);
  frames(e, 1);
  EXPECT_GT(pop.localScale().x, 2.3f);
  // 0.35 s is 21 frames, so 22 in total cover both tweens.
  frames(e, 21);
  EXPECT_EQ(pop.localScale(), glm::vec3(1.0f));
}

TEST(Tween, PunchScaleSwingsAroundTheStartAndReturnsToIt) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object& dialog = e.create("dialog");
  dialog.setLocalScale({0.8f, 0.8f, 1.0f});
  // The amount is multiplied by the punch curve and added to the starting scale. With a curve peak
  // of 1, x tops out at 0.8 + 1.5 = 2.3, and a z amount of 0 leaves z untouched.
  tw.punchScale(dialog, {1.5f, 1.5f, 0.0f}, 1.0f);
  float top = 0.0f, bottom = 10.0f;
  for (int i = 0; i < 60; ++i) {
    e.frame(kDt);
    top = std::max(top, dialog.localScale().x);
    bottom = std::min(bottom, dialog.localScale().x);
    EXPECT_EQ(dialog.localScale().z, 1.0f);
  }
  EXPECT_NEAR(top, 0.8f + 1.5f, 0.05f);
  EXPECT_LT(bottom, 0.8f);
  EXPECT_EQ(dialog.localScale(), glm::vec3(0.8f, 0.8f, 1.0f));
  EXPECT_FALSE(tw.isTweening(dialog));
}

TEST(Tween, ChainsThroughOnCompleteAndCancels) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object& a = e.create("a");
  sl::Object& b = e.create("b");
  std::vector<std::string> journal;

  // A pulse like the menus' own: out, then back from where it got to, forever.
  std::function<void()> grow, shrink;
  grow = [&] { tw.scale(a, a.localScale() * 0.9f, 0.1f).onComplete([&] { journal.push_back("in"); shrink(); }); };
  shrink = [&] { tw.scale(a, a.localScale() / 0.9f, 0.1f).onComplete([&] { journal.push_back("out"); grow(); }); };
  grow();

  // A callback that cancels another running tween and starts one on it.
  const sl::TweenId doomed = tw.moveLocal(b, {100, 0, 0}, 1.0f).onComplete([&] { journal.push_back("doomed"); });
  // Finishes after about 3 frames, long before the one-second tween it cancels. Its callback
  // changes the set of tweens while the system is still updating them.
  tw.value(b, 0, 1, 0.05f, [](float) {}).onComplete([&] {
    tw.cancel(doomed);
    tw.moveLocal(b, {-5, 0, 0}, 0.05f).onComplete([&] { journal.push_back("replacement"); });
  });

  // A pulse step takes 6 frames, so "in" comes at frame 6 and "out" at frame 12. By then the scale
  // has gone from 1 to 0.9 and back, and the next step has not moved it yet.
  frames(e, 12);
  EXPECT_EQ(journal, (std::vector<std::string>{"in", "replacement", "out"}));
  EXPECT_FALSE(tw.isRunning(doomed));
  EXPECT_EQ(b.localPosition().x, -5.0f);
  EXPECT_NEAR(a.localScale().x, 1.0f, 1e-5f);

  tw.cancelAll(a);
  EXPECT_FALSE(tw.isTweening(a));
  const glm::vec3 frozen = a.localScale();
  frames(e, 30);
  EXPECT_EQ(a.localScale(), frozen);
  EXPECT_EQ(journal.size(), 3u);  // no callback on cancel
}

TEST(Tween, DestroyedTargetEndsItsTweensWithoutCallback) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object* o = &e.create("o");
  o->add<sl::Image>();
  bool called = false;
  tw.fill(*o, 0.0f, 0.5f).onComplete([&] { called = true; });
  // Still in its delay when the object is destroyed after 3 frames, so this covers a waiting tween
  // beside the running fill.
  tw.alpha(*o, 0.0f, 0.5f).delay(0.2f).onComplete([&] { called = true; });
  frames(e, 3);
  // The system must let go of both tweens on its own; the zero count below shows that none stays
  // behind for a dead object.
  e.destroy(*o);
  frames(e, 60);
  EXPECT_FALSE(called);
  EXPECT_EQ(tw.count(), 0u);
}

TEST(Tween, MissingWidgetOrBadTimeIsLoggedAndRecovered) {
  sl::Engine e;
  sl::Tweens& tw = sl::Tweens::install(e);
  sl::Object& bare = e.create("bare");
  sl::LogCapture logs;
  // The refused tween still returns a handle, and setting its ease must do no harm, so callers can
  // chain without checking first.
  const sl::TweenHandle fill = tw.fill(bare, 1.0f, 1.0f).ease(sl::Ease::Spring);
  EXPECT_FALSE(fill.valid());
  EXPECT_TRUE(logs.contains("Fill tween on \"bare\": it has no image"));
  EXPECT_FALSE(tw.alpha(bare, 1.0f, 1.0f).valid());

  // The negative duration is logged and the bad delay doesn't hold the tween back: it reaches its
  // target within one frame.
  tw.moveLocal(bare, {1, 2, 3}, -4.0f).delay(std::nanf(""));
  EXPECT_TRUE(logs.contains("Tween on \"bare\" duration is not a time"));
  frames(e, 1);
  EXPECT_EQ(bare.localPosition(), glm::vec3(1, 2, 3));
}

// Cancels its object's tweens when hidden, as the pulsing effects do; also
// at engine teardown.
struct CancelsOnDisable : sl::Component {
  bool reached = false;
  void onDisable() override {
    // Uses find, which gives null when the engine has no tween system, so the flag is set only if
    // the system could still be reached.
    if (sl::Tweens* tw = sl::Tweens::find(engine())) {
      tw->cancelAll(object());
      reached = true;
    }
  }
};

TEST(Tween, SystemServesTeardownHooksAndGoesWithItsEngine) {
  bool reachedAtTeardown = false;
  {
    sl::Engine e;
    sl::Tweens::install(e);
    EXPECT_EQ(&sl::Tweens::install(e), &sl::Tweens::of(e));  // one per engine
    sl::Object& o = e.create("o");
    auto& c = o.add<CancelsOnDisable>();
    sl::Tweens::of(e).scale(o, glm::vec3(2.0f), 1.0f);
    e.frame(kDt);
    // The flag lives in a component that dies with the engine, so the probe copies it during
    // onDestroy to a variable outside the block. This relies on onDisable having run first and on
    // the other component still being alive.
    struct Probe : sl::Component {
      bool* out;
      CancelsOnDisable* c;
      Probe(bool* o, CancelsOnDisable* cc) : out(o), c(cc) {}
      void onDestroy() override { *out = c->reached; }
    };
    o.add<Probe>(&reachedAtTeardown, &c);
  }
  EXPECT_TRUE(reachedAtTeardown);
  sl::Engine next;
  // A new engine has no tween system until install is called on it, even right after another
  // engine had one.
  EXPECT_EQ(sl::Tweens::find(next), nullptr);
}

}  // namespace
