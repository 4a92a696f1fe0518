// The grid of a folder's pages: where each cell lies, how many fit the work
// area, and how the selection and the view move over the pages. Pages are
// numbered in Next's order from an anchor page (0); the pages before it have
// negative numbers. Only a stretch of them is known at a time: the filling
// thread finds them one by one, and learns on the way where the folder ends.
#ifndef MIRN_VIEWER_GRID_LAYOUT_H
#define MIRN_VIEWER_GRID_LAYOUT_H

#include <cstdint>

constexpr int kCellWidth = 256;
constexpr int kCellHeight = 192;
constexpr int kCellGap = 4;
constexpr int kCellPitchX = kCellWidth + kCellGap;
constexpr int kCellPitchY = kCellHeight + kCellGap;
// The selection's frame lies in the gap around its cell.
constexpr int kSelectionFrame = 2;

struct GridShape {
  int cols, rows;
};

// No page count known: the shape is the work area's alone.
constexpr int64_t kPagesUnknown = -1;

// As many columns and rows as a client area of roomWidth x roomHeight holds
// (at least one of each), fewer only where pages, when known, fill fewer.
GridShape FitGridShape(int32_t roomWidth, int32_t roomHeight, int64_t pages);

inline int CellsShown(const GridShape& shape) {
  return shape.cols * shape.rows;
}

// The client area of a grid of this shape: every cell with a gap all round.
inline int32_t GridClientWidth(const GridShape& shape) {
  return kCellGap + kCellPitchX * shape.cols;
}
inline int32_t GridClientHeight(const GridShape& shape) {
  return kCellGap + kCellPitchY * shape.rows;
}

// The client point of a cell's top-left pixel, by its place in the view.
struct CellOrigin {
  int32_t x, y;
};
CellOrigin CellOriginAt(const GridShape& shape, int place);

// The place in the view of the cell under a client point; -1 for a gap or
// a point outside the cells.
int CellPlaceAt(const GridShape& shape, int32_t x, int32_t y);

// What is known of the pages: the stretch found so far, [first, last], and
// whether the folder is known to hold nothing before first or after last. A
// stretch of no page has last < first.
struct KnownPages {
  int64_t first, last;
  bool firstIsStart, lastIsEnd;
};

// The view: the page in its top-left cell and the selected page.
struct GridView {
  int64_t top, selected;
};

// The selection moved by delta pages (a cell, a row); the view follows by whole
// rows when the selection leaves it. A page not yet found may be selected: it
// lies where the pages found so far do not rule it out.
void MoveGridSelection(GridView* view, const GridShape& shape, const KnownPages& known,
                       int64_t delta);

// A screenful on (screens 1) or back (-1), the selection with it: never onto
// a screen with no page.
void PageGridView(GridView* view, const GridShape& shape, const KnownPages& known, int screens);

// The view scrolled by rows, the selection with it, within the pages.
void ScrollGridRows(GridView* view, const GridShape& shape, const KnownPages& known, int rows);

// The view with the anchor, the last page, in the last cell (End).
GridView EndGridView(const GridShape& shape);

// Brings a view in line with what is known: the selection on a page that can
// be, the view around it, and the first page top-left when the pages before
// the view cannot fill it.
void SettleGridView(GridView* view, const GridShape& shape, const KnownPages& known);

// The pages whose cells are kept, [first, last]: the view's first, then up to
// a screenful either side while keep (the cells the memory allows) has room.
struct CellSpan {
  int64_t first, last;
};
CellSpan CellsToKeep(const GridView& view, const GridShape& shape, int64_t keep);

// The order cells are read in: the view's from the top-left on, then the
// pages after it and before it in turn, nearest first. The n-th of them, n
// from 0 to the span's length.
int64_t CellInFillOrder(const GridView& view, const GridShape& shape, const CellSpan& span,
                        int64_t n);

#endif
