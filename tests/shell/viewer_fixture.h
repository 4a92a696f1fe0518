// The real viewer in this process: started as the program starts, driven through
// its own message loop step, stopped as the program stops.
#ifndef MIRN_TESTS_SHELL_VIEWER_FIXTURE_H
#define MIRN_TESTS_SHELL_VIEWER_FIXTURE_H

#include <windows.h>

#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/settings.h"
#include "viewer/viewer_state.h"
#include "shell/app.h"
#include "shell/commands.h"
#include "shell/image_bitmap.h"
#include "shell/paging.h"
#include "shell/replace_file.h"
#include "shell/report_failure.h"
#include "shell/shell_state.h"
#include "shell/window.h"
#include "shell/window_place.h"
#include "core/win32/win32_io.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace shelltest {

inline void DeleteSettings() {
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

inline void StoreSettings(const ViewerSettings& s) {
  HKEY key;
  RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key);
  RegSetValueExA(key, kSettingsValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&s), sizeof s);
  RegCloseKey(key);
}

inline std::vector<uint8_t> StoredSettings() {
  std::vector<uint8_t> bytes(64);
  HKEY key;
  DWORD size = DWORD(bytes.size()), type = 0;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  if (RegQueryValueExA(key, kSettingsValue, nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS ||
      type != REG_BINARY)
    size = 0;
  RegCloseKey(key);
  bytes.resize(size);
  return bytes;
}

// A folder's last-write time an hour back, as a folder of a collection has it:
// a time that recent would leave a listing unproven.
inline void SettleFolder(const std::string& folder) {
  HANDLE h = CreateFileW(wintest::Wide(folder).c_str(), FILE_WRITE_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= 3600ULL * 10000000ULL;
  const FILETIME past = {t.LowPart, t.HighPart};
  EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &past));
  CloseHandle(h);
}

// Runs every queued message through the viewer's loop step, and, unless told
// not to, the messages that come until the listing thread has answered the
// viewer's listing of a folder (within 20 seconds). Returns true once a WM_QUIT
// came, with its wParam in *code.
inline bool Pump(int* code = nullptr, bool awaitListing = true) {
  MSG msg;
  bool quit = false;
  const DWORD start = GetTickCount();
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        if (code) *code = int(msg.wParam);
        continue;
      }
      DispatchViewerMessage(&msg);
    }
    if (!awaitListing || !IsListingFolderAhead() || GetTickCount() - start > 20000) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLPOSTMESSAGE);
  }
  return quit;
}

// Something to do from inside a modal loop (a menu or a dialog), by timer.
class ModalAction {
 public:
  // The action is called on every tick until it returns true.
  explicit ModalAction(std::function<bool()> action) {
    Current() = std::move(action);
    timer_ = SetTimer(nullptr, 0, 30, Tick);
  }
  ~ModalAction() {
    KillTimer(nullptr, timer_);
    Current() = nullptr;
  }
  ModalAction(const ModalAction&) = delete;
  ModalAction& operator=(const ModalAction&) = delete;

 private:
  static std::function<bool()>& Current() {
    static std::function<bool()> action;
    return action;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (Current() && Current()()) Current() = nullptr;
  }
  UINT_PTR timer_;
};

struct ThreadWindowSearch {
  const char* className;
  HWND found;
};

inline BOOL CALLBACK MatchThreadWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ThreadWindowSearch*>(param);
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, search->className) != 0 || !IsWindowVisible(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// A visible window of the class made by this thread, or null: never one of
// another program on the same desktop.
inline HWND VisibleThreadWindow(const char* className) {
  ThreadWindowSearch search{className, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchThreadWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The popup menu window while a menu is open, or null.
inline HWND OpenMenuWindow() {
  return VisibleThreadWindow("#32768");
}

// Closes the next menu that opens and records where it opened.
struct MenuCloser {
  POINT at{-1, -1};
  bool opened = false;
  ModalAction action{[this] {
    HWND menu = OpenMenuWindow();
    if (!menu) return false;
    RECT r;
    GetWindowRect(menu, &r);
    at = POINT{r.left, r.top};
    opened = true;
    EndMenu();
    return true;
  }};
};

// Closes any dialog that opens, noting that it did.
struct DialogWatch {
  bool opened = false;
  ModalAction action{[this] {
    HWND dialog = VisibleThreadWindow("#32770");
    if (!dialog) return false;
    opened = true;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  }};
};

class ViewerTest : public testing::Test {
 protected:
  void SetUp() override { DeleteSettings(); }
  void TearDown() override {
    if (gShell.window) Stop();
  }

  // Starts the viewer on a command line; an empty start opens its menu, which
  // is closed again and recorded in emptyStartMenu.
  void Start(const std::string& argument, bool quoted = true) {
    const std::string line =
        "\"mirn.exe\"" +
        (argument.empty() ? std::string() : " " + (quoted ? "\"" + argument + "\"" : argument));
    ASSERT_TRUE(StartViewer(GetModuleHandleA(nullptr), line.c_str()));
    MenuCloser closer;
    RefreshStep();
    ListFolderOnShow();  // as the program's loop does once the picture is up
    // The empty start's menu opens from a message the refresh posts. The
    // folder's listing goes on meanwhile, as it does in the program.
    Pump(nullptr, false);
    emptyStartMenu = closer.opened ? closer.at : POINT{-1, -1};
  }

  void Stop() {
    StopViewer();
    Pump();  // the quit that WM_DESTROY posts
  }

  void Command(int id) {
    SendMessageA(gShell.window, WM_COMMAND, id, 0);
    Pump();
    if (gShell.refreshRequested) RefreshStep();
  }

  std::string WindowTitle() {
    wchar_t text[1024] = {};
    GetWindowTextW(gShell.window, text, 1024);
    return wintest::Utf8(text);
  }

  RECT WindowRect() {
    RECT r;
    GetWindowRect(gShell.window, &r);
    return r;
  }

  POINT emptyStartMenu{-1, -1};
};

// The pixels of a bitmap as top-down 0x00RRGGBB.
inline std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = wintest::TopDown32(width, height);
  std::vector<uint32_t> pixels(size_t(width) * height);
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (rows != height) pixels.clear();
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// How many pixels of a 256 x 192 bitmap differ from the screen in a palette.
inline int CountWrongPixels(const std::vector<uint32_t>& pixels, const std::vector<uint8_t>& screen,
                            int palette) {
  if (pixels.size() != 256u * 192u) return -1;
  int wrong = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const ref::Rgb c = ref::PaletteColour(palette, ref::PixelColour(screen.data(), x, y));
      const uint32_t want = uint32_t(c.r) << 16 | c.g << 8 | c.b;
      wrong += pixels[size_t(y) * 256 + x] != want;
    }
  }
  return wrong;
}

// What is on the screen inside a window's client area, as top-down 0x00RRGGBB.
inline std::vector<uint32_t> ScreenPixelsOfClient(HWND window, SIZE* size) {
  RECT client;
  GetClientRect(window, &client);
  *size = SIZE{client.right, client.bottom};
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  std::vector<uint32_t> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, size->cx, size->cy);
  HGDIOBJ old = SelectObject(memory, copy);
  const bool copied =
      BitBlt(memory, 0, 0, size->cx, size->cy, screen, origin.x, origin.y, SRCCOPY) != 0;
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (copied) pixels = BitmapPixels(copy, size->cx, size->cy);
  DeleteObject(copy);
  return pixels;
}

// A drop of the given files as the shell makes it.
// A drop as Explorer makes it: the names (UTF-8 here) in UTF-16.
inline HDROP MakeDrop(const std::vector<std::string>& files) {
  std::vector<std::wstring> wide;
  size_t bytes = sizeof(DROPFILES) + sizeof(wchar_t);
  for (const auto& f : files) {
    wide.push_back(wintest::Wide(f));
    bytes += (wide.back().size() + 1) * sizeof(wchar_t);
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* p = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(drop) + sizeof(DROPFILES));
  for (const auto& f : wide) {
    std::memcpy(p, f.c_str(), (f.size() + 1) * sizeof(wchar_t));
    p += f.size() + 1;
  }
  GlobalUnlock(block);
  return static_cast<HDROP>(block);
}

// What a file dialog was given as its file, and its answer put in its place
// (false when it does not fit), both in UTF-8.
inline std::string DialogFile(const OPENFILENAMEW* dialog) {
  return dialog->lpstrFile ? wintest::Utf8(dialog->lpstrFile) : std::string();
}

inline bool AnswerDialog(OPENFILENAMEW* dialog, const std::string& answer) {
  const std::wstring wide = wintest::Wide(answer);
  if (wide.size() + 1 > dialog->nMaxFile) return false;
  std::memcpy(dialog->lpstrFile, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  return true;
}

inline std::vector<uint8_t> TestCard() {
  return wintest::ReadBytes(MIRN_SOURCE_DIR "/samples/testcard.scr");
}

inline std::string TestCardPath() {
  std::string p = MIRN_SOURCE_DIR "/samples/testcard.scr";
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

}  // namespace shelltest

#endif
