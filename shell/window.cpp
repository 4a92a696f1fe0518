// The window procedure of the viewer: painting, dragging, the context menu, zoom
// keys, dropped files and quitting.
#include "shell/window.h"

#include <shellapi.h>

#include <cstring>

#include "core/command_line.h"
#include "core/settings.h"
#include "core/win32/win32_io.h"
#include "viewer/viewer_state.h"
#include "shell/app.h"
#include "shell/commands.h"
#include "shell/grid.h"
#include "shell/grid_fill.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "shell/paging.h"
#include "shell/shell_state.h"
#include "shell/window_place.h"
#include "viewer/wheel.h"

namespace {

struct DragState {
  WORD anchorX, anchorY;  // client point of the last left-button press
  bool commandSeen;       // a menu choice or dialog came since the pointer last moved freely
};

DragState gDrag;

constexpr int kMenuOffset = 8;  // where the menu opens from the keyboard or by itself
constexpr UINT kOpenMenuMessage = WM_APP + 1;

LRESULT OnSetText(HWND window, WPARAM wParam, LPARAM lParam) {
  if (gViewer.loadState != LoadState::kNone)
    return DefWindowProcW(window, WM_SETTEXT, wParam, lParam);
  // The first title update of a run that started empty: offer the menu instead.
  // It opens from the loop, not inside the refresh that sets the title, whose
  // end would otherwise come only after the menu's own modal loop.
  gViewer.loadState = LoadState::kPrompted;
  PostMessageW(window, kOpenMenuMessage, 0, 0);
  return 0;
}

// Right, Page Down, Left and Page Up page as Space and Backspace do.
bool OnKeyDown(WPARAM key) {
  if (GridShown()) {
    const bool taken = GridKeyDown(key);
    gDrag.commandSeen |= taken;
    return taken;
  }
  int id = 0;
  if (key == VK_RIGHT || key == VK_NEXT) id = IDM_NEXT;
  if (key == VK_LEFT || key == VK_PRIOR) id = IDM_PREV;
  if (!id) return false;
  gDrag.commandSeen = true;
  RunCommand(id);
  return true;
}

WheelTurns gWheel;

// The wheel turned towards the user pages forward, away pages back; with Ctrl
// it zooms, as Ctrl+1 to Ctrl+3 do.
void OnMouseWheel(WPARAM wParam) {
  const bool zooming = (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) != 0;
  const int steps = AddWheelTurn(&gWheel, GET_WHEEL_DELTA_WPARAM(wParam), zooming);
  if (steps == 0) return;
  gDrag.commandSeen = true;
  if (zooming) {
    RunCommand(IDM_ZOOM_1 + ZoomAfterWheel(gViewer.settings.Zoom, steps) - 1);
    return;
  }
  if (GridShown()) {
    ScrollGrid(-steps);
    return;
  }
  for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
    RunCommand(steps < 0 ? IDM_NEXT : IDM_PREV);
}

LRESULT OnMouseMove(HWND window, WPARAM wParam, LPARAM lParam) {
  if (wParam != MK_LBUTTON) {
    gDrag.commandSeen = false;
    return 0;
  }
  // A button still held after a menu choice or a dialog must not move the window.
  if (gDrag.commandSeen) return DefWindowProcW(window, WM_MOUSEMOVE, wParam, lParam);
  // The grid's drag moves the window alone: the picture view returns to its place.
  if (GridShown()) {
    DragGrid(int(LOWORD(lParam)) - int(gDrag.anchorX), int(HIWORD(lParam)) - int(gDrag.anchorY));
    return 0;
  }
  // The drag moves the window from where it is shown, which becomes its place.
  ViewerSettings& s = gViewer.settings;
  s.X = gShell.shown.x + int(LOWORD(lParam)) - int(gDrag.anchorX);
  s.Y = gShell.shown.y + int(HIWORD(lParam)) - int(gDrag.anchorY);
  gShell.shown = ShownPosition{s.X, s.Y};
  SetWindowPos(window, HWND_TOP, s.X, s.Y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  return 0;
}

void OnPaint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP shown = gShell.flashSwapped && gShell.flashDisplay ? gShell.flashDisplay : gShell.display;
  HGDIOBJ old = SelectObject(memory, shown);
  // Only what needs painting: a flash tick asks for its cells alone. Whole
  // picture pixels are copied, so the part painted is widened to a zoom step.
  const ViewerSettings& s = gViewer.settings;
  const int zoom = ShownZoom();
  const int width = gViewer.image.width ? gViewer.image.width : kScreenWidth;
  const int height = gViewer.image.height ? gViewer.image.height : kScreenHeight;
  if (s.Width == width * zoom && s.Height == height * zoom) {
    const RECT& r = ps.rcPaint;
    const int left = r.left / zoom, top = r.top / zoom;
    const int right = (r.right + zoom - 1) / zoom, bottom = (r.bottom + zoom - 1) / zoom;
    StretchBlt(dc, left * zoom, top * zoom, (right - left) * zoom, (bottom - top) * zoom, memory,
               left, top, right - left, bottom - top, SRCCOPY);
  } else {
    StretchBlt(dc, 0, 0, s.Width, s.Height, memory, 0, 0, width, height, SRCCOPY);
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  EndPaint(window, &ps);
}

void OnChar(WPARAM ch) {
  if (ch == '+') {
    StepZoomUp(&gViewer.settings);
  } else if (ch == '-') {
    StepZoomDown(&gViewer.settings);
  } else {
    return;
  }
  RequestRefresh();
}

void OnDropFiles(HDROP drop) {
  // When many files are dropped, only the first is used. A path too long for the
  // block is passed over rather than cut into the name of some other file.
  static wchar_t wide[kWidePathUnits];
  static char path[kPathBytes];
  const UINT length = LateDragQueryFileW(drop, 0, nullptr, 0);
  bool fits = length != 0 && length < kWidePathUnits;
  if (fits) fits = LateDragQueryFileW(drop, 0, wide, kWidePathUnits) == length;
  LateDragFinish(drop);
  fits = fits && NarrowText(wide, path, kPathBytes);
  OpenScreenPath(path, fits);
}

void OnTimer(HWND window, WPARAM id) {
  if (id != kFlashTimer || !gShell.flashDisplay) return;
  gShell.flashSwapped = !gShell.flashSwapped;
  // Every pixel is painted over: nothing to erase first.
  const PixelBounds& b = gViewer.flashBounds;
  const int zoom = ShownZoom();
  const RECT cells = {b.left * zoom, b.top * zoom, b.right * zoom, b.bottom * zoom};
  InvalidateRect(window, &cells, FALSE);
}

// Moved onto a monitor of another scale: the window goes where the system puts
// it (a monitor may have gone), and the frame changes size but the picture does
// not, so the window is sized for the picture there, not as the system suggests.
void OnDpiChanged(HWND window, WPARAM wParam, LPARAM lParam) {
  ViewerSettings& s = gViewer.settings;
  const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
  s.X = suggested->left;
  s.Y = suggested->top;
  gShell.shown = ShownPosition{s.X, s.Y};
  const SIZE outer = OuterSizeForDpi(s.Width, s.Height, HIWORD(wParam));
  SetWindowPos(window, nullptr, s.X, s.Y, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void OpenContextMenu(int x, int y) {
  // A menu opened for a window that is not in the foreground does not close when
  // the user clicks elsewhere.
  SetForegroundWindow(gShell.window);
  TrackPopupMenuEx(GetSubMenu(gShell.menu, 0), TPM_RIGHTBUTTON, gShell.shown.x + x,
                   gShell.shown.y + y, gShell.window, nullptr);
}

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      return OnSetText(window, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      // In the grid a double click opens the page; in the picture view it quits.
      if (GridShown()) {
        RunCommand(IDM_GRID);
        return 0;
      }
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_LBUTTONDOWN:
      gDrag.anchorX = LOWORD(lParam);
      gDrag.anchorY = HIWORD(lParam);
      if (GridShown()) SelectGridCellAt(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_RBUTTONUP:
      OpenContextMenu(LOWORD(lParam), HIWORD(lParam));
      return 0;
    case WM_SYSKEYUP:
      // Alt opens the menu on its release; no other system key does anything here.
      if (wParam == VK_MENU) OpenContextMenu(kMenuOffset, kMenuOffset);
      return 0;
    case WM_KEYUP:
      // Alt comes up as a plain key after a shortcut. Default processing, which
      // never saw the shortcut's key go down, would take it for Alt pressed
      // alone and ask for the keyboard menu, which this window does not have.
      if (wParam == VK_MENU) return 0;
      break;
    case WM_MOUSEMOVE:
      return OnMouseMove(window, wParam, lParam);
    case WM_PAINT:
      if (GridShown()) {
        PaintGrid(window);
        return 0;
      }
      if (!gShell.display || gViewer.loadState != LoadState::kLoaded) break;
      OnPaint(window);
      return 0;
    case WM_COMMAND:
      gDrag.commandSeen = true;
      RunCommand(LOWORD(wParam));
      return 0;
    case WM_CHAR:
      OnChar(wParam);
      return 0;
    case WM_KEYDOWN:
      if (OnKeyDown(wParam)) return 0;
      break;
    case WM_MOUSEWHEEL:
      OnMouseWheel(wParam);
      return 0;
    case kOpenMenuMessage:
      OpenContextMenu(kMenuOffset, kMenuOffset);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_TIMER:
      if (!OnGridTimer(wParam)) OnTimer(window, wParam);
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(window, wParam, lParam);
      return 0;
    case kJobDoneMessage:
      // The presses that waited for it are answered by the program's own loop:
      // what dispatched this may be a menu's or a dialog's modal loop.
      FinishBackgroundJob(reinterpret_cast<BackgroundJob*>(lParam));
      GridListingEnded();
      return 0;
    case kGridFilledMessage:
      TakeGridFill();
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
