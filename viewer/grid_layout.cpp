// The grid's arithmetic and its rules of moving.
#include "viewer/grid_layout.h"

namespace {

int FitAlong(int32_t room, int pitch) {
  const int32_t cells = (room - kCellGap) / pitch;
  return cells < 1 ? 1 : int(cells);
}

// The lowest multiple of step at least value, for a positive step.
int64_t RoundUp(int64_t value, int64_t step) {
  return value <= 0 ? -((-value) / step) * step : (value + step - 1) / step * step;
}

// The selection onto a page that can be, then the view around it by whole rows.
void FollowSelection(GridView* view, const GridShape& shape, const KnownPages& known) {
  if (known.lastIsEnd && view->selected > known.last) view->selected = known.last;
  if (known.firstIsStart && view->selected < known.first) view->selected = known.first;
  const int64_t shown = CellsShown(shape);
  if (view->selected < view->top) view->top -= RoundUp(view->top - view->selected, shape.cols);
  if (view->selected >= view->top + shown)
    view->top += RoundUp(view->selected - (view->top + shown - 1), shape.cols);
}

}  // namespace

GridShape FitGridShape(int32_t roomWidth, int32_t roomHeight, int64_t pages) {
  GridShape shape = {FitAlong(roomWidth, kCellPitchX), FitAlong(roomHeight, kCellPitchY)};
  if (pages < 1) return shape;
  if (pages < shape.cols) shape.cols = int(pages);
  const int64_t rows = (pages + shape.cols - 1) / shape.cols;
  if (rows < shape.rows) shape.rows = int(rows);
  return shape;
}

CellOrigin CellOriginAt(const GridShape& shape, int place) {
  return CellOrigin{kCellGap + kCellPitchX * (place % shape.cols),
                    kCellGap + kCellPitchY * (place / shape.cols)};
}

int CellPlaceAt(const GridShape& shape, int32_t x, int32_t y) {
  if (x < kCellGap || y < kCellGap) return -1;
  const int32_t col = (x - kCellGap) / kCellPitchX, row = (y - kCellGap) / kCellPitchY;
  if (col >= shape.cols || row >= shape.rows) return -1;
  if ((x - kCellGap) % kCellPitchX >= kCellWidth || (y - kCellGap) % kCellPitchY >= kCellHeight)
    return -1;
  return int(row) * shape.cols + int(col);
}

void SettleGridView(GridView* view, const GridShape& shape, const KnownPages& known) {
  FollowSelection(view, shape, known);
  // The pages before the view cannot fill it: the first page goes top-left.
  if (known.firstIsStart && view->top < known.first) view->top = known.first;
}

void MoveGridSelection(GridView* view, const GridShape& shape, const KnownPages& known,
                       int64_t delta) {
  view->selected += delta;
  SettleGridView(view, shape, known);
}

void PageGridView(GridView* view, const GridShape& shape, const KnownPages& known, int screens) {
  const int64_t shown = CellsShown(shape);
  int64_t top = view->top + shown * screens;
  // On: the last page is on this screen already; back: no screenful before
  // the first page, which goes top-left.
  if (screens > 0 && known.lastIsEnd && top > known.last) top = view->top;
  if (screens < 0 && known.firstIsStart && top < known.first) top = known.first;
  view->selected += shown * screens;
  view->top = top;
  SettleGridView(view, shape, known);
}

void ScrollGridRows(GridView* view, const GridShape& shape, const KnownPages& known, int rows) {
  int64_t step = int64_t(rows) * shape.cols;
  if (step > 0 && known.lastIsEnd && view->top + step > known.last) return;
  if (step < 0 && known.firstIsStart && view->top + step < known.first) {
    step = known.first - view->top;
    if (step >= 0) return;
  }
  view->top += step;
  view->selected += step;
  SettleGridView(view, shape, known);
}

GridView EndGridView(const GridShape& shape) {
  return GridView{1 - CellsShown(shape), 0};
}

CellSpan CellsToKeep(const GridView& view, const GridShape& shape, int64_t keep) {
  const int64_t shown = CellsShown(shape);
  if (keep <= shown) return CellSpan{view.top, view.top + (keep > 0 ? keep : 0) - 1};
  const int64_t side = (keep - shown) / 2 < shown ? (keep - shown) / 2 : shown;
  return CellSpan{view.top - side, view.top + shown - 1 + side};
}

int64_t CellInFillOrder(const GridView& view, const GridShape& shape, const CellSpan& span,
                        int64_t n) {
  int64_t shownLast = view.top + CellsShown(shape) - 1;
  if (shownLast > span.last) shownLast = span.last;
  const int64_t shown = shownLast - view.top + 1 > 0 ? shownLast - view.top + 1 : 0;
  if (n < shown) return view.top + n;
  const int64_t m = n - shown;
  const int64_t after = span.last - shownLast > 0 ? span.last - shownLast : 0;
  const int64_t before = view.top - span.first > 0 ? view.top - span.first : 0;
  const int64_t both = after < before ? after : before;
  if (m < 2 * both) return m % 2 == 0 ? shownLast + 1 + m / 2 : view.top - 1 - m / 2;
  const int64_t k = m - both;
  return after > before ? shownLast + 1 + k : view.top - 1 - k;
}
