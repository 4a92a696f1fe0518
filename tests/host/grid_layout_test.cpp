// The grid's fixed layout and its rules of moving over a folder's pages.
#include "viewer/grid_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(GridLayoutTest, TheWorkAreaSetsColumnsAndRowsAndFewKnownPagesFewer) {
  const struct {
    int32_t width, height;
    int64_t pages;
    int cols, rows;
  } cases[] = {
      {1920 - 6, 1040 - 6, kPagesUnknown, 7, 5},        // 4 + 260 * 7 = 1824 fits, 8 do not
      {4 + 260 * 3, 4 + 196 * 2, kPagesUnknown, 3, 2},  // exactly three and two
      {4 + 260 * 3 - 1, 4 + 196 * 2 - 1, kPagesUnknown, 2, 1},
      {100, 100, kPagesUnknown, 1, 1},  // a work area smaller than a cell: one
      {1914, 1034, 3, 3, 1},            // three pages: one row of three
      {1914, 1034, 7, 7, 1},
      {1914, 1034, 8, 7, 2},  // a second row for the eighth
      {1914, 1034, 1000, 7, 5},
      {1914, 1034, 0, 7, 5},  // none known: the work area's
  };
  for (const auto& c : cases) {
    const GridShape shape = FitGridShape(c.width, c.height, c.pages);
    EXPECT_EQ(c.cols, shape.cols) << c.width << " " << c.pages;
    EXPECT_EQ(c.rows, shape.rows) << c.height << " " << c.pages;
  }
  EXPECT_EQ(4 + 260 * 7, GridClientWidth({7, 5}));
  EXPECT_EQ(4 + 196 * 5, GridClientHeight({7, 5}));
}

TEST(GridLayoutTest, CellsLieRowByRowAtFixedPlacesAndAPointFindsItsCell) {
  const GridShape shape = {3, 2};
  const struct {
    int place;
    int32_t x, y;
  } origins[] = {{0, 4, 4}, {1, 264, 4}, {2, 524, 4}, {3, 4, 200}, {5, 524, 200}};
  for (const auto& o : origins) {
    const CellOrigin at = CellOriginAt(shape, o.place);
    EXPECT_EQ(o.x, at.x) << o.place;
    EXPECT_EQ(o.y, at.y) << o.place;
    EXPECT_EQ(o.place, CellPlaceAt(shape, o.x, o.y));
    EXPECT_EQ(o.place, CellPlaceAt(shape, o.x + 255, o.y + 191)) << "its last pixel";
    EXPECT_EQ(-1, CellPlaceAt(shape, o.x + 256, o.y)) << "the gap after it";
    EXPECT_EQ(-1, CellPlaceAt(shape, o.x, o.y - 1)) << "the gap above it";
  }
  EXPECT_EQ(-1, CellPlaceAt(shape, 0, 0));
  EXPECT_EQ(-1, CellPlaceAt(shape, 4 + 260 * 3, 4)) << "past the last column";
  EXPECT_EQ(-1, CellPlaceAt(shape, 4, 4 + 196 * 2)) << "below the last row";
}

// A folder of pages 0 to 99 wholly known, and the same with only 0 to 20 found.
constexpr KnownPages kWhole = {0, 99, true, true};
constexpr KnownPages kFoundSoFar = {0, 20, true, false};
constexpr GridShape kShape = {4, 3};  // twelve cells

struct Move {
  const char* what;
  GridView from;
  int kind;  // 0: select by delta, 1: screens, 2: rows
  int64_t amount;
  GridView to;
};

void Check(const KnownPages& known, const Move& m) {
  GridView v = m.from;
  if (m.kind == 0) MoveGridSelection(&v, kShape, known, m.amount);
  if (m.kind == 1) PageGridView(&v, kShape, known, int(m.amount));
  if (m.kind == 2) ScrollGridRows(&v, kShape, known, int(m.amount));
  EXPECT_EQ(m.to.top, v.top) << m.what;
  EXPECT_EQ(m.to.selected, v.selected) << m.what;
}

TEST(GridLayoutTest, TheSelectionMovesAndTheViewFollowsByWholeRows) {
  const Move moves[] = {
      {"right within the view", {0, 0}, 0, 1, {0, 1}},
      {"right out of the view scrolls a row", {0, 11}, 0, 1, {4, 12}},
      {"down out of the view scrolls a row", {0, 9}, 0, 4, {4, 13}},
      {"left before the top scrolls back a row", {8, 8}, 0, -1, {4, 7}},
      {"up from the top row shows the previous row", {8, 9}, 0, -4, {4, 5}},
      {"up with fewer pages before: the first page top-left", {2, 3}, 0, -4, {0, 0}},
      {"left at the first page stays", {0, 0}, 0, -1, {0, 0}},
      {"right at the last page stays", {88, 99}, 0, 1, {88, 99}},
      {"down past the last page takes the last", {88, 97}, 0, 4, {88, 99}},
      {"page down: a screenful", {0, 5}, 1, 1, {12, 17}},
      {"page down onto the last screen", {84, 90}, 1, 1, {96, 99}},
      {"page down with the last page on screen", {90, 95}, 1, 1, {90, 99}},
      {"page up: a screenful", {24, 30}, 1, -1, {12, 18}},
      {"page up near the start: the first page top-left", {5, 9}, 1, -1, {0, 0}},
      {"the wheel scrolls a row, the selection with it", {4, 6}, 2, 1, {8, 10}},
      {"the wheel back", {4, 6}, 2, -1, {0, 2}},
      {"the wheel back near the start", {2, 6}, 2, -1, {0, 4}},
      {"the wheel at the start", {0, 6}, 2, -1, {0, 6}},
      {"the wheel on past the last page does nothing", {99, 99}, 2, 1, {99, 99}},
  };
  for (const Move& m : moves) Check(kWhole, m);
}

TEST(GridLayoutTest, PagesNotYetFoundMayBeSelectedUntilTheEndIsKnown) {
  Check(kFoundSoFar, {"down past what is found", {12, 20}, 0, 4, {16, 24}});
  Check(kFoundSoFar, {"page down past what is found", {12, 20}, 1, 1, {24, 32}});
  // Then the folder is found to end at 21: the selection comes back onto it.
  GridView v = {24, 32};
  SettleGridView(&v, kShape, KnownPages{0, 21, true, true});
  EXPECT_EQ(21, v.selected);
  EXPECT_EQ(20, v.top) << "the row that holds it";
}

TEST(GridLayoutTest, EndPutsTheLastPageInTheLastCellAndFewPagesStartTopLeft) {
  GridView v = EndGridView(kShape);
  EXPECT_EQ(0, v.selected);
  EXPECT_EQ(-11, v.top);
  // Pages found back from the last: thirty of them fill the view.
  GridView many = v;
  SettleGridView(&many, kShape, KnownPages{-29, 0, true, true});
  EXPECT_EQ(-11, many.top);
  // Five in all: the first page top-left, the last one selected.
  SettleGridView(&v, kShape, KnownPages{-4, 0, true, true});
  EXPECT_EQ(-4, v.top);
  EXPECT_EQ(0, v.selected);
}

TEST(GridLayoutTest, CellsKeptAreTheViewsThenAScreenfulEitherSideInFillOrder) {
  const GridView view = {100, 103};
  const CellSpan wide = CellsToKeep(view, kShape, 1000);
  EXPECT_EQ(88, wide.first);
  EXPECT_EQ(123, wide.last);
  const CellSpan tight = CellsToKeep(view, kShape, 16);
  EXPECT_EQ(98, tight.first) << "what is left over, shared either side";
  EXPECT_EQ(113, tight.last);
  const CellSpan least = CellsToKeep(view, kShape, 5);
  EXPECT_EQ(100, least.first) << "fewer than the view: its first";
  EXPECT_EQ(104, least.last);

  std::vector<int64_t> order;
  for (int64_t n = 0; n <= tight.last - tight.first; ++n)
    order.push_back(CellInFillOrder(view, kShape, tight, n));
  const std::vector<int64_t> expected = {100, 101, 102, 103, 104, 105, 106, 107,
                                         108, 109, 110, 111, 112, 99,  113, 98};
  EXPECT_EQ(expected, order);
  // Only pages after the view: in turn once the other side has none.
  const CellSpan after = {100, 115};
  EXPECT_EQ(112, CellInFillOrder(view, kShape, after, 12));
  EXPECT_EQ(115, CellInFillOrder(view, kShape, after, 15));
}

}  // namespace
