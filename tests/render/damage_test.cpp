/*
 * Exercises the comparison of two frames' drawn items that yields the parts of the picture to draw
 * again, first as one joined box, then as several. Both tests run a table of cases, each holding
 * this frame's items, the last frame's and the expected result. The lists are copied before each
 * call, so the calls work on copies and the table stays as written.
 */
#include "engine/render/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using sl::DrawnItem;

TEST(DamagedArea, IsTheUnionOfWhatCameWentOrChanged) {
  // An item is a number and a box given as left, top, right, bottom. The same number with another
  // box stands for a move, and another number in the same place for changed content.
  const DrawnItem panel{1, {0, 0, 100, 50}}, hand{2, {10, 10, 20, 20}}, handMoved{2, {14, 10, 24, 20}};
  const DrawnItem number{3, {200, 5, 230, 25}}, otherNumber{4, {200, 5, 232, 25}};
  struct Case {
    const char* what;
    std::vector<DrawnItem> now, before;
    bool changed;
    glm::vec4 area;
  };
  // Order does not matter but the count does: a second identical hand is damage. In "two apart
  // changed", the hand covers 10,10 to 24,20 and the number 200,5 to 232,25, which join to 10,5 to
  // 232,25.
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

// Changes far apart stay apart (each box drawn again on its own); near
// ones, and any past the most boxes asked for, are joined.
TEST(DamagedAreas, KeepChangesFarApartInBoxesOfTheirOwn) {
  const DrawnItem hand{1, {10, 10, 60, 60}}, handMoved{1, {14, 10, 64, 60}};
  const DrawnItem card{2, {800, 200, 900, 300}}, cardBigger{2, {796, 196, 904, 304}};
  // The dot starts at x = 70, six units right of where the moved hand ends (64), which is near
  // enough to be joined with it.
  const DrawnItem dot{3, {70, 10, 80, 20}}, dotLit{4, {70, 10, 80, 20}};
  struct Case {
    const char* what;
    std::vector<DrawnItem> now, before;
    size_t most;
    std::vector<glm::vec4> areas;
  };
  const Case cases[] = {
      {"two far apart", {handMoved, cardBigger}, {hand, card}, 4, {{10, 10, 64, 60}, {796, 196, 904, 304}}},
      {"two close by", {handMoved, dotLit}, {hand, dot}, 4, {{10, 10, 80, 60}}},
      {"two far apart, one box at most", {handMoved, cardBigger}, {hand, card}, 1, {{10, 10, 904, 304}}},
  };
  for (const Case& c : cases) {
    std::vector<DrawnItem> now = c.now, before = c.before;
    std::vector<glm::vec4> areas;
    EXPECT_TRUE(sl::damagedAreas(now, before, areas, c.most)) << c.what;
    // Sorted by left edge, since the order in which boxes are returned is not part of what is
    // tested.
    std::sort(areas.begin(), areas.end(), [](const glm::vec4& a, const glm::vec4& b) { return a.x < b.x; });
    EXPECT_EQ(areas, c.areas) << c.what;
  }
  std::vector<DrawnItem> same = {hand, card}, again = {card, hand};
  std::vector<glm::vec4> areas;
  EXPECT_FALSE(sl::damagedAreas(same, again, areas));
  EXPECT_TRUE(areas.empty());
}

}  // namespace
