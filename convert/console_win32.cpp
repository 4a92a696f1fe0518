// Messages on Windows: to a console as UTF-16 through WriteConsoleW, so that
// any name shows in the user's characters whatever the console's code page;
// to a pipe or a file as the UTF-8 bytes.
#include <cstdio>

#include "convert/console.h"
#include "convert/system_win32.h"

namespace {

constexpr int kDefaultTerminalColumns = 80;

// What PrepareConsole changed, to be given back.
UINT foundCodePage = 0;
DWORD foundMode = 0;
bool modeChanged = false;

HANDLE ErrorHandle() {
  return GetStdHandle(STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

void PrepareConsole() {
  // What the C++ library writes itself (the help, CLI11's usage errors) is
  // UTF-8 too.
  foundCodePage = GetConsoleOutputCP();
  if (foundCodePage != 0) SetConsoleOutputCP(CP_UTF8);
  // The progress bar clears its line with the escapes a terminal takes.
  const HANDLE handle = ErrorHandle();
  if (IsConsole(handle) && GetConsoleMode(handle, &foundMode))
    modeChanged = SetConsoleMode(
        handle, foundMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void RestoreConsole() {
  if (foundCodePage != 0) SetConsoleOutputCP(foundCodePage);
  if (modeChanged) SetConsoleMode(ErrorHandle(), foundMode);
}

bool ErrorsGoToTerminal() {
  return IsConsole(ErrorHandle());
}

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(ErrorHandle(), &info) && info.srWindow.Right > info.srWindow.Left)
    return info.srWindow.Right - info.srWindow.Left + 1;
  return kDefaultTerminalColumns;
}

bool WriteErrorText(const std::string& text) {
  std::fflush(stderr);
  const HANDLE handle = ErrorHandle();
  if (IsConsole(handle)) {
    const std::wstring wide = WideText(text);
    DWORD wrote = 0;
    WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &wrote, nullptr);
    return true;
  }
  size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    if (!WriteFile(handle, text.data() + done, DWORD(text.size() - done), &wrote, nullptr)) {
      const DWORD error = GetLastError();
      return error != ERROR_NO_DATA && error != ERROR_BROKEN_PIPE;
    }
    done += wrote;
  }
  return true;
}
