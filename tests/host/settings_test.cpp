// Zoom sizes and steps, and the on-top toggle.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "core/settings.h"
#include "viewer/viewer_state.h"

namespace {

TEST(Settings, DefaultsAreTheFirstRunRecordByteForByte) {
  const uint8_t expected[28] = {0xF4, 0x01, 0,    0,    0x64, 0,    0,    0, 0x01, 0,
                                0,    0,    0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0, 0,    0,
                                0x00, 0x01, 0,    0,    0xC0, 0,    0,    0};
  ResetViewerState();
  EXPECT_EQ(0, std::memcmp(expected, &gViewer.settings, sizeof expected));
}

TEST(Settings, ApplyZoomSetsThePictureAreaAndNamesTheMark) {
  struct Case {
    int32_t zoom, width, height, mark;
  } cases[] = {{1, 256, 192, 1}, {2, 512, 384, 2},  {3, 768, 576, 3},       {0, 768, 576, 3},
               {4, 768, 576, 3}, {-1, 768, 576, 3}, {INT_MAX, 768, 576, 3}, {INT_MIN, 768, 576, 3}};
  for (const Case& c : cases) {
    ViewerSettings s = kDefaultSettings;
    s.Zoom = c.zoom;
    s.Width = -5;
    EXPECT_EQ(c.mark, ApplyZoomTo(&s)) << c.zoom;
    EXPECT_EQ(c.width, s.Width) << c.zoom;
    EXPECT_EQ(c.height, s.Height) << c.zoom;
    EXPECT_EQ(c.zoom, s.Zoom) << "the stored zoom is not corrected";
  }
}

TEST(Settings, PlusAndMinusStepTheZoomRound) {
  struct Case {
    int32_t from, up, down;
  } cases[] = {{1, 2, 3},
               {2, 3, 1},
               {3, 1, 2},
               {0, 1, -1},
               {4, 1, 3},
               {7, 1, 6},
               {INT_MAX, 1, INT_MAX - 1},
               {INT_MIN, 1, INT_MAX}};
  for (const Case& c : cases) {
    ViewerSettings s = kDefaultSettings;
    s.Zoom = c.from;
    StepZoomUp(&s);
    EXPECT_EQ(c.up, s.Zoom) << c.from;
    s.Zoom = c.from;
    StepZoomDown(&s);
    EXPECT_EQ(c.down, s.Zoom) << c.from;
  }
  ViewerSettings s = kDefaultSettings;
  for (int i = 0; i < 3; ++i) StepZoomUp(&s);
  EXPECT_EQ(1, s.Zoom);
}

TEST(Settings, OnTopToggleSwapsMinusOneAndMinusTwo) {
  ViewerSettings s = kDefaultSettings;
  ToggleZOrder(&s);
  EXPECT_EQ(kZOrderOnTop, s.ZOrder);
  ToggleZOrder(&s);
  EXPECT_EQ(kZOrderNormal, s.ZOrder);
  for (int32_t stored : {0, 1, 5, -3, 0x10000, INT_MIN, INT_MAX}) {
    s.ZOrder = stored;
    NormalizeZOrder(&s);
    EXPECT_EQ(kZOrderNormal, s.ZOrder) << stored;
  }
  s.ZOrder = kZOrderOnTop;
  NormalizeZOrder(&s);
  EXPECT_EQ(kZOrderOnTop, s.ZOrder);
}

}  // namespace
