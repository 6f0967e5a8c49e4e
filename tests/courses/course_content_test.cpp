#include <gtest/gtest.h>

#include <cstdio>
#include <tuple>

#include "courses/course_driving.h"
#include "engine/core/log.h"
#include "game/prefabs/vehicle_models.h"

namespace {

using coursetest::driveCourse;
using game::CourseCatalogue;

constexpr int kVehicles = 5;

// (vehicle index, course index): one CTest case each, so the 150 runs
// spread over the test jobs.
class CourseContent : public ::testing::TestWithParam<std::tuple<int, int>> {};

// The autopilot in every vehicle finishes each course in time, stays out of
// the fail zones, picks up at least half the coins and stops on the
// run-off.
TEST_P(CourseContent, AutopilotFinishesInTime) {
  const auto [v, i] = GetParam();
  sl::log::setQuiet(true);
  const game::CourseDesc* info = CourseCatalogue::shared().info(i);
  ASSERT_NE(info, nullptr) << CourseCatalogue::shared().error(i);
  ASSERT_LT(static_cast<size_t>(v), game::vehicleModels().size());
  const std::string& name = game::vehicleModels()[static_cast<size_t>(v)].name;
  const coursetest::RunResult r = driveCourse(i, info->LevelTime + 60.0f, name);
  sl::log::setQuiet(false);
  const float left = info->LevelTime - r.elapsed;
  std::printf("[ %-12s course %02d ] %5.1f s of %3.0f, %5.1f s left, coins %d/%d, resets %d, stopped %s %.0f m past the finish\n",
              name.c_str(), i + 1, r.elapsed, info->LevelTime, left, r.coins, info->NoOfCoins, r.resets,
              r.stopped ? "yes" : "no", r.stopDistance);
  RecordProperty("seconds_left", std::to_string(left));
  EXPECT_EQ(r.gameOver, 0) << "entered a fail zone at " << r.progress << " m";
  ASSERT_TRUE(r.finished) << "did not reach the finish";
  EXPECT_LE(r.elapsed, info->LevelTime);
  EXPECT_GE(2 * r.coins, info->NoOfCoins);
  EXPECT_EQ(r.resets, 0) << "had to be put back on the course";
  EXPECT_TRUE(r.stopped) << "did not come to rest after the finish";
}

INSTANTIATE_TEST_SUITE_P(Levels, CourseContent,
                         ::testing::Combine(::testing::Range(0, kVehicles),
                                            ::testing::Range(0, CourseCatalogue::kCourseCount)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& p) {
                           char buf[48];
                           std::snprintf(buf, sizeof buf, "Vehicle%d_Level%02d", std::get<0>(p.param),
                                         std::get<1>(p.param) + 1);
                           return std::string(buf);
                         });

}  // namespace
