// Functions of comdlg32 and shell32, bound on first use. Both libraries bring a
// tail of others with them (comctl32, shlwapi, the print spooler...), whose
// loading would otherwise come before the first picture is on the screen.
#ifndef MIRN_SHELL_LATE_BOUND_H
#define MIRN_SHELL_LATE_BOUND_H

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>

// A DLL of the system folder, never one that the current directory or the
// search path offers under the same name.
HMODULE LoadSystemLibrary(const char* name);

// A function of a DLL of the system folder, or null where either is missing.
template <typename Function>
Function BindSystemFunction(const char* library, const char* name) {
  HMODULE module = LoadSystemLibrary(library);
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

BOOL LateGetOpenFileNameW(OPENFILENAMEW* dialog);
BOOL LateGetSaveFileNameW(OPENFILENAMEW* dialog);
short LateGetFileTitleW(const wchar_t* path, wchar_t* title, WORD units);
UINT LateDragQueryFileW(HDROP drop, UINT index, wchar_t* file, UINT units);
void LateDragFinish(HDROP drop);
HINSTANCE LateShellExecuteW(HWND window, const wchar_t* file);

// What the tests put in the place of the dialogs and the shell's launch, to see
// what the viewer asks of them without a dialog or another program coming up.
// Null gives the system's own back.
using FileDialogFunction = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
using ShellExecuteFunction = decltype(&::ShellExecuteW);
void SetFileDialogsForTests(FileDialogFunction open, FileDialogFunction save);
void SetShellExecuteForTests(ShellExecuteFunction launch);

// From Windows 10 1607 on: FALSE and 0 where the system lacks them.
BOOL LateAdjustWindowRectExForDpi(RECT* rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi);
UINT LateGetDpiForWindow(HWND window);

#endif
