#include <gtest/gtest.h>

#include <cstdio>

#include "courses/course_driving.h"
#include "engine/core/log.h"

namespace {

using coursetest::driveCourse;
using game::CourseCatalogue;

class CourseContent : public ::testing::TestWithParam<int> {};

// The autopilot in the first vehicle finishes each course in time, stays out
// of the fail zones, picks up at least half the coins and stops on the
// run-off.
TEST_P(CourseContent, AutopilotFinishesInTime) {
  const int i = GetParam();
  sl::log::setQuiet(true);
  const game::CourseDesc* info = CourseCatalogue::shared().info(i);
  ASSERT_NE(info, nullptr) << CourseCatalogue::shared().error(i);
  const coursetest::RunResult r = driveCourse(i, info->LevelTime + 60.0f);
  sl::log::setQuiet(false);
  const float left = info->LevelTime - r.elapsed;
  std::printf("[ course %02d ] %5.1f s of %3.0f, %5.1f s left, coins %d/%d, resets %d, stopped %s %.0f m past the finish\n",
              i + 1, r.elapsed, info->LevelTime, left, r.coins, info->NoOfCoins, r.resets, r.stopped ? "yes" : "no",
              r.stopDistance);
  RecordProperty("seconds_left", std::to_string(left));
  EXPECT_EQ(r.gameOver, 0) << "entered a fail zone at " << r.progress << " m";
  ASSERT_TRUE(r.finished) << "did not reach the finish";
  EXPECT_LE(r.elapsed, info->LevelTime);
  EXPECT_GE(2 * r.coins, info->NoOfCoins);
  EXPECT_EQ(r.resets, 0) << "had to be put back on the course";
  EXPECT_TRUE(r.stopped) << "did not come to rest after the finish";
}

INSTANTIATE_TEST_SUITE_P(Levels, CourseContent, ::testing::Range(0, CourseCatalogue::kCourseCount),
                         [](const ::testing::TestParamInfo<int>& p) {
                           char buf[32];
                           std::snprintf(buf, sizeof buf, "Level%02d", p.param + 1);
                           return std::string(buf);
                         });

}  // namespace
