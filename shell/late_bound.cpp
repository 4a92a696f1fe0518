// Binding comdlg32 and shell32 on first use, from the system folder only: the
// current directory is whatever folder of pictures the user browsed to. The
// per-monitor DPI functions of user32 are bound the same way, since older
// systems lack them.
#include "shell/late_bound.h"

#include <cstring>

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + std::strlen(name) >= MAX_PATH) return nullptr;
  path[length] = '\\';
  std::strcpy(path + length + 1, name);
  return LoadLibraryA(path);
}

namespace {

// Each function is looked up once, at its first call.
#define MIRN_LATE(library, function) \
  static const auto bound = BindSystemFunction<decltype(&::function)>(library, #function)

constexpr char kDialogs[] = "comdlg32.dll";
constexpr char kShell[] = "shell32.dll";
constexpr char kUser[] = "user32.dll";

FileDialogFunction gOpenForTests, gSaveForTests;
ShellExecuteFunction gShellExecuteForTests;

}  // namespace

void SetFileDialogsForTests(FileDialogFunction open, FileDialogFunction save) {
  gOpenForTests = open;
  gSaveForTests = save;
}

void SetShellExecuteForTests(ShellExecuteFunction launch) {
  gShellExecuteForTests = launch;
}

BOOL LateGetOpenFileNameW(OPENFILENAMEW* dialog) {
  if (gOpenForTests) return gOpenForTests(dialog);
  MIRN_LATE(kDialogs, GetOpenFileNameW);
  return bound ? bound(dialog) : FALSE;
}

BOOL LateGetSaveFileNameW(OPENFILENAMEW* dialog) {
  if (gSaveForTests) return gSaveForTests(dialog);
  MIRN_LATE(kDialogs, GetSaveFileNameW);
  return bound ? bound(dialog) : FALSE;
}

short LateGetFileTitleW(const wchar_t* path, wchar_t* title, WORD units) {
  MIRN_LATE(kDialogs, GetFileTitleW);
  return bound ? bound(path, title, units) : short(-1);
}

UINT LateDragQueryFileW(HDROP drop, UINT index, wchar_t* file, UINT units) {
  MIRN_LATE(kShell, DragQueryFileW);
  return bound ? bound(drop, index, file, units) : 0;
}

void LateDragFinish(HDROP drop) {
  MIRN_LATE(kShell, DragFinish);
  if (bound) bound(drop);
}

HINSTANCE LateShellExecuteW(HWND window, const wchar_t* file) {
  if (gShellExecuteForTests)
    return gShellExecuteForTests(window, nullptr, file, nullptr, nullptr, SW_SHOWNORMAL);
  MIRN_LATE(kShell, ShellExecuteW);
  return bound ? bound(window, nullptr, file, nullptr, nullptr, SW_SHOWNORMAL) : nullptr;
}

BOOL LateAdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  static const auto bound = BindSystemFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>(
      kUser, "AdjustWindowRectExForDpi");
  return bound ? bound(rect, style, menu, exStyle, dpi) : FALSE;
}

UINT LateGetDpiForWindow(HWND window) {
  static const auto bound = BindSystemFunction<UINT(WINAPI*)(HWND)>(kUser, "GetDpiForWindow");
  return bound ? bound(window) : 0;
}
