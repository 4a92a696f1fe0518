// Where the viewer window goes and how large it is: its stored place kept on
// a monitor, and the outer size of the frame around a picture area.
#include "shell/window_place.h"

#include <climits>

#include "shell/late_bound.h"
#include "shell/shell_state.h"
#include "viewer/viewer_state.h"

namespace {

LONG Saturate(long long v) {
  return LONG(v < LONG_MIN ? LONG_MIN : v > LONG_MAX ? LONG_MAX : v);
}

// No window is larger than this on any system; a stored size beyond it is absurd.
constexpr LONG kLargestSide = 32767;

LONG ClampSide(int32_t side) {
  return side < 0 ? 0 : side > kLargestSide ? kLargestSide : side;
}

}  // namespace

const RECT& WorkAreaOf(HMONITOR monitor) {
  static HMONITOR measured;
  static RECT work;
  if (monitor != measured || !monitor) {
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoA(monitor, &info)) {
      work = info.rcWork;
    } else {
      work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    }
    measured = monitor;
  }
  return work;
}

void BringOntoAMonitor() {
  ViewerSettings probe = gViewer.settings;
  ApplyZoomTo(&probe);
  const SIZE outer = OuterSize(probe.Width, probe.Height);
  const ViewerSettings& s = gViewer.settings;
  const RECT rect = {s.X, s.Y, Saturate((long long)s.X + outer.cx),
                     Saturate((long long)s.Y + outer.cy)};
  if (MonitorFromRect(&rect, MONITOR_DEFAULTTONULL)) return;
  RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  const ShownPosition placed = PlaceInsideArea(
      s.X, s.Y, outer.cx, outer.cy, ScreenRect{work.left, work.top, work.right, work.bottom});
  gViewer.settings.X = placed.x;
  gViewer.settings.Y = placed.y;
}

void PlaceShownWindow(SIZE outer) {
  const ViewerSettings& s = gViewer.settings;
  const RECT stored = {s.X, s.Y, Saturate((long long)s.X + outer.cx),
                       Saturate((long long)s.Y + outer.cy)};
  const RECT& work = WorkAreaOf(MonitorFromRect(&stored, MONITOR_DEFAULTTONEAREST));
  gShell.shown = PlaceInsideArea(s.X, s.Y, outer.cx, outer.cy,
                                 ScreenRect{work.left, work.top, work.right, work.bottom});
}

SIZE OuterSizeForDpi(int32_t width, int32_t height, UINT dpi) {
  // The dialog frame is 3 pixels a side at 96 dpi; the system says what it is at
  // each scale, so that the client area stays exactly the picture.
  RECT r = {0, 0, ClampSide(width), ClampSide(height)};
  if (!dpi || !LateAdjustWindowRectExForDpi(&r, kWindowStyle, FALSE, kWindowExStyle, dpi))
    AdjustWindowRectEx(&r, kWindowStyle, FALSE, kWindowExStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

SIZE OuterSize(int32_t width, int32_t height) {
  // A per-monitor aware window on a monitor of another scale than the system's
  // has a frame of that monitor's size.
  return OuterSizeForDpi(width, height, gShell.window ? LateGetDpiForWindow(gShell.window) : 0);
}
