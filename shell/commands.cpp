// What each menu entry and shortcut does once its WM_COMMAND arrives. Handlers
// change the state and leave requests; the main loop redraws and launches.
#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

#include <cstring>

#include "core/command_line.h"
#include "core/neighbour.h"
#include "core/save_name.h"
#include "core/viewer_state.h"
#include "core/win32_io.h"
#include "shell/app.h"
#include "shell/late_bound.h"
#include "shell/maker.h"
#include "shell/menu_ids.h"

namespace {

constexpr size_t kSchemeChars = 7;  // "mailto:" and "http://"
constexpr char kDocumentation[] = "mirn.txt";
constexpr UINT kNoNeighbourBeep = MB_ICONASTERISK;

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
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, text, bytes);
    GlobalUnlock(block);
  }
  // The clipboard owns the block only once SetClipboardData has taken it.
  if (OpenClipboard(gShell.window)) {
    EmptyClipboard();
    if (SetClipboardData(CF_TEXT, block)) block = nullptr;
    CloseClipboard();
  }
  if (block) GlobalFree(block);
}

void CopyPicture() {
  HBITMAP bitmap = MakeImageBitmap();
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

// Next, Prev and the guide work in the folder of the file last chosen in a dialog.
// The dialogs move the current directory there themselves when the user browses
// to it, but not every dialog does when a whole path is typed in.
void EnterFolderOf(const char* path) {
  char folder[kPathBytes];
  std::memcpy(folder, path, kPathBytes);
  char* name = const_cast<char*>(PathLastComponent(folder));
  if (name == folder) return;
  *name = 0;
  SetCurrentDirectoryA(folder);
}

void OpenFile() {
  char path[kPathBytes] = {};
  FillFileDialog("ZX Screen Files (*.scr;*.$c)\0*.scr;*.$c\0All Files\0*.*\0", path,
                 OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, nullptr);
  const bool chosen = LateGetOpenFileNameA(&gFileDialog) != 0;
  if (chosen) EnterFolderOf(path);
  OpenScreenPath(path, chosen);
}

void SavePicture() {
  char path[kPathBytes];
  SuggestSaveName(CurrentTitle(), path);
  // Typed names without an extension get ".bmp". A Save dialog that insists on an
  // existing file could never save a new one, so only the folder must exist.
  FillFileDialog("Bitmaps (*.bmp)\0*.bmp\0", path, OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT, "bmp");
  if (!LateGetSaveFileNameA(&gFileDialog)) return;
  EnterFolderOf(path);
  ReplaceFileContents(path, gViewer.image.bytes, kImageBytes);
}

void StepToNeighbour(int direction) {
  // The current file's own name, not its title: a title may leave out the extension.
  char name[kPathBytes];
  if (FindNeighbourFile(direction, PathLastComponent(gViewer.currentPath), name)) {
    OpenScreenPath(name, true);
  } else {
    MessageBeep(kNoNeighbourBeep);
  }
}

void StepToFolderEnd(int end) {
  char name[kPathBytes];
  if (FindFolderEndFile(end, PathLastComponent(gViewer.currentPath), name)) {
    OpenScreenPath(name, true);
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

bool ReplaceFileContents(const char* target, const void* bytes, DWORD size) {
  // A read-only file is not to be replaced; not every file system says so itself.
  const DWORD attributes = GetFileAttributesA(target);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
  // The new file is named after the target, which keeps it within MAX_PATH
  // where GetTempFileNameA would refuse a folder of more than 246 characters.
  constexpr char kSuffix[] = "~mr0";
  const size_t length = std::strlen(target);
  if (length + sizeof kSuffix > MAX_PATH) return false;
  char temporary[MAX_PATH];
  std::memcpy(temporary, target, length);
  std::memcpy(temporary + length, kSuffix, sizeof kSuffix);
  HANDLE file = INVALID_HANDLE_VALUE;
  for (char digit = '0'; digit <= '9'; ++digit) {
    temporary[length + sizeof kSuffix - 2] = digit;
    file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  bool written = WriteFile(file, bytes, size, &wrote, nullptr) && wrote == size;
  written = FlushFileBuffers(file) && written;
  written = CloseHandle(file) && written;
  if (written && MoveFileExA(temporary, target, MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileA(temporary);
  return false;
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
      StepToNeighbour(kNext);
      return;
    case IDM_PREV:
      StepToNeighbour(kPrev);
      return;
    case IDM_FIRST:
      StepToFolderEnd(kPrev);
      return;
    case IDM_LAST:
      StepToFolderEnd(kNext);
      return;
  }
}
