// A page's cell: its picture fitted to 256 x 192 by area averaging, and the
// bound on the memory the kept cells take.
#include "viewer/grid_cells.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Picture MakePicture(int width, int height, int (*index)(int x, int y)) {
  Picture p;
  StartPicture(width, height, 8, &p);
  p.colours = 4;
  p.palette[0] = {0, 0, 0};
  p.palette[1] = {255, 255, 255};
  p.palette[2] = {200, 0, 0};
  p.palette[3] = {0, 0, 215};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.Row(y)[x] = uint8_t(index(x, y));
  return p;
}

// The cell's pixel as 0xRRGGBB.
uint32_t CellPixel(const CellPicture& cell, int x, int y) {
  const uint8_t* p = cell.pixels + CellRowBytes(cell.width) * y + 3 * x;
  return uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
}

TEST(GridCellsTest, LargerFormsKeepTheirShapeWithinTheCellAndOthersTheirSize) {
  const struct {
    int width, height, fitWidth, fitHeight;
  } cases[] = {
      {256, 192, 256, 192},   {128, 96, 128, 96},  // a cell's size or less: as it is
      {512, 384, 256, 192},                        // Timex hi-res as shown: halved
      {384, 304, 243, 192},                        // a border screen: its height decides
      {320, 256, 240, 192},                        // a Next layer 2 screen
      {640, 192, 256, 77},                         // wider than tall: its width decides
      {2040, 2040, 192, 192}, {5000, 1, 256, 1},   // never a side of no pixels
  };
  for (const auto& c : cases) {
    const CellSize s = FitInCell(c.width, c.height);
    EXPECT_EQ(c.fitWidth, s.width) << c.width << "x" << c.height;
    EXPECT_EQ(c.fitHeight, s.height) << c.width << "x" << c.height;
  }
}

TEST(GridCellsTest, AStandardScreenIsCopiedPixelForPixel) {
  const Picture p = MakePicture(256, 192, [](int x, int y) { return (x * 7 + y * 3) % 4; });
  CellPicture* cell = MakeCellPicture(p, 1);
  ASSERT_NE(nullptr, cell);
  ASSERT_EQ(256, cell->width);
  ASSERT_EQ(192, cell->height);
  int wrong = 0;
  for (int y = 0; y < 192; ++y)
    for (int x = 0; x < 256; ++x) {
      const Rgb& c = p.palette[p.Row(y)[x]];
      wrong += CellPixel(*cell, x, y) != (uint32_t(c.r) << 16 | c.g << 8 | c.b);
    }
  EXPECT_EQ(0, wrong);
  FreeCellPicture(cell);
}

TEST(GridCellsTest, AHalvedPictureAveragesEachTwoByTwoAndRepeatedLinesCount) {
  // 512 x 192 shown with each line twice: each cell pixel is two picture pixels
  // side by side, once each in two shown lines.
  const Picture p = MakePicture(512, 192, [](int x, int) { return x % 2 == 0 ? 0 : 1; });
  CellPicture* cell = MakeCellPicture(p, 2);
  ASSERT_NE(nullptr, cell);
  ASSERT_EQ(256, cell->width);
  ASSERT_EQ(192, cell->height);
  EXPECT_EQ(0x808080u, CellPixel(*cell, 0, 0)) << "(0 + 255) / 2, rounded";
  EXPECT_EQ(0x808080u, CellPixel(*cell, 255, 191));
  FreeCellPicture(cell);

  // Red above blue, a line each, 512 x 384 to 256 x 192: the mean of the two.
  const Picture q = MakePicture(512, 384, [](int, int y) { return y % 2 == 0 ? 2 : 3; });
  cell = MakeCellPicture(q, 1);
  ASSERT_NE(nullptr, cell);
  EXPECT_EQ(0x64006Cu, CellPixel(*cell, 17, 33)) << "(200 + 0) / 2 red, (0 + 215) / 2 blue";
  FreeCellPicture(cell);
}

TEST(GridCellsTest, AThirdOfAPixelWeighsAThird) {
  // 3 columns to 2: the middle source column is split between both; from
  // white, white, black the first target pixel is all white and the second a
  // third white. The rows are tall enough to need the reduction.
  const Picture p = MakePicture(384, 288, [](int x, int) { return x % 3 == 2 ? 0 : 1; });
  CellPicture* cell = MakeCellPicture(p, 1);
  ASSERT_NE(nullptr, cell);
  ASSERT_EQ(256, cell->width);
  ASSERT_EQ(192, cell->height);
  EXPECT_EQ(0xFFFFFFu, CellPixel(*cell, 0, 0));
  EXPECT_EQ(0x555555u, CellPixel(*cell, 1, 0)) << "255 / 3";
  FreeCellPicture(cell);
}

TEST(GridCellsTest, TheKeptCellsNeverPassTheirBound) {
  CellMemory memory = {0};
  const size_t cell = LargestCellBytes();
  EXPECT_GE(cell, size_t(256 * 192 * 3));
  size_t taken = 0;
  while (TakeCellMemory(&memory, cell)) ++taken;
  EXPECT_EQ(CellsWithinMemory(), taken);
  EXPECT_LE(memory.used, kCellMemoryBytes);
  EXPECT_GT(memory.used + cell, kCellMemoryBytes);
  EXPECT_GE(taken, 170u) << "a screenful either side of a full-HD grid's 35";
  GiveCellMemory(&memory, cell);
  EXPECT_TRUE(TakeCellMemory(&memory, cell)) << "room given back is taken again";
  EXPECT_FALSE(TakeCellMemory(&memory, SIZE_MAX)) << "no count wraps round";
}

}  // namespace
