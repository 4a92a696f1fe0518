// Keeping the window on its monitor's work area.
#include "viewer/placement.h"

namespace {

// 64-bit arithmetic: stored positions may be anywhere in the int32 range.
int32_t PlaceAlong(int64_t at, int64_t length, int64_t low, int64_t high) {
  if (length >= high - low) return int32_t(low);
  if (at + length > high) return int32_t(high - length);
  if (at < low) return int32_t(low);
  return int32_t(at);
}

}  // namespace

ShownPosition PlaceInsideArea(int32_t x, int32_t y, int32_t outerWidth, int32_t outerHeight,
                              const ScreenRect& area) {
  return ShownPosition{PlaceAlong(x, outerWidth, area.left, area.right),
                       PlaceAlong(y, outerHeight, area.top, area.bottom)};
}
