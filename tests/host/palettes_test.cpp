// The colour tables, and that choosing one rewrites only the colour table.
#include <gtest/gtest.h>

#include <cstring>

#include "core/palettes.h"
#include "viewer/viewer_state.h"
#include "tests/support/reference_screen.h"

namespace {

TEST(Palettes, TablesHoldTheListedLevelsAsBlueGreenRedZero) {
  // (red, green, blue) of index 1 (blue), 6 (yellow), 7 (white), 9, 11, 12, 14, 15.
  struct Case {
    int palette, index;
    ref::Rgb rgb;
  } cases[] = {
      {1, 1, {0, 0, 216}},    {1, 6, {216, 216, 0}},  {1, 7, {216, 216, 216}},
      {1, 9, {0, 0, 255}},    {2, 2, {191, 0, 0}},    {2, 7, {191, 191, 191}},
      {2, 13, {0, 255, 255}}, {3, 3, {153, 0, 153}},  {3, 9, {0, 0, 170}},
      {3, 10, {187, 0, 0}},   {3, 11, {204, 0, 204}}, {3, 12, {0, 204, 0}},
      {3, 13, {0, 221, 221}}, {3, 14, {238, 238, 0}}, {3, 15, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    const uint8_t* q = kPaletteTables[c.palette - 1] + 4 * c.index;
    EXPECT_EQ(c.rgb, (ref::Rgb{q[2], q[1], q[0]})) << c.palette << "/" << c.index;
    EXPECT_EQ(0, q[3]);
  }
  // Every entry of every table against the per-colour rule.
  for (int p = 1; p <= 3; ++p) {
    for (int i = 0; i < 16; ++i) {
      const uint8_t* q = kPaletteTables[p - 1] + 4 * i;
      EXPECT_EQ(ref::PaletteColour(p, i), (ref::Rgb{q[2], q[1], q[0]})) << p << "/" << i;
    }
    // Indices 0 and 8 are black.
    for (int i : {0, 8})
      for (int k = 0; k < 4; ++k) EXPECT_EQ(0, kPaletteTables[p - 1][4 * i + k]);
  }
}

TEST(Palettes, SelectionOutsideOneAndTwoShowsPaletteThree) {
  struct Case {
    int selection, table, shown;
  } cases[] = {{1, 0, 1}, {2, 1, 2},  {3, 2, 3},         {0, 2, 3},
               {4, 2, 3}, {-1, 2, 3}, {INT32_MIN, 2, 3}, {INT32_MAX, 2, 3}};
  for (const Case& c : cases) {
    ResetViewerState();
    gViewer.settings.Palette = c.selection;
    EXPECT_EQ(c.shown, ApplyPalette(c.selection)) << c.selection;
    EXPECT_EQ(0, std::memcmp(gViewer.image.bytes + 54, kPaletteTables[c.table], 64)) << c.selection;
    EXPECT_EQ(c.selection, gViewer.settings.Palette) << "the stored value is not corrected";
  }
}

TEST(Palettes, SwitchingLeavesHeaderAndPixelsAlone) {
  std::vector<uint8_t> s = ref::RandomScreen(3);
  ScreenData data;
  std::memcpy(data.bytes, s.data(), kScreenBytes);
  ScreenImage image;
  DecodeScreenInto(&data, &image);
  ApplyPaletteTo(&image, 2);
  ScreenImage saved = image;
  ApplyPaletteTo(&image, 1);
  ApplyPaletteTo(&image, 3);
  EXPECT_EQ(0, std::memcmp(saved.bytes, image.bytes, 54));
  EXPECT_EQ(0, std::memcmp(saved.bytes + 118, image.bytes + 118, kPixelBytes));
  EXPECT_EQ(0, std::memcmp(image.bytes + 54, kPaletteTables[2], 64));
  // The earlier copy keeps the palette it had.
  EXPECT_EQ(0, std::memcmp(saved.bytes + 54, kPaletteTables[1], 64));
}

TEST(Palettes, ApplyPaletteRecoloursTheSwappedPictureOfAFlashingScreen) {
  ResetViewerState();
  std::vector<uint8_t> s = ref::RandomScreen(5);
  std::memcpy(gViewer.body, s.data(), kScreenBytes);
  gViewer.hasPending = true;
  DecodeScreen();
  ASSERT_TRUE(gViewer.hasFlashCells);
  for (int p : {2, 3, 1}) {
    ApplyPalette(p);
    EXPECT_EQ(0, std::memcmp(gViewer.image.bytes + 54, kPaletteTables[p - 1], 64)) << p;
    EXPECT_EQ(0, std::memcmp(gViewer.flashImage.bytes + 54, kPaletteTables[p - 1], 64)) << p;
  }
}

}  // namespace
