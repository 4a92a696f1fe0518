// The grid's window side: its size and place, its cells drawn, its keys, and
// its title, which names the selected page as the picture view would.
#include "shell/grid.h"

#include <cstring>

#include "core/pages/file_pages.h"
#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "core/pages/zip_pages.h"
#include "shell/app.h"
#include "shell/image_bitmap.h"
#include "shell/paging.h"
#include "shell/shell_state.h"
#include "shell/window_place.h"
#include "shell/grid_fill.h"
#include "shell/menu_ids.h"
#include "viewer/placement.h"
#include "viewer/shown_page.h"
#include "viewer/viewer_io.h"
#include "viewer/viewer_state.h"

namespace {

// Stands out from both black and white, and from every Spectrum colour.
constexpr COLORREF kSelectionColour = RGB(255, 128, 0);

struct GridWindow {
  bool shown;
  bool shaped;  // the shape has been fitted once
  GridShape shape;
  GridView view;
  int32_t x, y;                 // where the grid is placed from: where the picture was
  bool awaitingListing;         // a listing of the folder runs: the grid takes it at its end
  bool listed;                  // the names are the kept listing's, not the page's file alone
  char anchorName[kPathBytes];  // the file the pages were last found from
  int64_t countAskedAt;         // the page whose file's count was last asked for
  bool countAsked;
};

GridWindow gGrid;

// The selected page's place, copied under the lock.
struct ChosenPage {
  GridPage page;
  char name[kPathBytes];
  char memberName[kPathBytes];
};

ChosenPage gChosen;

bool CopyPage(int64_t index) {
  LockGrid();
  const GridPage* page = GridPageAt(index);
  if (page) {
    gChosen.page = *page;
    std::memset(gChosen.name, 0, sizeof gChosen.name);
    std::strncpy(gChosen.name, GridFileName(page->file), sizeof gChosen.name - 1);
    const char* member = GridMemberName(*page);
    gChosen.memberName[0] = 0;
    if (member) std::strncpy(gChosen.memberName, member, sizeof gChosen.memberName - 1);
  }
  UnlockGrid();
  return page != nullptr;
}

KnownPages Known() {
  LockGrid();
  const KnownPages known = GridKnownPages();
  UnlockGrid();
  return known;
}

void UpdateTitle() {
  if (!CopyPage(gGrid.view.selected)) return;
  const GridPage& p = gChosen.page;
  // A file of several pages is counted once its page is selected and no key
  // waits, as the picture view counts it.
  if (p.member == kNoMember && p.several && p.count == 0 &&
      !(gGrid.countAsked && gGrid.countAskedAt == gGrid.view.selected) &&
      !(HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY)) {
    gGrid.countAsked = true;
    gGrid.countAskedAt = gGrid.view.selected;
    CountGridPages(gGrid.view.selected);
  }
  // The picture view's own title rule, over this page for the moment.
  static ShownPage onShow;
  onShow = gPage;
  gPage.number = p.number;
  gPage.count = p.count;
  gPage.several = p.several;
  gPage.zip = p.member != kNoMember;
  gPage.member = p.member;
  gPage.inner = p.inner;
  gPage.pageNameAt = 0;
  std::memcpy(gPage.memberName, gChosen.memberName, sizeof gPage.memberName);
  SetPageTitle(gChosen.name);
  gPage = onShow;
  SetWindowTextW(gShell.window, WideTitle());
}

// After every move: the cells wanted follow the view, and all is drawn anew.
void Moved() {
  AimGridFill(gGrid.view, gGrid.shape, gViewer.settings.Palette);
  InvalidateRect(gShell.window, nullptr, FALSE);
  UpdateTitle();
}

void AddName(void* context, const char* name) {
  AddGridName(static_cast<GridNames*>(context), name);
}

// The folder's names as the listing ahead holds them, while it holds, or as
// the listing just ended made them (which answers what waited for it, as the
// presses that waited are answered); else, until a listing ends, only the
// file of the page. False when the names are the same as before: the pages
// found stay.
bool TakeListing(const char* name, uint32_t member, uint32_t inner, uint32_t number,
                 bool justListed) {
  GridNames names = {};
  const bool wasListed = gGrid.listed;
  gGrid.listed = justListed && VisitKeptListing(AddName, &names);
  gGrid.awaitingListing = false;
  if (!gGrid.listed) {
    FreeGridNames(&names);
    const ListingAhead ahead = ListFolderAhead(gShell.window, kJobDoneMessage);
    gGrid.awaitingListing = ahead == ListingAhead::kListing;
    gGrid.listed = ahead == ListingAhead::kKept && VisitKeptListing(AddName, &names);
  }
  // A folder listed again with the same names keeps the pages found in it.
  if (gGrid.listed && wasListed && SameGridNames(names)) {
    FreeGridNames(&names);
    return false;
  }
  std::memcpy(gGrid.anchorName, name, std::strlen(name) + 1);
  if (!gGrid.listed) {
    FreeGridNames(&names);
    AddGridName(&names, name);
  }
  const uint32_t file = FindGridName(names, name);
  // A file gone from the listing: the next one that is there.
  const bool present =
      file < names.count && CompareFileNames(names.bytes + names.starts[file], name) == 0;
  ResetGridPages(&names, present ? GridSeek{GridAnchor::kAt, file, member, inner, number}
                                 : GridSeek{GridAnchor::kAt, file, kNoMember, kNoMember, 0});
  return true;
}

void Reseek(const GridSeek& seek, const GridView& view) {
  ResetGridPages(nullptr, seek);
  gGrid.view = view;
  gGrid.countAsked = false;
  Moved();
}

// The first page of the next file (direction kNext) or of the previous one,
// among the pages found; else the pages are found afresh from there.
void GoToFile(int direction) {
  if (!CopyPage(gGrid.view.selected)) return;
  const uint32_t file = gChosen.page.file;
  const KnownPages known = Known();
  int64_t at = gGrid.view.selected;
  bool found = false, whole = true;
  uint32_t target = file;
  LockGrid();
  for (const GridPage* p; (p = GridPageAt(at + direction)) != nullptr; at += direction) {
    if (!found && p->file != file) {
      found = true;
      target = p->file;
      if (direction == kNext) {
        at += direction;
        break;
      }
    } else if (found && p->file != target) {
      break;
    }
  }
  // Going back, the target's first page is known only when a page of another
  // file, or the folder's start, lies before it.
  if (direction == kPrev && found) whole = GridPageAt(at + direction) || known.firstIsStart;
  UnlockGrid();
  if (found && whole) {
    MoveGridSelection(&gGrid.view, gGrid.shape, known, at - gGrid.view.selected);
    Moved();
  } else if (found) {
    Reseek(GridSeek{GridAnchor::kAt, target, kNoMember, kNoMember, 0}, GridView{0, 0});
  } else if (direction == kNext && !known.lastIsEnd) {
    Reseek(GridSeek{GridAnchor::kAt, file + 1, kNoMember, kNoMember, 0}, GridView{0, 0});
  } else if (direction == kPrev && !known.firstIsStart) {
    Reseek(GridSeek{GridAnchor::kFileBefore, file, kNoMember, kNoMember, 0}, GridView{0, 0});
  }
}

void GoToEnd(bool last) {
  const KnownPages known = Known();
  if (!last && known.firstIsStart) {
    gGrid.view = GridView{known.first, known.first};
  } else if (last && known.lastIsEnd) {
    gGrid.view = GridView{known.last - CellsShown(gGrid.shape) + 1, known.last};
  } else {
    Reseek(GridSeek{last ? GridAnchor::kLast : GridAnchor::kFirst, 0, kNoMember, kNoMember, 0},
           last ? EndGridView(gGrid.shape) : GridView{0, 0});
    return;
  }
  SettleGridView(&gGrid.view, gGrid.shape, known);
  Moved();
}

void Move(int64_t delta) {
  MoveGridSelection(&gGrid.view, gGrid.shape, Known(), delta);
  Moved();
}

// Back to the picture view on the selected page, once it is read again; a
// page that has gone leaves the picture that was on show.
void LeaveOnSelected() {
  static char path[kPathBytes];
  const bool chosen = CopyPage(gGrid.view.selected);
  if (chosen) std::memcpy(path, gChosen.name, kPathBytes);
  if (chosen &&
      ReadChosenPage(path, gChosen.page.member, gChosen.page.inner, gChosen.page.number)) {
    ShowReadScreen(path);
  } else {
    CloseGrid();
    RequestRefresh();
  }
}

// Save and Copy act on the selected page: it becomes the one on show.
void TakeSelectedPage() {
  static char path[kPathBytes];
  if (!CopyPage(gGrid.view.selected)) return;
  std::memcpy(path, gChosen.name, kPathBytes);
  if (!ReadChosenPage(path, gChosen.page.member, gChosen.page.inner, gChosen.page.number)) return;
  std::memcpy(gViewer.currentPath, path, kPathBytes);
  DecodeScreen();
  ApplyPalette(gViewer.settings.Palette);
  SetPageTitle(gViewer.currentPath);
}

// Every page of the folder is known: found from end to end in the folder's
// names as listed, not in the page's own file alone.
bool WholeFolderKnown(const KnownPages& known) {
  return gGrid.listed && known.firstIsStart && known.lastIsEnd;
}

// The columns and rows the work area holds, fewer where every page is known
// and they fill fewer. Until then the shape stays: a grid that shrank while
// its pages were found again would only grow back.
GridShape FittedShape(const KnownPages& known, const RECT& work) {
  const SIZE frame = OuterSize(0, 0);
  return FitGridShape(work.right - work.left - frame.cx, work.bottom - work.top - frame.cy,
                      WholeFolderKnown(known) ? known.last - known.first + 1 : kPagesUnknown);
}

// The pages are found afresh in the folder's names as listed now, from the
// selected one, which keeps its cell's place; from the file they were found
// from before when none is found yet.
void RetakeListing(bool justListed) {
  static char name[kPathBytes];
  int64_t place = gGrid.view.selected - gGrid.view.top;
  uint32_t member = kNoMember, inner = kNoMember, number = 0;
  if (CopyPage(gGrid.view.selected)) {
    std::memcpy(name, gChosen.name, kPathBytes);
    member = gChosen.page.member;
    inner = gChosen.page.inner;
    number = gChosen.page.number;
  } else {
    std::memcpy(name, gGrid.anchorName, kPathBytes);
    place = 0;
  }
  if (!TakeListing(name, member, inner, number, justListed)) return;
  gGrid.view = GridView{-place, 0};
  gGrid.countAsked = false;
  Moved();
}

// The one placement of the grid's window, from where the picture was.
ShownPosition PlaceGridWindow(SIZE outer, const RECT& work) {
  return PlaceInsideArea(gGrid.x, gGrid.y, outer.cx, outer.cy,
                         ScreenRect{work.left, work.top, work.right, work.bottom});
}

}  // namespace

bool GridShown() {
  return gGrid.shown;
}

void ShowGrid() {
  if (gViewer.loadState != LoadState::kLoaded || gGrid.shown) return;
  // Presses that waited for a listing belong to the picture view.
  DropWaitingSteps();
  KillTimer(gShell.window, kFlashTimer);
  gShell.flashSwapped = false;
  std::memset(&gGrid, 0, sizeof gGrid);
  gShell.leaveOtherView = CloseGrid;
  gGrid.x = gShell.shown.x;
  gGrid.y = gShell.shown.y;
  if (!StartGridFill(gShell.window)) {
    StopGridFill();
    return;
  }
  gGrid.shown = true;
  TakeListing(PathLastComponent(gViewer.currentPath), gPage.zip ? gPage.member : kNoMember,
              gPage.zip ? gPage.inner : kNoMember, gPage.number, false);
  SetTimer(gShell.window, kGridWatchTimer, kGridWatchMilliseconds, nullptr);
  CheckMenuItem(gShell.menu, IDM_GRID, MF_BYCOMMAND | MF_CHECKED);
  RefreshGrid();
}

void CloseGrid() {
  if (!gGrid.shown) return;
  gGrid.shown = false;
  KillTimer(gShell.window, kGridWatchTimer);
  StopGridFill();
  CheckMenuItem(gShell.menu, IDM_GRID, MF_BYCOMMAND | MF_UNCHECKED);
}

void RefreshGrid() {
  if (!gGrid.shown) return;
  const KnownPages known = Known();
  const RECT& work = WorkAreaOf(MonitorFromWindow(gShell.window, MONITOR_DEFAULTTONEAREST));
  if (WholeFolderKnown(known) || !gGrid.shaped) gGrid.shape = FittedShape(known, work);
  gGrid.shaped = true;
  SettleGridView(&gGrid.view, gGrid.shape, known);
  const SIZE outer = OuterSize(GridClientWidth(gGrid.shape), GridClientHeight(gGrid.shape));
  gShell.shown = PlaceGridWindow(outer, work);
  const ViewerSettings& s = gViewer.settings;
  SetWindowPos(gShell.window, reinterpret_cast<HWND>(intptr_t(s.ZOrder)), gShell.shown.x,
               gShell.shown.y, outer.cx, outer.cy, SWP_SHOWWINDOW);
  CheckMenuRadioItem(gShell.menu, IDM_ON_TOP, IDM_ON_TOP, s.ZOrder == kZOrderOnTop ? IDM_ON_TOP : 0,
                     MF_BYCOMMAND);
  CheckMenuItem(gShell.menu, IDM_FLASH, MF_BYCOMMAND | (gViewer.flash ? MF_CHECKED : MF_UNCHECKED));
  Moved();
}

void TakeGridFill() {
  if (!gGrid.shown) return;
  LockGrid();
  TakeGridMessage();
  const KnownPages known = GridKnownPages();
  for (int place = 0; place < CellsShown(gGrid.shape); ++place) {
    GridPage* page = GridPageAt(gGrid.view.top + place);
    if (!page || !page->fresh) continue;
    page->fresh = false;
    const CellOrigin at = CellOriginAt(gGrid.shape, place);
    const RECT cell = {at.x, at.y, at.x + kCellWidth, at.y + kCellHeight};
    InvalidateRect(gShell.window, &cell, FALSE);
  }
  UnlockGrid();
  if (WholeFolderKnown(known)) {
    const RECT& work = WorkAreaOf(MonitorFromWindow(gShell.window, MONITOR_DEFAULTTONEAREST));
    const GridShape fitted = FittedShape(known, work);
    if (fitted.cols != gGrid.shape.cols || fitted.rows != gGrid.shape.rows) {
      RefreshGrid();
      return;
    }
  }
  const GridView before = gGrid.view;
  SettleGridView(&gGrid.view, gGrid.shape, known);
  if (before.top != gGrid.view.top || before.selected != gGrid.view.selected) {
    Moved();
    return;
  }
  UpdateTitle();
}

bool RunGridCommand(int id) {
  switch (id) {
    case IDM_GRID:
      LeaveOnSelected();
      return true;
    case IDM_NEXT:
      Move(1);
      return true;
    case IDM_PREV:
      Move(-1);
      return true;
    case IDM_FIRST:
      GoToEnd(false);
      return true;
    case IDM_LAST:
      GoToEnd(true);
      return true;
    case IDM_NEXT_FILE:
      GoToFile(kNext);
      return true;
    case IDM_PREV_FILE:
      GoToFile(kPrev);
      return true;
    case IDM_SAVE:
    case IDM_COPY:
      TakeSelectedPage();
      return false;
  }
  return false;
}

bool GridKeyDown(WPARAM key) {
  switch (key) {
    case VK_RIGHT:
      Move(1);
      return true;
    case VK_LEFT:
      Move(-1);
      return true;
    case VK_DOWN:
      Move(gGrid.shape.cols);
      return true;
    case VK_UP:
      Move(-gGrid.shape.cols);
      return true;
    case VK_NEXT:
    case VK_PRIOR:
      PageGridView(&gGrid.view, gGrid.shape, Known(), key == VK_NEXT ? 1 : -1);
      Moved();
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      LeaveOnSelected();
      return true;
  }
  return false;
}

void SelectGridCellAt(int x, int y) {
  const int place = CellPlaceAt(gGrid.shape, x, y);
  if (place < 0) return;
  const int64_t index = gGrid.view.top + place;
  const KnownPages known = Known();
  if (index < known.first || index > known.last) return;
  gGrid.view.selected = index;
  Moved();
}

void DragGrid(int dx, int dy) {
  gGrid.x = gShell.shown.x + dx;
  gGrid.y = gShell.shown.y + dy;
  gShell.shown = ShownPosition{gGrid.x, gGrid.y};
  SetWindowPos(gShell.window, HWND_TOP, gGrid.x, gGrid.y, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

void ScrollGrid(int rows) {
  ScrollGridRows(&gGrid.view, gGrid.shape, Known(), rows);
  Moved();
}

void PaintGrid(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  LockGrid();
  for (int place = 0; place < CellsShown(gGrid.shape); ++place) {
    const GridPage* page = GridPageAt(gGrid.view.top + place);
    const CellPicture* cell = page ? page->cell : nullptr;
    if (!cell || cell->width == 0) continue;
    const CellOrigin at = CellOriginAt(gGrid.shape, place);
    // Centred in its cell; what the picture leaves is the window's background.
    const int left = at.x + (kCellWidth - cell->width) / 2;
    const int top = at.y + (kCellHeight - cell->height) / 2;
    info.biWidth = cell->width;
    info.biHeight = -cell->height;
    SetDIBitsToDevice(dc, left, top, DWORD(cell->width), DWORD(cell->height), 0, 0, 0,
                      UINT(cell->height), cell->pixels, reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS);
    ExcludeClipRect(dc, left, top, left + cell->width, top + cell->height);
  }
  UnlockGrid();
  const int64_t place = gGrid.view.selected - gGrid.view.top;
  if (place >= 0 && place < CellsShown(gGrid.shape)) {
    const CellOrigin at = CellOriginAt(gGrid.shape, int(place));
    const RECT frame = {at.x - kSelectionFrame, at.y - kSelectionFrame,
                        at.x + kCellWidth + kSelectionFrame, at.y + kCellHeight + kSelectionFrame};
    // The cell itself was painted or is background: the frame is what is left.
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, at.x, at.y, at.x + kCellWidth, at.y + kCellHeight);
    HBRUSH brush = CreateSolidBrush(kSelectionColour);
    FillRect(dc, &frame, brush);
    DeleteObject(brush);
    RestoreDC(dc, saved);
    // The cell's own background, where no picture covers it.
    const RECT inside = {at.x, at.y, at.x + kCellWidth, at.y + kCellHeight};
    FillRect(dc, &inside, GetSysColorBrush(COLOR_BTNFACE));
    ExcludeClipRect(dc, frame.left, frame.top, frame.right, frame.bottom);
  }
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  EndPaint(window, &ps);
}

bool GridViewDrawn() {
  if (!gGrid.shown) return false;
  bool drawn = true;
  LockGrid();
  const KnownPages known = GridKnownPages();
  for (int place = 0; drawn && place < CellsShown(gGrid.shape); ++place) {
    const int64_t index = gGrid.view.top + place;
    const GridPage* page = GridPageAt(index);
    const bool none =
        (index > known.last && known.lastIsEnd) || (index < known.first && known.firstIsStart);
    drawn = none || (page && page->cell && !page->fresh);
  }
  drawn = drawn && GridPageAt(gGrid.view.selected) != nullptr;
  UnlockGrid();
  return drawn && !GetUpdateRect(gShell.window, nullptr, FALSE);
}

bool OnGridTimer(WPARAM id) {
  if (id != kGridWatchTimer) return false;
  if (!gGrid.shown || IsListingFolderAhead()) return true;
  // The folder listed again since its names were taken, or never yet taken:
  // they are taken now.
  const ListingAhead ahead = ListFolderAhead(gShell.window, kJobDoneMessage);
  if (ahead == ListingAhead::kListing) gGrid.awaitingListing = true;
  if (ahead == ListingAhead::kKept && (gGrid.awaitingListing || !gGrid.listed))
    RetakeListing(false);
  return true;
}

void GridListingEnded() {
  if (gGrid.shown && gGrid.awaitingListing && !IsListingFolderAhead()) RetakeListing(true);
}
