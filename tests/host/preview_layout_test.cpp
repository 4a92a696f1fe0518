// The preview pane's layout: the largest whole zoom that fits, with no upper
// limit; below zoom 1 the largest size of the picture's shape that fits; and
// the picture centred with the odd pixel to the right and below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "thumbs/preview_layout.h"

namespace {

struct Case {
  const char* what;
  int pictureWidth, pictureHeight, paneWidth, paneHeight;
  PreviewLayout want;
};

void ExpectLayout(const PreviewLayout& want, const PreviewLayout& got, const char* what) {
  EXPECT_EQ(want.zoom, got.zoom) << what;
  EXPECT_EQ(want.left, got.left) << what;
  EXPECT_EQ(want.top, got.top) << what;
  EXPECT_EQ(want.width, got.width) << what;
  EXPECT_EQ(want.height, got.height) << what;
  EXPECT_EQ(want.source.width, got.source.width) << what;
  EXPECT_EQ(want.source.height, got.source.height) << what;
}

TEST(PreviewLayout, WholeZoomCentredWithTheRemainderRoundedDown) {
  const Case cases[] = {
      {"exactly the pane", 256, 192, 256, 192, {0, 0, 256, 192, 1, {256, 192}}},
      {"twice, with room", 256, 192, 600, 450, {44, 33, 512, 384, 2, {256, 192}}},
      {"one pixel over twice", 256, 192, 513, 385, {0, 0, 512, 384, 2, {256, 192}}},
      {"odd remainders", 256, 192, 259, 195, {1, 1, 256, 192, 1, {256, 192}}},
      {"a wide pane: the height decides", 256, 192, 5000, 200, {2372, 4, 256, 192, 1, {256, 192}}},
      {"a tall pane: the width decides", 256, 192, 300, 4000, {22, 1904, 256, 192, 1, {256, 192}}},
      {"no upper limit", 256, 192, 2600, 1930, {20, 5, 2560, 1920, 10, {256, 192}}},
      {"hi-res, its lines doubled", 512, 384, 1100, 800, {38, 16, 1024, 768, 2, {512, 384}}},
      {"a tiny picture", 1, 1, 7, 5, {1, 0, 5, 5, 5, {1, 1}}},
  };
  for (const Case& c : cases)
    ExpectLayout(c.want, LayOutPreview(c.pictureWidth, c.pictureHeight, c.paneWidth, c.paneHeight),
                 c.what);
}

TEST(PreviewLayout, BelowZoomOneTheShapeIsKeptAndTheTighterSideFilled) {
  const Case cases[] = {
      {"narrow pane", 256, 192, 128, 200, {0, 52, 128, 96, 0, {128, 96}}},
      {"low pane", 256, 192, 300, 100, {83, 0, 133, 100, 0, {133, 100}}},
      {"one pixel short across", 256, 192, 255, 400, {0, 104, 255, 191, 0, {255, 191}}},
      {"one pixel short down", 256, 192, 400, 191, {72, 0, 255, 191, 0, {255, 191}}},
      {"hi-res in a square", 512, 384, 300, 300, {0, 37, 300, 225, 0, {300, 225}}},
      {"640-wide Layer 2", 640, 512, 320, 320, {0, 32, 320, 256, 0, {320, 256}}},
      {"never narrower than a pixel", 1, 1000, 10, 10, {4, 0, 1, 10, 0, {1, 10}}},
      {"never lower than a pixel", 1000, 1, 10, 10, {0, 4, 10, 1, 0, {10, 1}}},
      {"the pane's shape exactly", 256, 192, 128, 96, {0, 0, 128, 96, 0, {128, 96}}},
  };
  for (const Case& c : cases)
    ExpectLayout(c.want, LayOutPreview(c.pictureWidth, c.pictureHeight, c.paneWidth, c.paneHeight),
                 c.what);
}

TEST(PreviewLayout, NothingIsDrawnWithoutAPictureOrRoom) {
  const Case cases[] = {
      {"no width", 256, 192, 0, 300, {}},
      {"no height", 256, 192, 300, 0, {}},
      {"a negative pane", 256, 192, -5, -5, {}},
      {"no picture", 0, 0, 300, 300, {}},
      {"a picture of no width", 0, 192, 300, 300, {}},
  };
  for (const Case& c : cases) {
    const PreviewLayout got =
        LayOutPreview(c.pictureWidth, c.pictureHeight, c.paneWidth, c.paneHeight);
    EXPECT_EQ(0, got.width) << c.what;
    EXPECT_EQ(0, got.height) << c.what;
  }
}

// Every size a pane and a form may have: the picture fits, no larger whole
// zoom would, a reduced picture fills the tighter side and is the picture's
// shape to within rounding, and the margins differ by at most one pixel.
TEST(PreviewLayout, AnyPaneHoldsThePictureAtTheLargestFitCentred) {
  std::mt19937 rng(36);
  const int pictures[][2] = {{256, 192}, {512, 384}, {384, 304}, {320, 256},
                             {640, 512}, {64, 48},   {2040, 16}, {8, 2040}};
  for (int i = 0; i < 20000; ++i) {
    const int* picture = pictures[rng() % (sizeof pictures / sizeof pictures[0])];
    const int w = picture[0], h = picture[1];
    const int paneWidth = 1 + int(rng() % 3000), paneHeight = 1 + int(rng() % 3000);
    const PreviewLayout got = LayOutPreview(w, h, paneWidth, paneHeight);
    ASSERT_GE(got.left, 0);
    ASSERT_GE(got.top, 0);
    ASSERT_LE(got.width, paneWidth);
    ASSERT_LE(got.height, paneHeight);
    const int spareX = paneWidth - got.width - 2 * got.left;
    const int spareY = paneHeight - got.height - 2 * got.top;
    ASSERT_TRUE(spareX == 0 || spareX == 1) << paneWidth << " x " << paneHeight;
    ASSERT_TRUE(spareY == 0 || spareY == 1) << paneWidth << " x " << paneHeight;
    if (got.zoom > 0) {
      ASSERT_EQ(w * got.zoom, got.width);
      ASSERT_EQ(h * got.zoom, got.height);
      ASSERT_TRUE(w * (got.zoom + 1) > paneWidth || h * (got.zoom + 1) > paneHeight);
      ASSERT_EQ(w, got.source.width);
    } else {
      ASSERT_TRUE(w > paneWidth || h > paneHeight);
      ASSERT_TRUE(got.width == paneWidth || got.height == paneHeight);
      ASSERT_EQ(got.width, got.source.width);
      ASSERT_EQ(got.height, got.source.height);
      const double scale = std::min(double(paneWidth) / w, double(paneHeight) / h);
      ASSERT_LE(std::abs(got.width - std::max(1.0, w * scale)), 0.5 + 1e-9);
      ASSERT_LE(std::abs(got.height - std::max(1.0, h * scale)), 0.5 + 1e-9);
    }
  }
}

}  // namespace
