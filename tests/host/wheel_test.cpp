// The wheel's deltas added up into steps, and Ctrl+wheel's zoom.
#include <gtest/gtest.h>

#include <vector>

#include "viewer/wheel.h"

namespace {

TEST(Wheel, DeltasAddUpToOneStepPerNotch) {
  struct Case {
    const char* what;
    std::vector<int> deltas;
    bool zooming;
    std::vector<int> steps;
  } cases[] = {
      {"one notch away", {120}, false, {1}},
      {"one notch towards", {-120}, false, {-1}},
      {"a touchpad's three 40s", {40, 40, 40}, false, {0, 0, 1}},
      {"two notches at once", {240}, false, {2}},
      {"small turns past a notch keep the rest", {100, 100, 40}, false, {0, 1, 1}},
      {"a turn back starts afresh", {100, -40, -80}, false, {0, 0, -1}},
      {"zoom turns count on their own", {80, 80}, true, {0, 1}},
  };
  for (const Case& c : cases) {
    WheelTurns turns{};
    for (size_t i = 0; i < c.deltas.size(); ++i)
      EXPECT_EQ(c.steps[i], AddWheelTurn(&turns, c.deltas[i], c.zooming)) << c.what << " " << i;
  }
  // Turns for paging do not add to turns for zoom.
  WheelTurns turns{};
  EXPECT_EQ(0, AddWheelTurn(&turns, 80, false));
  EXPECT_EQ(0, AddWheelTurn(&turns, 80, true));
}

TEST(Wheel, ZoomStaysBetweenOneAndThree) {
  struct Case {
    int zoom, steps, want;
  } cases[] = {{1, 1, 2}, {2, 1, 3},  {3, 1, 3},  {3, -1, 2}, {1, -1, 1},
               {1, 5, 3}, {3, -5, 1}, {7, -1, 2}, {0, 1, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(c.want, ZoomAfterWheel(c.zoom, c.steps)) << c.zoom << c.steps;
}

}  // namespace
