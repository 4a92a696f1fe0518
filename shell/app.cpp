// Start-up, main loop, view refresh and shutdown.
#include <windows.h>

#include <initializer_list>
#include <cstring>

#include "core/neighbour.h"
#include "core/palettes.h"
#include "shell/app.h"
#include "shell/grid.h"
#include "shell/image_bitmap.h"
#include "shell/late_bound.h"
#include "shell/paging.h"
#include "shell/shell_state.h"
#include "shell/window.h"
#include "shell/window_place.h"
#include "core/settings.h"
#include "viewer/shown_page.h"
#include "viewer/viewer_state.h"
#include "core/win32/win32_io.h"
#include "viewer/viewer_io.h"
#include "shell/maker.h"
#include "shell/menu_ids.h"

namespace {

// The window's thread's blocks for a path and a title on their way to Windows.
wchar_t gWideText[kWidePathUnits];
wchar_t gWideTitle[kWidePathUnits];

constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS;

struct Contact {
  int id;
  const char* caption;
};

const Contact kContacts[] = {
    {IDM_MAIL_1, MIRN_MAIL_1}, {IDM_MAIL_2, MIRN_MAIL_2}, {IDM_NODE_1, MIRN_NODE_1},
    {IDM_NODE_2, MIRN_NODE_2}, {IDM_WEB, MIRN_BANNER},
};

void LoadMenus() {
  gShell.menu = LoadMenuA(gShell.instance, MAKEINTRESOURCEA(IDR_VIEWER_MENU));
  gShell.accelerators = LoadAcceleratorsA(gShell.instance, MAKEINTRESOURCEA(IDR_VIEWER_ACCEL));
  for (const Contact& c : kContacts)
    ModifyMenuA(gShell.menu, c.id, MF_BYCOMMAND | MF_STRING, c.id, c.caption);
}

void MarkMenu(int palette, int zoom) {
  CheckMenuRadioItem(gShell.menu, IDM_PALETTE_1, IDM_PALETTE_3, IDM_PALETTE_1 + palette - 1,
                     MF_BYCOMMAND);
  CheckMenuRadioItem(gShell.menu, IDM_ZOOM_1, IDM_ZOOM_3, IDM_ZOOM_1 + zoom - 1, MF_BYCOMMAND);
}

}  // namespace

bool StartViewer(HINSTANCE instance, const char* commandLine) {
  ResetViewerState();
  UseCodePageForZipNames(CP_OEMCP);
  gShell = ShellState{};
  DropWaitingSteps();
  gShell.instance = instance;
  LoadSettings();
  BringOntoAMonitor();
  ParseCommandLine(commandLine);
  if (ReadScreenFile(gViewer.currentPath)) EnterFolderOf(gViewer.currentPath);
  DecodeScreen();

  LoadMenus();
  WNDCLASSW wc = {};
  wc.style = kClassStyle;
  wc.lpfnWndProc = ViewerWindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kWindowClassW;
  RegisterClassW(&wc);  // fails harmlessly when a test starts the viewer again
  const ViewerSettings& s = gViewer.settings;
  const SIZE outer = OuterSize(s.Width, s.Height);
  PlaceShownWindow(outer);
  gShell.window =
      CreateWindowExW(kWindowExStyle, kWindowClassW, WideTitle(), kWindowStyle, gShell.shown.x,
                      gShell.shown.y, outer.cx, outer.cy, nullptr, nullptr, instance, nullptr);
  if (!gShell.window) return false;
  // The window is made with WS_EX_ACCEPTFILES, which is all that DragAcceptFiles
  // would set; calling it would load shell32 before the first picture.
  ShowWindow(gShell.window, SW_SHOWNORMAL);
  UpdateWindow(gShell.window);
  return true;
}

namespace {

void DeleteDisplays() {
  for (HBITMAP* bitmap : {&gShell.display, &gShell.flashDisplay}) {
    if (*bitmap) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
}

// Both pictures are made here, once per load or palette change; a tick only
// chooses which one the next paint shows. No timer runs while nothing flashes.
void RefreshFlash(bool loaded) {
  gShell.flashSwapped = false;
  if (loaded && gViewer.flash && gViewer.hasFlashCells) {
    gShell.flashDisplay = MakeImageBitmap(gViewer.flashImage);
    SetTimer(gShell.window, kFlashTimer, kFlashMilliseconds, nullptr);
  } else {
    KillTimer(gShell.window, kFlashTimer);
  }
}

// The file's title from comdlg32, or its own name where that refuses the name
// (Wine refuses any with '*', '[' or ']') or wants more room than there is.
void SetCurrentTitle(const char* path) {
  char* title = gViewer.title + kTitlePrefixChars;
  if (WidenText(path, gWideText, kWidePathUnits) &&
      LateGetFileTitleW(gWideText, gWideTitle, kWidePathUnits - 1) == 0 &&
      NarrowText(gWideTitle, title, kTitleBytes - kTitlePrefixChars))
    return;
  const char* name = PathLastComponent(path);
  std::memset(title, 0, kTitleBytes - kTitlePrefixChars);
  std::strncpy(title, name, kTitleBytes - kTitlePrefixChars - 1);
}

}  // namespace

void SetPageTitle(const char* path) {
  SetCurrentTitle(path);
  AppendPageTitle(gViewer.title + kTitlePrefixChars, kTitleBytes - kTitlePrefixChars);
}

namespace {

// The count of a file's pages is walked for once its page is on screen, and
// only while no key is in the queue: a held key reads each file once. The key
// that put it off may be any, a release too, so the loop asks again after every
// message until the count is taken.
bool CountPagesWhileNoKeyWaits() {
  if (gViewer.loadState != LoadState::kLoaded || !PageCountWanted() ||
      (HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY))
    return false;
  CountShownPages();
  return true;
}

}  // namespace

const wchar_t* WideTitle() {
  if (!WidenText(gViewer.title, gWideTitle, kWidePathUnits)) gWideTitle[0] = 0;
  return gWideTitle;
}

void RefreshView() {
  if (GridShown()) {
    RefreshGrid();
    return;
  }
  DeleteDisplays();
  gShell.display = MakeImageBitmap(gViewer.image);

  const bool loaded = gViewer.loadState == LoadState::kLoaded;
  RefreshFlash(loaded);
  const UINT state = MF_BYCOMMAND | (loaded ? MF_ENABLED : MF_GRAYED);
  for (int id : {IDM_SAVE, IDM_COPY, IDM_NEXT, IDM_PREV, IDM_FIRST, IDM_LAST})
    EnableMenuItem(gShell.menu, id, state);
  const ViewerSettings& s = gViewer.settings;
  CheckMenuRadioItem(gShell.menu, IDM_ON_TOP, IDM_ON_TOP, s.ZOrder == kZOrderOnTop ? IDM_ON_TOP : 0,
                     MF_BYCOMMAND);
  CheckMenuItem(gShell.menu, IDM_FLASH, MF_BYCOMMAND | (gViewer.flash ? MF_CHECKED : MF_UNCHECKED));
  // ZOrder is HWND_TOPMOST or HWND_NOTOPMOST: one call places, sizes and orders.
  const SIZE outer = OuterSize(s.Width, s.Height);
  PlaceShownWindow(outer);
  SetWindowPos(gShell.window, reinterpret_cast<HWND>(intptr_t(s.ZOrder)), gShell.shown.x,
               gShell.shown.y, outer.cx, outer.cy, SWP_SHOWWINDOW);
  RedrawWindow(gShell.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASENOW);
  // The title comes after the picture: the file's title is comdlg32's to give,
  // and the picture need not wait while that library loads.
  CountPagesWhileNoKeyWaits();
  if (loaded) SetPageTitle(gViewer.currentPath);
  SetWindowTextW(gShell.window, WideTitle());
}

namespace {

// What the work area of the window's monitor leaves for the picture once the
// frame has its share, asked for only for a picture that it may not hold.
void MeasurePictureRoom() {
  if (ShowsStandardScreen()) return;
  const RECT& work = WorkAreaOf(MonitorFromWindow(gShell.window, MONITOR_DEFAULTTONEAREST));
  const SIZE frame = OuterSize(0, 0);
  gViewer.roomWidth = work.right - work.left - frame.cx;
  gViewer.roomHeight = work.bottom - work.top - frame.cy;
}

}  // namespace

void RefreshStep() {
  MeasurePictureRoom();
  const int palette = ApplyPalette(gViewer.settings.Palette);
  const int zoom = ApplyZoom();
  MarkMenu(palette, zoom);
  // Cleared first: a refresh asked for while this one runs is not lost.
  gShell.refreshRequested = false;
  RefreshView();
}

void DispatchViewerMessage(MSG* msg) {
  // A key that the table made a command is not translated again: Alt+1 would
  // otherwise go on as WM_SYSCHAR to the default keyboard-menu handling, which
  // beeps on a window without a menu bar.
  if (!TranslateAcceleratorW(gShell.window, gShell.accelerators, msg)) {
    TranslateMessage(msg);
    DispatchMessageW(msg);
  }
  AnswerWaitingSteps();
  if (gShell.refreshRequested) {
    RefreshStep();
  } else if (gShell.shellTarget) {
    const char* target = gShell.shellTarget;
    gShell.shellTarget = nullptr;
    const WidePath wide(target);
    if (wide.ok) LateShellExecuteW(gShell.window, wide.units);
  }
  // Once the picture is on the screen, its folder is listed while it is looked at.
  if (gShell.listAhead && !gShell.refreshRequested) ListFolderOnShow();
  // The grid's title names its selected page, which the grid counts itself.
  if (!gShell.refreshRequested && !GridShown() && CountPagesWhileNoKeyWaits()) {
    SetPageTitle(gViewer.currentPath);
    SetWindowTextW(gShell.window, WideTitle());
  }
}

int RunMessageLoop() {
  RefreshStep();
  // The first picture is on the screen: its folder is listed while it is looked at.
  ListFolderOnShow();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchViewerMessage(&msg);
  return int(msg.wParam);
}

void StopViewer() {
  CloseGrid();
  ForgetFolderListing();
  ForgetKeptZip();
  DestroyMenu(gShell.menu);
  gShell.menu = nullptr;
  KillTimer(gShell.window, kFlashTimer);
  DeleteDisplays();
  SaveSettings();
  DestroyWindow(gShell.window);
  gShell.window = nullptr;
}
