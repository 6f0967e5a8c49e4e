#include "engine/render/damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sl::DrawnItem;

TEST(DamagedArea, IsTheUnionOfWhatCameWentOrChanged) {
  const DrawnItem panel{1, {0, 0, 100, 50}}, hand{2, {10, 10, 20, 20}}, handMoved{2, {14, 10, 24, 20}};
  const DrawnItem number{3, {200, 5, 230, 25}}, otherNumber{4, {200, 5, 232, 25}};
  struct Case {
    const char* what;
    std::vector<DrawnItem> now, before;
    bool changed;
    glm::vec4 area;
  };
  const Case cases[] = {
      {"the same items in another order", {panel, hand, number}, {number, panel, hand}, false, {}},
      {"one moved", {panel, handMoved}, {panel, hand}, true, {10, 10, 24, 20}},
      {"a text changed", {panel, otherNumber}, {panel, number}, true, {200, 5, 232, 25}},
      {"one gone", {panel}, {panel, hand}, true, {10, 10, 20, 20}},
      {"a second, identical one", {panel, hand, hand}, {panel, hand}, true, {10, 10, 20, 20}},
      {"two apart changed", {panel, handMoved, otherNumber}, {panel, hand, number}, true, {10, 5, 232, 25}},
      {"nothing before", {hand}, {}, true, {10, 10, 20, 20}},
  };
  for (const Case& c : cases) {
    std::vector<DrawnItem> now = c.now, before = c.before;
    glm::vec4 area(-1.0f);
    EXPECT_EQ(sl::damagedArea(now, before, area), c.changed) << c.what;
    if (c.changed) {
      EXPECT_EQ(area, c.area) << c.what;
    }
  }
}

}  // namespace
