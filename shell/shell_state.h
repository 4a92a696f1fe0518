// The window shell's part of the viewer state, and the requests its handlers
// leave for the main loop to carry out after the dispatch.
#ifndef MIRN_SHELL_SHELL_STATE_H
#define MIRN_SHELL_SHELL_STATE_H

#include <windows.h>

#include "viewer/placement.h"

constexpr char kWindowClass[] = "mirn32";
constexpr wchar_t kWindowClassW[] = L"mirn32";

struct ShellState {
  HINSTANCE instance;
  HWND window;
  HMENU menu;
  HACCEL accelerators;
  HBITMAP display;          // made from the image by every refresh
  HBITMAP flashDisplay;     // the swapped picture, while flashing cells animate
  bool flashSwapped;        // which of the two is on screen
  bool refreshRequested;    // set by handlers, carried out after the dispatch
  const char* shellTarget;  // a link or file for the shell to open, or none
  ShownPosition shown;      // where the window is: the stored place, kept on the screen
  bool listAhead;           // a picture came: list its folder while it is on show
  // Called as a picture read by a path is about to be shown, by Open, a drop or
  // a step: a view shown over the picture view (the grid) leaves then.
  void (*leaveOtherView)();
};

// What the listing thread posts when a job of the window's ends.
constexpr UINT kJobDoneMessage = WM_APP + 2;

// The Spectrum swaps the ink and paper of flashing cells every 16 frames at 50 Hz.
constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashMilliseconds = 320;

extern ShellState gShell;

void RequestRefresh();
void RequestShellTarget(const char* target);

#endif
