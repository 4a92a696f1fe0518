// What each menu entry and shortcut does once its WM_COMMAND arrives. Handlers
// change the state and leave requests; the main loop redraws and launches.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

#include "core/command_line.h"
#include "core/neighbour.h"
#include "core/save_name.h"
#include "viewer/viewer_state.h"
#include "core/win32_io.h"
#include "shell/app.h"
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
OPENFILENAMEA gFileDialog;

// The documentation's path, when it is not in the current directory.
char gDocumentationPath[MAX_PATH];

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

void FillFileDialog(const char* filter, char* file, DWORD flags, const char* defaultExtension) {
  // The dialogs move the current directory; the watch on the folder paged in
  // would keep that folder from being deleted or renamed meanwhile.
  ForgetFolderListing();
  gFileDialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  gFileDialog.hwndOwner = gShell.window;
  gFileDialog.hInstance = gShell.instance;
  gFileDialog.lpstrFilter = filter;
  gFileDialog.lpstrFile = file;
  gFileDialog.nMaxFile = kPathBytes;
  gFileDialog.Flags = flags;
  gFileDialog.lpstrDefExt = defaultExtension;
}

// Each dialog comes back with the type last chosen in it; Save starts from
// Bitmaps every time.
DWORD gOpenFilterIndex = 1;

// The dialogs move the current directory as the user browses; paging stays in
// the folder of the picture on show, so the directory is put back unless a new
// picture came from elsewhere.
struct PagingFolder {
  char path[MAX_PATH];
  bool known;
};

PagingFolder KeepPagingFolder() {
  PagingFolder folder;
  const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder.path);
  folder.known = length > 0 && length < MAX_PATH;
  return folder;
}

void ReturnToPagingFolder(const PagingFolder& folder) {
  if (folder.known) SetCurrentDirectoryA(folder.path);
}

void OpenFile() {
  static char filter[kOpenFilterBytes];
  if (!filter[0]) MakeOpenFilter(filter, sizeof filter);
  char path[kPathBytes] = {};
  const PagingFolder paging = KeepPagingFolder();
  FillFileDialog(filter, path, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, nullptr);
  // The dialog starts in the folder that paging uses, not in one it remembers.
  gFileDialog.lpstrInitialDir = paging.known ? paging.path : nullptr;
  gFileDialog.nFilterIndex = gOpenFilterIndex;
  const bool chosen = LateGetOpenFileNameA(&gFileDialog) != 0;
  gFileDialog.lpstrInitialDir = nullptr;
  if (chosen) gOpenFilterIndex = gFileDialog.nFilterIndex;
  ReturnToPagingFolder(paging);
  OpenScreenPath(path, chosen);
}

void SavePicture() {
  char path[kPathBytes];
  // The page's own name, numbered as the file's pages are, which a file not
  // yet counted is counted for.
  if (PageCountWanted()) ShowPageCount();
  SuggestShownPageName(CurrentTitle(), path);
  // Typed names without an extension get ".bmp". A Save dialog that insists on an
  // existing file could never save a new one, so only the folder must exist.
  FillFileDialog("Bitmaps (*.bmp)\0*.bmp\0PNG images (*.png)\0*.png\0", path,
                 OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, "bmp");
  gFileDialog.nFilterIndex = kSaveAsBmp;
  const PagingFolder paging = KeepPagingFolder();
  const bool chosen = LateGetSaveFileNameA(&gFileDialog) != 0;
  // A Save changes no picture, so paging stays where it was.
  ReturnToPagingFolder(paging);
  if (!chosen) return;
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
void StepTo(PagingStep step) {
  char name[kPathBytes];
  if (ReadPagedScreen(step, PathLastComponent(gViewer.currentPath), name)) {
    ShowReadScreen(name);
  } else {
    MessageBeep(kNoNeighbourBeep);
  }
}

const char* DocumentationTarget() {
  if (GetFileAttributesA(kDocumentation) != INVALID_FILE_ATTRIBUTES) return kDocumentation;
  // Not in the current directory: the copy beside the program.
  char program[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return kDocumentation;
  *const_cast<char*>(PathLastComponent(program)) = 0;
  if (std::strlen(program) + sizeof kDocumentation > MAX_PATH) return kDocumentation;
  std::strcpy(gDocumentationPath, program);
  std::strcat(gDocumentationPath, kDocumentation);
  return gDocumentationPath;
}

}  // namespace

namespace {

// A new file beside the target, under a short name of its own: a name made from
// the target's could pass the 255-character limit of a name in a drive's root
// folder, and a fixed few could all be taken by leftovers of earlier failures
// (a crash or a power cut mid-save). Names are tried in turn until one is free.
HANDLE CreateFileBeside(const char* target, char* temporary) {
  constexpr char kPrefix[] = "~mr";
  constexpr size_t kPrefixChars = sizeof kPrefix - 1;
  const size_t folder = size_t(PathLastComponent(target) - target);
  // The whole path stays below MAX_PATH; a target of at most 255 characters
  // leaves room for at least two digits.
  const size_t room = MAX_PATH - 1 - folder;
  if (room < kPrefixChars + 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  const size_t digits = room - kPrefixChars < 8 ? room - kPrefixChars : 8;
  const uint64_t names = uint64_t(1) << (4 * digits);
  std::memcpy(temporary, target, folder);
  std::memcpy(temporary + folder, kPrefix, kPrefixChars);
  for (uint64_t n = 0; n < names; ++n) {
    // Shortest form first: ~mr0, ~mr1, ... ~mrf, ~mr10.
    wsprintfA(temporary + folder + kPrefixChars, "%lx", static_cast<unsigned long>(n));
    HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Moves the finished new file over the target. ReplaceFileA keeps the target's
// attributes and security; where it cannot, the rename does the same job. Wine's
// ReplaceFileA keeps no attributes, and leaves a stray file of its own beside a
// target that another program holds, so the attributes go onto the new file
// first and a held target is refused before anything is moved.
bool PutInPlace(const char* temporary, const char* target, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    HANDLE held = CreateFileA(target, DELETE | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return false;
    CloseHandle(held);
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kKept) SetFileAttributesA(temporary, attributes & kKept);
    if (ReplaceFileA(target, temporary, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
      return true;
  }
  return MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

bool ReplaceFileContents(const char* target, const void* bytes, DWORD size) {
  // A read-only file is not to be replaced; not every file system says so itself.
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (std::strlen(target) > kMaxPathChars) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  char temporary[MAX_PATH];
  HANDLE file = CreateFileBeside(target, temporary);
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
  if (ok && PutInPlace(temporary, target, attributes)) return true;
  if (ok) error = GetLastError();
  DeleteFileA(temporary);
  SetLastError(error);
  return false;
}

void ReportFileFailure(const char* what, const char* path, DWORD error) {
  char reason[512];
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                      reason, sizeof reason, nullptr))
    wsprintfA(reason, "Error 0x%08lX.", static_cast<unsigned long>(error));
  char text[kPathBytes + sizeof reason + 64];
  wsprintfA(text, "%s\n%s\n\n%s", what, path, reason);
  MessageBoxA(gShell.window, text, kMessageCaption, MB_OK | MB_ICONERROR);
}

void RunCommand(int id) {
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
  }
}
