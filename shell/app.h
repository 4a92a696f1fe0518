// Start-up, the main loop, the view refresh and shutdown, over the window
// shell's part of the viewer state.
#ifndef MIRN_SHELL_APP_H
#define MIRN_SHELL_APP_H

#include <windows.h>

// Start-up up to the first refresh: settings, argument, first read and decode,
// menu, accelerators and window. False when no window could be made.
bool StartViewer(HINSTANCE instance, const char* commandLine);

// The refresh step of the loop: palette, zoom, marks and RefreshView.
void RefreshStep();

// Brings display bitmap, title, menu states and window placement in line with the state.
void RefreshView();

// One message through the accelerators, translation and dispatch, then the
// requests the handlers left: the refresh first, else the pending shell target.
void DispatchViewerMessage(MSG* msg);

// Refreshes, then runs until WM_QUIT; returns its wParam.
int RunMessageLoop();

// Releases menu, bitmap and buffers, saves the settings, destroys the window.
void StopViewer();

// The window title of the page described by gPage, in the file at path.
void SetPageTitle(const char* path);

// The window title in UTF-16, as the window takes it.
const wchar_t* WideTitle();

#endif
