/*
 * Checks how far along the course a moving point has come, and how a stored run turns into arrival
 * times and a time gap at a given distance. The synthetic runs make the expected values plain
 * arithmetic: d metres is reached (d - 8) / 20 seconds in, plus any stop made before it. A pace is
 * built at once by its constructor or piece by piece with start() and repeated advance() calls,
 * and both ways must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/courses/course_catalogue.h"
#include "game/ghost/course_progress.h"
#include "game/ghost/ghost_pace.h"

namespace game {
namespace {

const CoursePath& course() { return *CourseCatalogue::shared().course(0)->path; }

// A car's reference point over the road at `distance`, `side` metres right.
glm::vec3 on(float distance, float side = 0.0f) {
  const CoursePoint p = course().at(distance);
  return p.position + p.right * side + glm::vec3(0, 0.6f, 0);
}

// A run at a steady 20 m/s from 8 m, 60 frames a second, standing still for
// `stopFor` seconds once at `stopAt` metres.
std::vector<GhostShot> steadyRun(float seconds, float stopAt = -1.0f, float stopFor = 0.0f) {
  std::vector<GhostShot> run;
  const float mark0 = 81234.0f;  // time marks start at the clock, not at 0
  float d = 8.0f, stood = 0.0f;
  // The bound is inclusive, so 20 s give 1201 frames and zero seconds still give one.
  for (int f = 0; f <= static_cast<int>(seconds * 60.0f); ++f) {
    run.emplace_back(mark0 + 1000.0f * static_cast<float>(f) / 60.0f, on(d), glm::quat(1, 0, 0, 0));
    if (stopAt >= 0.0f && d >= stopAt && stood < stopFor) {
      stood += 1.0f / 60.0f;
    } else {
      d += 20.0f / 60.0f;
    }
  }
  return run;
}

TEST(CourseProgress, OnlyGrowsAndIgnoresWhatNoDrivingCouldDo) {
  struct Step {
    glm::vec3 at;
    float expected;
    const char* what;
  };
  // The order matters, as one CourseProgress takes all the steps: 60 must outlast five refused
  // positions before 70 is accepted.
  const std::vector<Step> steps = {
      {on(50.0f), 50.0f, "first sight"},
      {on(60.0f, 3.0f), 60.0f, "forward, off the centre line"},
      {on(55.0f), 60.0f, "rolling back"},
      {on(20.0f), 60.0f, "a respawn behind"},
      {on(61.0f) - glm::vec3(0, 40.0f, 0), 60.0f, "fallen far below"},
      {on(62.0f, 80.0f), 60.0f, "far off to the side"},
      {on(200.0f), 60.0f, "a leap no car makes"},
      {on(70.0f), 70.0f, "driving on"},
  };
  CourseProgress p(course());
  for (const Step& s : steps) EXPECT_NEAR(p.advance(s.at), s.expected, 0.3f) << s.what;
}

TEST(CourseProgress, ALeapCountsOnceTheCarDrivesOnFromThere) {
  CourseProgress p(course());
  p.advance(on(50.0f));
  float d = 200.0f;
  // After kSteady small steps in a row the new place is believed; a lone jump to 200 m, as in the
  // test above, is not.
  for (int i = 0; i < CourseProgress::kSteady; ++i, d += 0.3f) p.advance(on(d));
  EXPECT_NEAR(p.advance(on(d)), d, 0.3f);
}

TEST(GhostPace, TimeAtDistanceAndTheGapEitherSide) {
  // 20 m/s, with a 2 s stop at 108 m (at 5 s).
  const std::vector<GhostShot> run = steadyRun(20.0f, 108.0f, 2.0f);
  const GhostPace pace(run, course());
  // Float steps don't stop at exactly 108 m, so the standing distance is read back from frame 330,
  // 5.5 s in and inside the stop from 5 s to 7 s.
  size_t hint = 0;
  float stand = 0.0f;
  ASSERT_TRUE(CourseProgress::along(course(), run[330].posMark(), hint, stand));
  ASSERT_FALSE(pace.empty());
  EXPECT_NEAR(pace.duration(), 20.0f, 1e-3f);
  EXPECT_NEAR(*pace.arrival(58.0f), 2.5f, 0.02f);
  EXPECT_NEAR(*pace.arrival(208.0f), 12.0f, 0.02f);  // 10 s of driving plus the stop
  struct Case {
    float now, distance, gap;
    const char* what;
  };
  // The gap is the player's time minus the ghost's: 3.7 - 2.5 = 1.2 at 58 m. Where the ghost
  // stood, the whole stop counts as level, so 7.5 s is measured from its departure at 7 s.
  const std::vector<Case> cases = {
      {2.5f, 58.0f, 0.0f, "beside the ghost"},
      {3.7f, 58.0f, 1.2f, "behind"},
      {1.7f, 58.0f, -0.8f, "ahead"},
      {6.0f, stand, 0.0f, "where the ghost stood, while it stood"},
      {7.5f, stand, 0.5f, "there after it moved on"},
      {0.3f, 3.0f, 0.3f, "behind where the ghost started"},
  };
  for (const Case& c : cases) EXPECT_NEAR(*pace.gap(c.now, c.distance), c.gap, 0.03f) << c.what;
  EXPECT_FALSE(pace.gap(30.0f, pace.reach() + 1.0f)) << "past where the ghost got";
}

TEST(GhostPace, RunsThatGiveNoPaceAndMarksThatStepBack) {
  EXPECT_TRUE(GhostPace(std::vector<GhostShot>{}, course()).empty());
  EXPECT_TRUE(GhostPace(steadyRun(0.0f), course()).empty()) << "one frame";
  std::vector<GhostShot> parked(30, GhostShot(0.0f, on(8.0f), glm::quat(1, 0, 0, 0)));
  EXPECT_TRUE(GhostPace(parked, course()).empty()) << "never moves";
  std::vector<GhostShot> offCourse = steadyRun(2.0f);
  for (GhostShot& s : offCourse) s.posMark(s.posMark() + glm::vec3(500, 0, 0));
  EXPECT_TRUE(GhostPace(offCourse, course()).empty()) << "nowhere near the road";

  std::vector<GhostShot> run = steadyRun(4.0f);
  // One wild mark, 1 s in, must neither make arrival times fall nor shift later ones: 78 m is
  // still (78 - 8) / 20 = 3.5 s.
  run[60].timeMark = -1e9f;  // a file from elsewhere
  const GhostPace pace(run, course());
  ASSERT_FALSE(pace.empty());
  for (float d = 10.0f; d < pace.reach(); d += 5.0f) {
    EXPECT_LE(*pace.arrival(d - 5.0f), *pace.arrival(d)) << d;
  }
  EXPECT_NEAR(*pace.arrival(78.0f), 3.5f, 0.02f);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(GhostPace, ReadInSlicesItIsTheSamePace) {
  const std::vector<GhostShot> run = steadyRun(12.0f, 108.0f, 1.0f);
  const GhostPace whole(run, course());
  GhostPace sliced;
  sliced.start(run, course());
  // Starts at 1 because the call that ends the loop isn't counted inside it. The 721 frames take
  // 103 slices of 7.
  int calls = 1;
  while (!sliced.advance(7)) {
    EXPECT_TRUE(sliced.empty()) << "usable before it was read whole";
    ++calls;
  }
  EXPECT_EQ(calls, static_cast<int>((run.size() + 6) / 7));
  ASSERT_FALSE(sliced.empty());
  EXPECT_EQ(sliced.reach(), whole.reach());
  for (float d = 8.0f; d < whole.reach(); d += 3.7f) EXPECT_EQ(sliced.arrival(d), whole.arrival(d)) << d;
}

}  // namespace
}  // namespace game
