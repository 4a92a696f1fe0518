// Where the window is shown: wholly inside the work area of its monitor, moved
// from the stored position no more than that needs. The stored position itself
// changes only when the user drags the window, so on a larger screen it comes
// back to its place; or at start, when it lies off every monitor (one since
// unplugged), to its place on the primary work area.
#ifndef MIRN_VIEWER_PLACEMENT_H
#define MIRN_VIEWER_PLACEMENT_H

#include <cstdint>

// Screen rectangle as left, top, right, bottom (right and bottom exclusive).
struct ScreenRect {
  int32_t left, top, right, bottom;
};

struct ShownPosition {
  int32_t x, y;
};

// The position a window of outerWidth x outerHeight stored at x, y is shown at
// in area. Along a side the window is longer than the area, it is placed at
// the area's top or left edge.
ShownPosition PlaceInsideArea(int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
                              const ScreenRect& area);

#endif
