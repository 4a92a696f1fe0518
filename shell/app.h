// Start-up, the main loop, the view refresh and the common load path, over the
// window shell's part of the viewer state.
#ifndef MIRN_SHELL_APP_H
#define MIRN_SHELL_APP_H

#include <windows.h>

#include <cstdint>

#include "viewer/placement.h"
#include "viewer/viewer_state.h"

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
};

// What the listing thread posts when a job of the window's ends.
constexpr UINT kJobDoneMessage = WM_APP + 2;

extern ShellState gShell;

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

// The common load path of Open, a drop and Next/Prev. path is a kPathBytes block.
// A picture loaded by a path of another folder makes that folder the one that
// Next and Prev page through.
void OpenScreenPath(const char* path, bool gotPath);

// The rest of that path once the screen read from path is pending.
void ShowReadScreen(const char* path);

// Makes the folder of a path, if it names one, the current directory.
void EnterFolderOf(const char* path);

// The window title of the page described by gPage, in the file at path.
void SetPageTitle(const char* path);

// The work area of a monitor (the primary one's for none).
const RECT& WorkAreaOf(HMONITOR monitor);

// The window title in UTF-16, as the window takes it.
const wchar_t* WideTitle();

void RequestRefresh();

// Lists the folder that Next would list on the listing thread, unless what was
// kept still holds it; once the window has the picture on show.
void ListFolderOnShow();

// The presses that came while the folder was listed, answered in turn once the
// listing has ended; called from the loop, after each message, so never inside
// a menu's, a message box's or a file dialog's modal loop.
void AnswerWaitingSteps();

// Forgets the presses still waiting for a listing: a picture of another folder came.
void DropWaitingSteps();
void RequestShellTarget(const char* target);

// Where the window of the given outer size is shown: its stored place, moved
// as little as needed to lie wholly in its monitor's work area.
void PlaceShownWindow(SIZE outer);

// The window's outer size for a picture area of the given size, with the frame
// of the given dots per inch (0: the system's).
SIZE OuterSizeForDpi(int32_t width, int32_t height, UINT dpi);

// The same at the viewer window's own DPI (the system's before it exists).
SIZE OuterSize(int32_t width, int32_t height);

// Puts bytes in the place of a file only once all of them are written: they go
// to a new file beside it first, so a failed write never costs the old file.
// On false, GetLastError gives the reason.
bool ReplaceFileContents(const char* target, const void* bytes, DWORD size);

// A device-dependent bitmap of an image in the colours of its table.
HBITMAP MakeImageBitmap(const ViewerImage& image);

// The Spectrum swaps the ink and paper of flashing cells every 16 frames at 50 Hz.
constexpr UINT_PTR kFlashTimer = 1;
constexpr UINT kFlashMilliseconds = 320;

// Tells the user, in a message box owned by the viewer, what could not be done
// to which file, and the system's reason for the error code.
void ReportFileFailure(const char* what, const char* path, DWORD error);

// Opens the context menu at a client point of the viewer window.
void OpenContextMenu(int x, int y);

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RunCommand(int id);

#endif
