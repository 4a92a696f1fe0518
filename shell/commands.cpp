// What each menu entry and shortcut does once its WM_COMMAND arrives. Handlers
// change the state and leave requests; the main loop redraws and launches.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

#include "core/command_line.h"
#include "core/neighbour.h"
#include "viewer/save_name.h"
#include "viewer/viewer_state.h"
#include "core/win32/win32_io.h"
#include "shell/app.h"
#include "shell/grid.h"
#include "viewer/open_types.h"
#include "viewer/shown_page.h"
#include "viewer/viewer_io.h"
#include "shell/late_bound.h"
#include "shell/maker.h"
#include "shell/menu_ids.h"
#include "shell/png_image.h"

namespace {

constexpr size_t kSchemeChars = 7;  // "mailto:" and "http://"
constexpr char kDocumentation[] = "mirn.txt";
constexpr UINT kNoNeighbourBeep = MB_ICONASTERISK;
constexpr char kMessageCaption[] = "Mirn";
constexpr char kSaveFailed[] = "The picture could not be saved as";

struct Link {
  int id;
  const char* target;
};

const Link kLinks[] = {
    {IDM_MAIL_1, "mailto:" MIRN_MAIL_1},
    {IDM_MAIL_2, "mailto:" MIRN_MAIL_2},
    {IDM_WEB, "http://" MIRN_WEB_ADDRESS},
};

const Link kNodes[] = {{IDM_NODE_1, MIRN_NODE_1}, {IDM_NODE_2, MIRN_NODE_2}};

// One record for both dialogs: fields that are not set keep what they last held.
OPENFILENAMEW gFileDialog;
// The name the dialogs start from and give back, and the folder Open starts in.
wchar_t gDialogFile[kWidePathUnits];
wchar_t gDialogFolder[kWidePathUnits];

// The documentation's path, when it is not in the current directory.
char gDocumentationPath[kPathBytes];

void PutTextOnClipboard(const char* text) {
  const size_t bytes = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return;
  void* p = GlobalLock(block);
  // A block that could not be filled must not reach the clipboard empty.
  if (!p) {
    GlobalFree(block);
    return;
  }
  std::memcpy(p, text, bytes);
  GlobalUnlock(block);
  // The clipboard owns the block only once SetClipboardData has taken it.
  if (OpenClipboard(gShell.window)) {
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, block)) block = nullptr;
    CloseClipboard();
  }
  if (block) GlobalFree(block);
}

void CopyPicture() {
  HBITMAP bitmap = MakeImageBitmap(gViewer.image);
  if (!bitmap) return;
  if (OpenClipboard(gShell.window)) {
    EmptyClipboard();
    if (SetClipboardData(CF_BITMAP, bitmap)) bitmap = nullptr;
    CloseClipboard();
  }
  if (bitmap) DeleteObject(bitmap);
}

// The program's own texts (captions, the dialogs' filters) are ASCII: each
// byte, the zeros between a filter's captions and patterns included, is one unit.
void WidenAscii(const char* text, size_t bytes, wchar_t* wide) {
  for (size_t i = 0; i < bytes; ++i) wide[i] = wchar_t(text[i]);
}

// The dialog starts from file (UTF-8); false when that has no UTF-16 form.
bool FillFileDialog(const wchar_t* filter, const char* file, DWORD flags,
                    const wchar_t* defaultExtension) {
  // The dialogs move the current directory; the watch on the folder paged in
  // would keep that folder from being deleted or renamed meanwhile.
  ForgetFolderListing();
  gFileDialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  gFileDialog.hwndOwner = gShell.window;
  gFileDialog.hInstance = gShell.instance;
  gFileDialog.lpstrFilter = filter;
  gFileDialog.lpstrFile = gDialogFile;
  gFileDialog.nMaxFile = kWidePathUnits;
  gFileDialog.Flags = flags;
  gFileDialog.lpstrDefExt = defaultExtension;
  return WidenText(file, gDialogFile, kWidePathUnits);
}

// The name the dialog chose into path (kPathBytes).
bool TakeDialogFile(char* path) {
  return NarrowText(gDialogFile, path, kPathBytes);
}

// Each dialog comes back with the type last chosen in it; Save starts from
// Bitmaps every time.
DWORD gOpenFilterIndex = 1;

// The dialogs move the current directory as the user browses; paging stays in
// the folder of the picture on show, so the directory is put back unless a new
// picture came from elsewhere.
struct PagingFolder {
  char path[kPathBytes];
  bool known;
};

PagingFolder gPagingFolder;

const PagingFolder& KeepPagingFolder() {
  gPagingFolder.known = ReadCurrentFolder(gPagingFolder.path);
  return gPagingFolder;
}

void ReturnToPagingFolder(const PagingFolder& folder) {
  if (folder.known) EnterCurrentFolder(folder.path);
}

// The path blocks of the dialogs' answers; the window's thread alone uses them.
char gChosenPath[kPathBytes];

void OpenFile() {
  static char filter[kOpenFilterBytes];
  static wchar_t wideFilter[kOpenFilterBytes];
  if (!filter[0]) {
    MakeOpenFilter(filter, sizeof filter);
    WidenAscii(filter, sizeof filter, wideFilter);
  }
  const PagingFolder& paging = KeepPagingFolder();
  FillFileDialog(wideFilter, "", OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, nullptr);
  // The dialog starts in the folder that paging uses, not in one it remembers.
  const bool known = paging.known && WidenText(paging.path, gDialogFolder, kWidePathUnits);
  gFileDialog.lpstrInitialDir = known ? gDialogFolder : nullptr;
  gFileDialog.nFilterIndex = gOpenFilterIndex;
  bool chosen = LateGetOpenFileNameW(&gFileDialog) != 0;
  gFileDialog.lpstrInitialDir = nullptr;
  if (chosen) gOpenFilterIndex = gFileDialog.nFilterIndex;
  ReturnToPagingFolder(paging);
  chosen = chosen && TakeDialogFile(gChosenPath);
  OpenScreenPath(gChosenPath, chosen);
  // The dialog dropped the listing; the folder is listed again while the picture shows.
  gShell.listAhead = true;
}

void SavePicture() {
  char* path = gChosenPath;
  // The page's own name, numbered as the file's pages are, which a file not
  // yet counted is counted for.
  if (PageCountWanted()) CountShownPages();
  SuggestShownPageName(CurrentTitle(), path);
  // Typed names without an extension get ".bmp". A Save dialog that insists on an
  // existing file could never save a new one, so only the folder must exist.
  static const wchar_t kSaveFilter[] = L"Bitmaps (*.bmp)\0*.bmp\0PNG images (*.png)\0*.png\0";
  if (!FillFileDialog(kSaveFilter, path, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, L"bmp"))
    gDialogFile[0] = 0;
  gFileDialog.nFilterIndex = kSaveAsBmp;
  const PagingFolder& paging = KeepPagingFolder();
  bool chosen = LateGetSaveFileNameW(&gFileDialog) != 0;
  // A Save changes no picture, so paging stays where it was.
  ReturnToPagingFolder(paging);
  gShell.listAhead = true;
  if (!chosen) return;
  if (!TakeDialogFile(path)) {
    ReportFileFailure(kSaveFailed, "?", ERROR_INVALID_NAME);
    return;
  }
  // The one record both dialogs share used to bring Open back to its first type
  // after a Save; so it still does.
  gOpenFilterIndex = 1;
  // The BMP is the image itself; a PNG is made from it for this save alone.
  const void* bytes = gViewer.image.bytes;
  DWORD size = gViewer.image.size;
  void* png = nullptr;
  bool saved = true;
  if (SavesAsPng(path, int(gFileDialog.nFilterIndex))) {
    saved = EncodeImagePng(gViewer.image.bytes, &png, &size);
    bytes = png;
  }
  saved = saved && ReplaceFileContents(path, bytes, size);
  const DWORD error = GetLastError();
  FreePngBytes(png);
  if (!saved) ReportFileFailure(kSaveFailed, path, error);
}

// Next, Prev, First and Last: the screen the search found and read, or the beep
// of the end of the folder. The search goes by the current file's own name, not
// its title: a title may leave out the extension.
void TakeStep(PagingStep step) {
  static char name[kPathBytes];
  if (ReadPagedScreen(step, PathLastComponent(gViewer.currentPath), name)) {
    ShowReadScreen(name);
  } else {
    MessageBeep(kNoNeighbourBeep);
  }
}

// The presses that came while the folder was being listed, in order. A held
// key's presses add up as they always did; past this many, a key held for
// seconds, the rest are let go.
constexpr size_t kMostWaitingSteps = 256;

struct WaitingSteps {
  PagingStep steps[kMostWaitingSteps];
  size_t count;
};

WaitingSteps gWaiting;

// A press while the folder is listed waits for that listing, which it would
// otherwise make a second time; the window goes on answering meanwhile.
void StepTo(PagingStep step) {
  if (gWaiting.count == 0 &&
      ListFolderAhead(gShell.window, kJobDoneMessage) != ListingAhead::kListing) {
    TakeStep(step);
    return;
  }
  if (gWaiting.count < kMostWaitingSteps) gWaiting.steps[gWaiting.count++] = step;
}

const char* DocumentationTarget() {
  if (GetFileAttributesA(kDocumentation) != INVALID_FILE_ATTRIBUTES) return kDocumentation;
  // Not in the current directory: the copy beside the program.
  static wchar_t program[kWidePathUnits];
  const DWORD length = GetModuleFileNameW(nullptr, program, kWidePathUnits);
  if (length == 0 || length >= kWidePathUnits ||
      !NarrowText(program, gDocumentationPath, kPathBytes))
    return kDocumentation;
  *const_cast<char*>(PathLastComponent(gDocumentationPath)) = 0;
  if (std::strlen(gDocumentationPath) + sizeof kDocumentation > kPathBytes) return kDocumentation;
  std::strcat(gDocumentationPath, kDocumentation);
  return gDocumentationPath;
}

}  // namespace

namespace {

// A new file beside the target, under a short name of its own: a name made from
// the target's could pass the 255-character limit of a name in a drive's root
// folder, and a fixed few could all be taken by leftovers of earlier failures
// (a crash or a power cut mid-save). Names are tried in turn until one is free.
// temporary holds kWidePathUnits.
HANDLE CreateFileBeside(const wchar_t* target, wchar_t* temporary) {
  constexpr wchar_t kPrefix[] = L"~mr";
  constexpr size_t kPrefixUnits = sizeof kPrefix / sizeof kPrefix[0] - 1;
  size_t folder = 0;
  for (size_t i = 0; target[i]; ++i) {
    if (target[i] == L'\\' || target[i] == L'/' || target[i] == L':') folder = i + 1;
  }
  // The whole path stays within the longest the system takes.
  const size_t room = kWidePathUnits - 1 - folder;
  if (folder >= kWidePathUnits - 1 || room < kPrefixUnits + 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  const size_t digits = room - kPrefixUnits < 8 ? room - kPrefixUnits : 8;
  const uint64_t names = uint64_t(1) << (4 * digits);
  std::memcpy(temporary, target, folder * sizeof(wchar_t));
  std::memcpy(temporary + folder, kPrefix, kPrefixUnits * sizeof(wchar_t));
  for (uint64_t n = 0; n < names; ++n) {
    // Shortest form first: ~mr0, ~mr1, ... ~mrf, ~mr10.
    wsprintfW(temporary + folder + kPrefixUnits, L"%lx", static_cast<unsigned long>(n));
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Moves the finished new file over the target. ReplaceFileW keeps the target's
// attributes and security; where it cannot, the rename does the same job. Wine's
// ReplaceFileW keeps no attributes, and leaves a stray file of its own beside a
// target that another program holds, so the attributes go onto the new file
// first and a held target is refused before anything is moved.
bool PutInPlace(const wchar_t* temporary, const wchar_t* target, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    HANDLE held = CreateFileW(target, DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return false;
    CloseHandle(held);
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kKept) SetFileAttributesW(temporary, attributes & kKept);
    if (ReplaceFileW(target, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
      return true;
  }
  return MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

wchar_t gTemporaryFile[kWidePathUnits];

}  // namespace

bool ReplaceFileContents(const char* target, const void* bytes, DWORD size) {
  const WidePath wide(target);
  if (!wide.ok) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  // A read-only file is not to be replaced; not every file system says so itself.
  const DWORD attributes = GetFileAttributesW(wide.units);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  wchar_t* temporary = gTemporaryFile;
  HANDLE file = CreateFileBeside(wide.units, temporary);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool wroteAll = WriteFile(file, bytes, size, &wrote, nullptr);
  bool ok = wroteAll && wrote == size;
  if (wroteAll && !ok) SetLastError(ERROR_HANDLE_DISK_FULL);
  ok = ok && FlushFileBuffers(file);
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    error = GetLastError();
  }
  if (ok && PutInPlace(temporary, wide.units, attributes)) return true;
  if (ok) error = GetLastError();
  DeleteFileW(temporary);
  SetLastError(error);
  return false;
}

void ReportFileFailure(const char* what, const char* path, DWORD error) {
  static wchar_t reason[512];
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                      reason, sizeof reason / sizeof reason[0], nullptr))
    wsprintfW(reason, L"Error 0x%08lX.", static_cast<unsigned long>(error));
  // The path may be as long as the system allows: the text is put together
  // here, not by wsprintf, which stops at 1024 characters.
  static wchar_t text[kWidePathUnits + 1024];
  wchar_t* end = text;
  for (const char* p = what; *p; ++p) *end++ = wchar_t(*p);
  *end++ = L'\n';
  if (!WidenText(path, end, kWidePathUnits)) *end = 0;
  end += lstrlenW(end);
  *end++ = L'\n';
  *end++ = L'\n';
  lstrcpyW(end, reason);
  wchar_t caption[sizeof kMessageCaption];
  WidenAscii(kMessageCaption, sizeof kMessageCaption, caption);
  MessageBoxW(gShell.window, text, caption, MB_OK | MB_ICONERROR);
}

void AnswerWaitingSteps() {
  if (gWaiting.count == 0 || IsListingFolderAhead()) return;
  // A dialog dropped the listing they waited for: they wait for it made again.
  if (gShell.listAhead) ListFolderOnShow();
  if (IsListingFolderAhead()) return;
  // Each step is taken as a press would take it; one that finds nothing kept
  // lists as a press always did.
  const WaitingSteps waiting = gWaiting;
  gWaiting.count = 0;
  for (size_t i = 0; i < waiting.count; ++i) TakeStep(waiting.steps[i]);
}

void DropWaitingSteps() {
  gWaiting.count = 0;
}

void RunCommand(int id) {
  if (GridShown() && RunGridCommand(id)) return;
  ViewerSettings& s = gViewer.settings;
  switch (id) {
    case IDM_EXIT:
      PostQuitMessage(0);
      return;
    case IDM_PALETTE_1:
    case IDM_PALETTE_2:
    case IDM_PALETTE_3:
      s.Palette = id - IDM_PALETTE_1 + 1;
      RequestRefresh();
      return;
    case IDM_ZOOM_1:
    case IDM_ZOOM_2:
    case IDM_ZOOM_3:
      s.Zoom = id - IDM_ZOOM_1 + 1;
      RequestRefresh();
      return;
    case IDM_ON_TOP:
      ToggleZOrder(&s);
      RequestRefresh();
      return;
    case IDM_FLASH:
      gViewer.flash = !gViewer.flash;
      gViewer.flashChanged = true;
      RequestRefresh();
      return;
    case IDM_OPEN:
      OpenFile();
      return;
    case IDM_VERSION:
    case IDM_CREDIT:
      RequestShellTarget(DocumentationTarget());
      return;
  }
  for (const Link& link : kLinks) {
    if (link.id != id) continue;
    PutTextOnClipboard(link.target + kSchemeChars);
    RequestShellTarget(link.target);
    return;
  }
  for (const Link& node : kNodes) {
    if (node.id == id) PutTextOnClipboard(node.target);
  }
  // What is left needs a picture; the accelerators do not look at the grayed menu.
  if (gViewer.loadState != LoadState::kLoaded) return;
  switch (id) {
    case IDM_COPY:
      CopyPicture();
      return;
    case IDM_SAVE:
      SavePicture();
      return;
    case IDM_NEXT:
      StepTo(PagingStep::kNext);
      return;
    case IDM_PREV:
      StepTo(PagingStep::kPrev);
      return;
    case IDM_FIRST:
      StepTo(PagingStep::kFirst);
      return;
    case IDM_LAST:
      StepTo(PagingStep::kLast);
      return;
    case IDM_NEXT_FILE:
      StepTo(PagingStep::kNextFile);
      return;
    case IDM_PREV_FILE:
      StepTo(PagingStep::kPrevFile);
      return;
    case IDM_GRID:
      ShowGrid();
      return;
  }
}
