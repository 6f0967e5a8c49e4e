/*
 * Plays clips on objects in a bare engine and checks the sampled look, the event times and the
 * log. The fixture owns the engine and a journal; event callbacks append to the journal while the
 * tests step time by hand in fixed frames. Expected values therefore follow from frame counts
 * alone, and no real time passes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/clip.h"
#include "engine/tween/tweens.h"
#include "engine/ui/image.h"

namespace {

// Sixty frames make one second, so 30 frames bring a clip to 0.5 s and 15 frames to 0.25 s.
constexpr double kDt = 1.0 / 60.0;

void frames(sl::Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.frame(kDt);
}

struct ClipTest : ::testing::Test {
  sl::Engine e;
  std::vector<std::string> journal;
  ClipTest() { sl::Tweens::install(e); }
  // Notes an event with the clock's frame count at that moment.
  std::function<void()> note(std::string what) {
    return [this, what] { journal.push_back(what + "@" + std::to_string(e.clock().frameCount())); };
  }
};

TEST_F(ClipTest, PlaysOnShowSamplesTracksAndFiresEventsOnTime) {
  sl::Object& fade = e.create("FadeScreen");
  fade.setActive(false);
  auto& img = fade.add<sl::Image>();
  auto& clip = fade.add<sl::Clip>();
  clip.setPlayOnShow(true);
  clip.add("Opening").alpha("", 1.0f, 0.0f, 0.0f, 1.0f).event(0.5f, note("half")).event(1.0f, note("end"));
  // Differs from the track's start value of 1, so the check right after showing proves that the
  // clip wrote the alpha, not that it was left over.
  img.setAlpha(0.0f);

  frames(e, 3);
  EXPECT_TRUE(journal.empty());
  fade.setActive(true);
  EXPECT_TRUE(clip.playing());
  EXPECT_EQ(img.alpha(), 1.0f);  // sampled at 0 at once, no frame shows the old look
  // The clip started after frame 3, so its 0.5 s event falls on frame 3 + 30 = 33 and its 1 s
  // event on frame 63.
  frames(e, 30);
  EXPECT_NEAR(img.alpha(), 0.5f, 1e-4f);
  EXPECT_EQ(journal, (std::vector<std::string>{"half@33"}));
  frames(e, 30);
  EXPECT_EQ(img.alpha(), 0.0f);
  EXPECT_EQ(journal, (std::vector<std::string>{"half@33", "end@63"}));
  EXPECT_FALSE(clip.playing());
  frames(e, 30);
  EXPECT_EQ(journal.size(), 2u);
}

TEST_F(ClipTest, NoticeThatHidesItselfPlaysAgainWhenShownAgain) {
  sl::Object& notice = e.create("TimeAdded");
  notice.add<sl::Image>();
  auto& clip = notice.add<sl::Clip>();
  clip.add("Show").scale("", glm::vec3(0.0f), glm::vec3(1.0f), 0.0f, 0.25f).event(1.0f, [&] {
    journal.push_back("hide");
    notice.setActive(false);
  });
  clip.setPlayOnShow(true);
  EXPECT_FALSE(clip.playing());  // already shown when the flag was set: waits for the next show
  notice.setActive(false);
  notice.setActive(true);
  // The scale track is done at 0.25 s, but the clip lasts until its event at 1 s, which hides the
  // object from inside the clip's own update.
  frames(e, 60);
  EXPECT_FALSE(notice.activeSelf());
  EXPECT_EQ(notice.localScale(), glm::vec3(1.0f));
  notice.setActive(true);
  EXPECT_EQ(notice.localScale(), glm::vec3(0.0f));
  frames(e, 60);
  EXPECT_EQ(journal, (std::vector<std::string>{"hide", "hide"}));
}

TEST_F(ClipTest, RealTimeClipRunsWhilePausedAndHidingStopsIt) {
  e.clock().setTimeScale(0.0001f);
  sl::Object& menu = e.create("menu");
  auto& clip = menu.add<sl::Clip>();
  clip.add("Real").realTime().event(0.5f, note("real"));
  clip.add("Game").event(0.5f, note("game"));
  ASSERT_TRUE(clip.play("Real"));
  frames(e, 30);
  EXPECT_EQ(journal, (std::vector<std::string>{"real@30"}));

  ASSERT_TRUE(clip.play("Game"));
  // At this time scale 60 frames add about 0.0001 s of game time, far short of the event at 0.5 s.
  frames(e, 60);
  EXPECT_EQ(journal.size(), 1u);

  e.clock().setTimeScale(1.0f);
  ASSERT_TRUE(clip.play("Game"));
  // Ten frames reach about 0.17 s, so hiding comes before the event. Showing again doesn't resume
  // the clip, since play-on-show is not set here.
  frames(e, 10);
  menu.setActive(false);
  EXPECT_FALSE(clip.playing());
  menu.setActive(true);
  frames(e, 60);
  EXPECT_EQ(journal.size(), 1u);

  sl::LogCapture logs;
  EXPECT_FALSE(clip.play("Missing"));
  EXPECT_TRUE(logs.contains("no animation \"Missing\""));
}

TEST_F(ClipTest, StaggeredEntranceHoldsStartValuesAndLatestTrackWins) {
  sl::Object& menu = e.create("menu");
  sl::Object& title = e.create("Title", &menu);
  title.setLocalPosition({0, -40, 0});
  auto& clip = menu.add<sl::Clip>();
  // Two tracks drive the menu's scale, one after the other. The last track gives no start value,
  // so it has to take the title's scale at play time.
  clip.add("Enter")
      .moveLocal("Title", glm::vec3(-500, 0, 0), glm::vec3(0, 0, 0), 0.5f, 0.5f)
      .scale("", glm::vec3(0.0f), glm::vec3(1.2f), 0.0f, 0.5f)
      .scale("", glm::vec3(1.2f), glm::vec3(1.0f), 0.5f, 0.5f)
      .track({"Title", sl::TweenProperty::LocalScale, std::nullopt, glm::vec3(2.0f), 0.0f, 1.0f, sl::Ease::Linear});
  title.setLocalScale(glm::vec3(1.0f));
  ASSERT_TRUE(clip.play());
  EXPECT_EQ(title.localPosition(), glm::vec3(-500, 0, 0));
  frames(e, 15);
  EXPECT_EQ(title.localPosition(), glm::vec3(-500, 0, 0));  // not started: holds its start value
  EXPECT_NEAR(menu.localScale().x, 0.6f, 1e-4f);
  EXPECT_NEAR(title.localScale().x, 1.25f, 1e-4f);  // from the scale it had when played
  // Now at 0.75 s, half way through the later tracks: the scale is between 1.2 and 1.0, and x
  // between -500 and 0. The finished first scale track must not pull the menu back to 1.2.
  frames(e, 30);
  EXPECT_NEAR(menu.localScale().x, 1.1f, 1e-4f);
  EXPECT_NEAR(title.localPosition().x, -250.0f, 0.01f);
  frames(e, 15);
  EXPECT_EQ(menu.localScale(), glm::vec3(1.0f));
  EXPECT_EQ(title.localPosition(), glm::vec3(0.0f));
  EXPECT_EQ(title.localScale(), glm::vec3(2.0f));
}

TEST_F(ClipTest, EventMayRestartOrDestroyItsOwnClip) {
  sl::Object* o = &e.create("o");
  auto& clip = o->add<sl::Clip>();
  int laps = 0;
  // Each lap takes about 6 frames, so three fit in the 30 below. The third destroys the clip whose
  // callback is still running; after that neither o nor clip may be used.
  clip.add("Lap").event(0.1f, [&] {
    if (++laps < 3) {
      clip.play("Lap");
    } else {
      e.clearScene();  // the object and the clip are gone at once
    }
  });
  clip.play();
  frames(e, 30);
  EXPECT_EQ(laps, 3);
  EXPECT_EQ(e.roots().size(), 0u);

  sl::Object& bad = e.create("bad");
  auto& c2 = bad.add<sl::Clip>();
  // One track names a child that doesn't exist and the other needs an image the object lacks. Both
  // are logged, yet play() succeeds and the event still fires.
  c2.add("Broken").alpha("Nope", 1, 0, 0, 1).fill("", 0, 1, 0, 1).event(0.0f, note("still runs"));
  sl::LogCapture logs;
  ASSERT_TRUE(c2.play());
  EXPECT_TRUE(logs.contains("no object \"Nope\""));
  EXPECT_TRUE(logs.contains("it has no image"));
  frames(e, 1);
  EXPECT_EQ(journal.size(), 1u);
}

}  // namespace
