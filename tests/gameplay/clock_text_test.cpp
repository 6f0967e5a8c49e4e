/*
 * Pins how seconds become the clock's label, how milliseconds become a time span text, and how
 * seconds round to milliseconds.
 */
#include <gtest/gtest.h>

#include "game/gameplay/clock_text.h"

namespace {

TEST(ClockLabel, Table) {
  struct Case {
    float seconds;
    const char* label;  // nullptr: the label keeps its last text
  };
  // Exactly 60 s still takes the seconds form and shows 00, while 60.5 s is 1:00. 3723 s is 62 min
  // 3 s, shown as 2:03.
  const Case cases[] = {
      {83.0f, " 1:23"},       {754.0f, " 2:34"},  // 12 min 34 s: only the last minute digit
      {60.0f, " 00 Sec"},     {60.5f, " 1:00"},   {45.2f, " 45 Sec"},
      {7.9f, " 07 Sec"},      {0.4f, " 00 Sec"},  {0.0f, nullptr},
      {-3.0f, nullptr},       {3723.0f, " 2:03"},
  };
  for (const Case& c : cases) {
    auto got = game::clockLabel(c.seconds);
    if (c.label) {
      ASSERT_TRUE(got) << c.seconds;
      EXPECT_EQ(*got, c.label) << c.seconds;
    } else {
      EXPECT_FALSE(got) << c.seconds;
    }
  }
}

TEST(ClockLabel, TimeSpanText) {
  EXPECT_EQ(game::timeSpanText(83'000), "00:01:23");
  EXPECT_EQ(game::timeSpanText(7'900), "00:00:07.9000000");
  EXPECT_EQ(game::timeSpanText(-1'500), "-00:00:01.5000000");
  EXPECT_EQ(game::timeSpanText(90'061'001), "1.01:01:01.0010000");
  // 1000.5 ms rounds away from zero, on both sides of it.
  EXPECT_EQ(game::toMilliseconds(1.0005), 1001);
  EXPECT_EQ(game::toMilliseconds(-1.0005), -1001);
}

}  // namespace
