// Where the window is shown inside its monitor's work area.
#include <gtest/gtest.h>

#include <climits>

#include "viewer/placement.h"

namespace {

TEST(Placement, TheWindowLiesWhollyInsideTheWorkAreaMovedNoMoreThanNeeded) {
  const ScreenRect wide = {0, 0, 1600, 1200}, small = {0, 0, 1280, 1024};
  const ScreenRect taskbar = {0, 0, 1280, 984}, right = {1280, 40, 2560, 1064};
  struct Case {
    const char* what;
    int32_t x, y, width, height;
    ScreenRect area;
    int32_t shownX, shownY;
  } cases[] = {
      {"inside: stays", 500, 100, 262, 198, small, 500, 100},
      {"touching every edge: stays", 0, 0, 1280, 1024, small, 0, 0},
      {"3x screen near the corner", 1450, 1100, 774, 582, wide, 826, 618},
      {"3x .bsc grown at 600,200", 600, 200, 1158, 918, small, 122, 106},
      {"past the right edge only", 1200, 300, 262, 198, small, 1018, 300},
      {"past the bottom edge only", 300, 900, 262, 198, small, 300, 826},
      {"past the left edge", -40, 300, 262, 198, small, 0, 300},
      {"past the top edge", 300, -5, 262, 198, small, 300, 0},
      {"one pixel past the right", 1019, 0, 262, 198, small, 1018, 0},
      {"above a bottom taskbar", 100, 900, 262, 198, taskbar, 100, 786},
      {"a monitor right of the primary", 2400, 0, 518, 390, right, 2042, 40},
      {"a monitor right of the primary, its left edge", 1200, 500, 518, 390, right, 1280, 500},
      {"wider than the area: its left edge", 300, 100, 1300, 198, small, 0, 100},
      {"taller than the area: its top edge", 300, 100, 262, 1100, small, 300, 0},
      {"larger both ways: the top left corner", 700, 600, 2046, 2046, right, 1280, 40},
      {"exactly the area's size: its corner", 10, 10, 1280, 1024, small, 0, 0},
      {"far off in the int32 range", INT32_MAX, INT32_MIN, 262, 198, small, 1018, 0},
  };
  for (const Case& c : cases) {
    const ShownPosition p = PlaceInsideArea(c.x, c.y, c.width, c.height, c.area);
    EXPECT_EQ(c.shownX, p.x) << c.what;
    EXPECT_EQ(c.shownY, p.y) << c.what;
  }
}

// The start-up rescue of a place stored on a monitor since unplugged asks the
// same rule of the primary work area, and stores what it answers.
TEST(Placement, AWindowOffEveryMonitorComesWhollyOntoThePrimaryWorkArea) {
  const ScreenRect area{0, 0, 1280, 984};
  struct Case {
    int32_t x, y, w, h, wantX, wantY;
  } cases[] = {
      {5000, 100, 262, 198, 1280 - 262, 100},
      {-3000, -3000, 262, 198, 0, 0},
      {INT_MAX, INT_MIN, 774, 582, 1280 - 774, 0},
      {100, 5000, 262, 198, 100, 984 - 198},
      {0, 0, 2000, 2000, 0, 0},  // larger than the area: the top-left corner shows
  };
  for (const Case& c : cases) {
    const ShownPosition p = PlaceInsideArea(c.x, c.y, c.w, c.h, area);
    EXPECT_EQ(c.wantX, p.x) << c.x << "," << c.y;
    EXPECT_EQ(c.wantY, p.y) << c.x << "," << c.y;
  }
}

}  // namespace
