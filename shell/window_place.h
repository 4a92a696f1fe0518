// Where the viewer window goes and how large it is for a picture.
#ifndef MIRN_SHELL_WINDOW_PLACE_H
#define MIRN_SHELL_WINDOW_PLACE_H

#include <windows.h>

#include <cstdint>

constexpr DWORD kWindowExStyle = WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW;
constexpr DWORD kWindowStyle = WS_POPUP | WS_VISIBLE;

// Wine's GetMonitorInfo keeps some memory at every call: the work area is asked
// for once for each monitor the window comes to.
const RECT& WorkAreaOf(HMONITOR monitor);

// A position saved on a monitor since unplugged would open the window where
// nobody can see or reach it: such a window goes onto the primary work area.
void BringOntoAMonitor();

// Where the window of the given outer size is shown: its stored place, moved
// as little as needed to lie wholly in its monitor's work area.
void PlaceShownWindow(SIZE outer);

// The window's outer size for a picture area of the given size, with the frame
// of the given dots per inch (0: the system's).
SIZE OuterSizeForDpi(int32_t width, int32_t height, UINT dpi);

// The same at the viewer window's own DPI (the system's before it exists).
SIZE OuterSize(int32_t width, int32_t height);

#endif
