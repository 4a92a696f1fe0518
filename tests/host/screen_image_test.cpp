// The decoder against hand-worked cases and a per-pixel computation of the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/screen_image.h"
#include "viewer/viewer_state.h"
#include "tests/support/reference_screen.h"

namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

ScreenImage Decode(const std::vector<uint8_t>& screen) {
  ScreenData data;
  std::memcpy(data.bytes, screen.data(), kScreenBytes);
  ScreenImage image;
  DecodeScreenInto(&data, &image);
  return image;
}

// A screen whose every cell has the given attribute and bitmap byte.
std::vector<uint8_t> Uniform(uint8_t attribute, uint8_t bitmap) {
  std::vector<uint8_t> s(kScreenBytes, bitmap);
  std::memset(s.data() + kBitmapBytes, attribute, kScreenBytes - kBitmapBytes);
  return s;
}

TEST(ScreenImage, HeaderIsA256By192FourBitBmp) {
  ScreenImage image;
  DecodeScreenInto(nullptr, &image);
  const uint8_t* b = image.bytes;
  EXPECT_EQ('B', b[0]);
  EXPECT_EQ('M', b[1]);
  EXPECT_EQ(24694u, Le32(b + 2));
  EXPECT_EQ(0u, Le32(b + 6));
  EXPECT_EQ(118u, Le32(b + 10));
  EXPECT_EQ(40u, Le32(b + 14));
  EXPECT_EQ(256u, Le32(b + 18));
  EXPECT_EQ(192u, Le32(b + 22));
  EXPECT_EQ(1, Le16(b + 26));
  EXPECT_EQ(4, Le16(b + 28));
  EXPECT_EQ(0u, Le32(b + 30));
  EXPECT_EQ(24576u, Le32(b + 34));
  EXPECT_EQ(2834u, Le32(b + 38));
  EXPECT_EQ(2834u, Le32(b + 42));
  EXPECT_EQ(16u, Le32(b + 46));
  EXPECT_EQ(16u, Le32(b + 50));
  // Blank image: zero colour table and pixel area.
  for (uint32_t i = kBmpHeaderBytes; i < kImageBytes; ++i) ASSERT_EQ(0, b[i]) << i;
}

TEST(ScreenImage, AllZeroScreenGivesIndexZeroEverywhere) {
  ScreenImage image = Decode(std::vector<uint8_t>(kScreenBytes, 0));
  for (uint32_t i = kPixelOffset; i < kImageBytes; ++i) ASSERT_EQ(0, image.bytes[i]) << i;
}

TEST(ScreenImage, AttributeGivesInkAndPaperIndices) {
  struct Case {
    uint8_t attribute;
    int ink, paper;
  } cases[] = {
      {0x47, 15, 8},  // bright, paper 0, ink 7
      {0xC7, 15, 8},  // the same with flash, which is ignored
      {0x38, 0, 7},   // paper 7, ink 0
      {0x2A, 2, 5},   // ink 2, paper 5
      {0x7F, 15, 15}, {0x00, 0, 0},
  };
  for (const Case& c : cases) {
    // Ink everywhere, then paper everywhere.
    ScreenImage ink = Decode(Uniform(c.attribute, 0xFF));
    ScreenImage paper = Decode(Uniform(c.attribute, 0x00));
    EXPECT_EQ(c.ink * 0x11, ink.bytes[kPixelOffset + 1000]) << int(c.attribute);
    EXPECT_EQ(c.paper * 0x11, paper.bytes[kImageBytes - 1]) << int(c.attribute);
  }
}

TEST(ScreenImage, LeftmostBitBecomesHighNibbleOfFirstByte) {
  // Bitmap byte 0x80 in a cell with ink 2 and paper 5.
  ScreenImage image = Decode(Uniform(0x2A, 0x80));
  const uint8_t* row = image.bytes + kPixelOffset;
  EXPECT_EQ(0x25, row[0]);
  EXPECT_EQ(0x55, row[1]);
  EXPECT_EQ(0x55, row[2]);
  EXPECT_EQ(0x55, row[3]);
  EXPECT_EQ(0x25, row[4]);
}

TEST(ScreenImage, TopLineIsStoredLastAndBottomLineFirst) {
  struct Case {
    int x, y;
    uint32_t imageByte;
  } cases[] = {
      {0, 0, 118 + 128 * 191},  // top left
      {0, 191, 118},            // bottom left
      {255, 0, 118 + 128 * 191 + 127},
      {8, 63, 118 + 128 * 128 + 4},  // last line of the top third
      {0, 64, 118 + 128 * 127},      // first line of the middle third
      {0, 1, 118 + 128 * 190},       // second pixel line of the first cell
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> s(kScreenBytes, 0);
    std::memset(s.data() + kBitmapBytes, 0x07, 768);  // ink 7 on paper 0
    s[ref::LineStart(c.y) + c.x / 8] = uint8_t(0x80 >> (c.x % 8));
    ScreenImage image = Decode(s);
    const int nibble = c.x % 2 == 0 ? image.bytes[c.imageByte] >> 4 : image.bytes[c.imageByte] & 15;
    EXPECT_EQ(7, nibble) << c.x << "," << c.y;
    int lit = 0;
    for (uint32_t i = kPixelOffset; i < kImageBytes; ++i) lit += image.bytes[i] != 0;
    EXPECT_EQ(1, lit) << c.x << "," << c.y;
  }
}

TEST(ScreenImage, WholeScreenMatchesPerPixelRulesOnTestCardAndRandomScreens) {
  std::vector<std::vector<uint8_t>> screens;
  screens.push_back(ref::ReadWholeFile(MIRN_SOURCE_DIR "/samples/testcard.scr"));
  ASSERT_EQ(size_t(kScreenBytes), screens[0].size());
  for (uint32_t seed = 1; seed <= 50; ++seed) screens.push_back(ref::RandomScreen(seed));
  for (size_t i = 0; i < screens.size(); ++i) {
    ScreenImage image = Decode(screens[i]);
    std::vector<uint8_t> expected(kPixelBytes, 0);
    ref::NaiveDecode(screens[i].data(), expected.data());
    ASSERT_EQ(0, std::memcmp(expected.data(), image.bytes + kPixelOffset, kPixelBytes))
        << "screen " << i;
  }
}

TEST(ScreenImage, SwappedPhaseSwapsInkAndPaperOfFlashingCellsOnly) {
  // Random screens have flash in about half their cells; the test card in its
  // last column only; a screen without flash gives the still picture.
  std::vector<std::vector<uint8_t>> screens;
  screens.push_back(ref::ReadWholeFile(MIRN_SOURCE_DIR "/samples/testcard.scr"));
  for (uint32_t seed = 1; seed <= 20; ++seed) screens.push_back(ref::RandomScreen(seed));
  std::vector<uint8_t> still = ref::RandomScreen(99);
  for (uint32_t i = kBitmapBytes; i < kScreenBytes; ++i) still[i] &= 0x7F;
  screens.push_back(still);
  for (size_t i = 0; i < screens.size(); ++i) {
    ScreenData data;
    std::memcpy(data.bytes, screens[i].data(), kScreenBytes);
    ScreenImage image;
    DecodeScreenInto(&data, &image, FlashPhase::kSwapped);
    std::vector<uint8_t> expected(kPixelBytes, 0);
    ref::NaiveDecode(screens[i].data(), expected.data(), true);
    ASSERT_EQ(0, std::memcmp(expected.data(), image.bytes + kPixelOffset, kPixelBytes))
        << "screen " << i;
    ScreenImage blank;
    DecodeScreenInto(nullptr, &blank);
    ASSERT_EQ(0, std::memcmp(blank.bytes, image.bytes, kBmpHeaderBytes));
  }
  // Bitmap byte 0x80 in a flashing cell of ink 2, paper 5: swapped, 0x52 0x22 0x22 0x22.
  ScreenData data;
  std::memcpy(data.bytes, Uniform(0x80 | 5 << 3 | 2, 0x80).data(), kScreenBytes);
  ScreenImage image;
  DecodeScreenInto(&data, &image, FlashPhase::kSwapped);
  const uint8_t want[4] = {0x52, 0x22, 0x22, 0x22};
  EXPECT_EQ(0, std::memcmp(want, image.bytes + kPixelOffset, 4));
}

TEST(ScreenImage, DecodeScreenMakesTheSwappedPictureOnlyForFlashingScreens) {
  struct Case {
    uint8_t attribute;  // of one cell, the rest 0x38
    bool flashing;
  } cases[] = {{0x38, false}, {0x7F, false}, {0x80, true}, {0xC7, true}};
  for (const Case& c : cases) {
    ResetViewerState();
    std::vector<uint8_t> s = Uniform(0x38, 0xF0);
    s[kScreenBytes - 1] = c.attribute;  // the bottom right cell
    std::memcpy(gViewer.body, s.data(), kScreenBytes);
    gViewer.hasPending = true;
    DecodeScreen();
    EXPECT_EQ(c.flashing, gViewer.hasFlashCells) << int(c.attribute);
    if (!c.flashing) continue;
    std::vector<uint8_t> expected(kPixelBytes, 0);
    ref::NaiveDecode(s.data(), expected.data(), true);
    EXPECT_EQ(0,
              std::memcmp(expected.data(), gViewer.flashImage.bytes + kPixelOffset, kPixelBytes));
  }
  // The next screen without flash clears it; an empty decode too.
  ResetViewerState();
  gViewer.hasFlashCells = true;
  DecodeScreen();
  EXPECT_FALSE(gViewer.hasFlashCells);
}

TEST(ScreenImage, FlashingCellsAreFoundWithTheRectangleAroundThem) {
  struct Case {
    std::vector<int> cells;  // attribute offsets with the flash bit
    bool found;
    PixelBounds bounds;
  } cases[] = {
      {{}, false, {}},
      {{0}, true, {0, 0, 8, 8}},
      {{767}, true, {248, 184, 256, 192}},
      {{31, 736}, true, {0, 0, 256, 192}},
      {{33, 66}, true, {8, 8, 24, 24}},
  };
  for (const Case& c : cases) {
    ScreenData data;
    std::memcpy(data.bytes, Uniform(0x7F, 0x55).data(), kScreenBytes);
    for (int cell : c.cells) data.bytes[kBitmapBytes + cell] |= 0x80;
    PixelBounds b = {-1, -1, -1, -1};
    EXPECT_EQ(c.found, FindFlashCells(data, &b)) << c.cells.size();
    if (!c.found) continue;
    EXPECT_EQ(c.bounds.left, b.left);
    EXPECT_EQ(c.bounds.top, b.top);
    EXPECT_EQ(c.bounds.right, b.right);
    EXPECT_EQ(c.bounds.bottom, b.bottom);
  }
}

TEST(ScreenImage, DecodeScreenConsumesThePendingData) {
  ResetViewerState();
  std::vector<uint8_t> s = ref::RandomScreen(7);
  std::memcpy(gViewer.body, s.data(), kScreenBytes);
  gViewer.hasPending = true;
  DecodeScreen();
  EXPECT_FALSE(gViewer.hasPending);
  EXPECT_EQ(ref::PixelColour(s.data(), 3, 5), ref::ImageColour(gViewer.image.bytes, 3, 5));
  // Nothing pending: blank image.
  DecodeScreen();
  for (uint32_t i = kPixelOffset; i < kImageBytes; ++i) ASSERT_EQ(0, gViewer.image.bytes[i]);
}

}  // namespace
