// The window procedure of the viewer and its context menu.
#ifndef MIRN_SHELL_WINDOW_H
#define MIRN_SHELL_WINDOW_H

#include <windows.h>

// Opens the context menu at a client point of the viewer window.
void OpenContextMenu(int x, int y);

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
