// The real program as a separate process, and what a user (or a tester next to
// the user) can see and do with it from the outside: its window, the pixels it
// puts on the screen, keyboard and mouse input, its registry value and files.
#ifndef MIRN_TESTS_E2E_E2E_SUPPORT_H
#define MIRN_TESTS_E2E_E2E_SUPPORT_H

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace e2e {

// ---------------------------------------------------------------- the program

// The program under test: the first argument that is not a GoogleTest flag.
inline std::string ProgramPath() {
  const std::vector<std::string> args = testing::internal::GetArgvs();
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) != 0) return args[i];
  }
  return {};
}

inline std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

inline std::string SamplePath(const char* name) {
  return WindowsPath(std::string(MIRN_SOURCE_DIR) + "/samples/" + name);
}

// What the program shows as the title of a file: GetFileTitleA decides, as it does
// in the program; comdlg32 is loaded here because the test program does not link it.
// Paths and titles are UTF-8 here, as in the program.
inline std::string FileTitleOf(const std::string& path) {
  using GetFileTitleFn = short(WINAPI*)(LPCWSTR, LPWSTR, WORD);
  static HMODULE dialogs = LoadLibraryA("comdlg32.dll");
  static auto getFileTitle = dialogs ? reinterpret_cast<GetFileTitleFn>(reinterpret_cast<void*>(
                                           GetProcAddress(dialogs, "GetFileTitleW")))
                                     : nullptr;
  wchar_t title[MAX_PATH] = {};
  if (!getFileTitle || getFileTitle(wintest::Wide(path).c_str(), title, MAX_PATH) != 0) return "?";
  return wintest::Utf8(title);
}

inline std::string TitleFor(const std::string& path) {
  return " Mirn - " + FileTitleOf(path);
}

constexpr char kEmptyTitle[] = " Mirn - (none)";

// ------------------------------------------------------------------- settings

// The program under test reads and writes the real key of the current user (the
// names come from core/settings.h, through win_test_support.h); every test keeps
// the user's values and puts them back (wintest::KeptUserSettings).
using wintest::KeptUserSettings;

constexpr int32_t kOnTop = -1, kNormal = -2;

// The stored record: seven little-endian 32-bit integers.
struct Record {
  int32_t x, y, palette, zorder, zoom, width, height;
};

constexpr Record kDefaults = {500, 100, 1, kNormal, 1, 256, 192};

inline Record RecordAt(int32_t x, int32_t y, int32_t palette = 1, int32_t zoom = 1,
                       int32_t zorder = kNormal) {
  return Record{x, y, palette, zorder, zoom, 256 * zoom, 192 * zoom};
}

inline std::vector<uint8_t> BytesOf(const Record& r) {
  const int32_t fields[7] = {r.x, r.y, r.palette, r.zorder, r.zoom, r.width, r.height};
  std::vector<uint8_t> bytes(28);
  for (int i = 0; i < 7; ++i) {
    for (int b = 0; b < 4; ++b) bytes[size_t(i) * 4 + b] = uint8_t(uint32_t(fields[i]) >> (8 * b));
  }
  return bytes;
}

inline void DeleteSettings() {
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

inline void StoreSettings(const Record& r) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key));
  const std::vector<uint8_t> bytes = BytesOf(r);
  EXPECT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, kSettingsValue, 0, REG_BINARY, bytes.data(), DWORD(bytes.size())));
  RegCloseKey(key);
}

// The stored value and its type; empty when there is none.
inline std::vector<uint8_t> StoredSettings(DWORD* type = nullptr) {
  std::vector<uint8_t> bytes(256);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  DWORD size = DWORD(bytes.size()), got = 0;
  if (RegQueryValueExA(key, kSettingsValue, nullptr, &got, bytes.data(), &size) != ERROR_SUCCESS)
    size = 0;
  RegCloseKey(key);
  if (type) *type = got;
  bytes.resize(size);
  return bytes;
}

// ---------------------------------------------------------------- waiting

// How long a test waits for what it expects: long enough for a loaded machine
// (two runs of the tests side by side on two cores); only a failure waits it out.
constexpr DWORD kPatienceMilliseconds = 10000;

template <class Condition>
bool WaitFor(Condition condition, DWORD milliseconds = kPatienceMilliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (condition()) return true;
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(15);
  }
}

// ---------------------------------------------------------------- windows

inline std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

struct WindowSearch {
  DWORD process;
  const char* className;
  HWND except, found;
};

inline BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s->process || window == s->except || !IsWindowVisible(window) ||
      ClassOf(window) != s->className)
    return TRUE;
  s->found = window;
  return FALSE;
}

// A visible top-level window of the process with the class (other than
// except), or null.
inline HWND FindProcessWindow(DWORD process, const char* className, HWND except = nullptr) {
  WindowSearch search{process, className, except, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline std::string TitleOf(HWND window) {
  wchar_t text[1024] = {};
  GetWindowTextW(window, text, 1024);
  return wintest::Utf8(text);
}

inline RECT WindowRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

inline SIZE ClientSizeOf(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

inline bool IsTopmost(HWND window) {
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// A rectangle as "left,top widthxheight", for readable failures.
inline std::string Placement(RECT r) {
  std::ostringstream s;
  s << r.left << "," << r.top << " " << (r.right - r.left) << "x" << (r.bottom - r.top);
  return s.str();
}

// The outer rectangle of the viewer's window at a position and zoom: a 3-pixel
// frame on each side of the picture.
inline std::string PlacementFor(int x, int y, int zoom) {
  return Placement(RECT{x, y, x + 256 * zoom + 6, y + 192 * zoom + 6});
}

// --------------------------------------------------------------- the process

// One run of the viewer. Whatever a test does, the process does not outlive it.
class Viewer {
 public:
  // Starts the viewer with one argument (none when empty), in quotes unless told
  // otherwise, in a current directory (the test's own when empty), and waits for
  // its window.
  explicit Viewer(const std::string& argument, const std::string& folder = {}, bool quoted = true) {
    program_ = ProgramPath();
    std::string line = "\"" + program_ + "\"";
    if (!argument.empty()) line += quoted ? " \"" + argument + "\"" : " " + argument;
    // The command line in UTF-16, as Explorer starts a program.
    std::wstring wideLine = wintest::Wide(line);
    const std::wstring wideFolder = wintest::Wide(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(wintest::Wide(program_).c_str(), &wideLine[0], nullptr, nullptr, FALSE, 0,
                        nullptr, folder.empty() ? nullptr : wideFolder.c_str(), &startup,
                        &process_)) {
      process_ = PROCESS_INFORMATION{};
      return;
    }
    WaitForInputIdle(process_.hProcess, 5000);
    WaitFor(
        [this] { return (window_ = FindProcessWindow(process_.dwProcessId, "mirn32")) != nullptr; },
        2 * kPatienceMilliseconds);
  }

  ~Viewer() {
    if (process_.hProcess) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
        WaitForSingleObject(process_.hProcess, 5000);
      }
      CloseHandle(process_.hThread);
      CloseHandle(process_.hProcess);
    }
  }

  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  HWND window() const { return window_; }
  DWORD id() const { return process_.dwProcessId; }
  const std::string& program() const { return program_; }

  // A visible top-level window of the viewer's process of the class, or null.
  HWND Find(const char* className, HWND except = nullptr) const {
    return FindProcessWindow(id(), className, except);
  }

  bool Running() const {
    return process_.hProcess && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
  }

  // Waits for the process to end; false when it does not in time.
  bool WaitForExit(DWORD* code, DWORD milliseconds = 5000) const {
    if (!process_.hProcess || WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0)
      return false;
    return GetExitCodeProcess(process_.hProcess, code) != 0;
  }

 private:
  std::string program_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// Every viewer test starts from a registry without the value, and leaves the
// user's values as they were before it.
class ViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string program = ProgramPath();
    ASSERT_FALSE(program.empty()) << "give the path of mirn.exe as the first argument";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(program.c_str())) << program;
    DeleteSettings();
    card_ = wintest::ReadBytes(SamplePath("testcard.scr"));
    ASSERT_EQ(size_t(ref::kScreen), card_.size());
  }
  void TearDown() override { DeleteSettings(); }

  KeptUserSettings kept_;  // made before SetUp, put back after TearDown
  std::vector<uint8_t> card_;
};

#define ASSERT_VIEWER_STARTED(viewer) \
  ASSERT_NE(nullptr, (viewer).window()) << "no window of " << (viewer).program()

// ------------------------------------------------------------------ pixels

// Top-down 0x00RRGGBB pixels.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

inline uint32_t PaletteRgb(int palette, int index) {
  const ref::Rgb c = ref::PaletteColour(palette, index);
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// What the screen looks like in a palette, each pixel shown zoom x zoom.
inline Picture ExpectedPicture(const std::vector<uint8_t>& screen, int palette, int zoom) {
  Picture p;
  p.width = ref::kW * zoom;
  p.height = ref::kH * zoom;
  p.pixels.resize(size_t(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x)
      p.pixels[size_t(y) * p.width + x] =
          PaletteRgb(palette, ref::PixelColour(screen.data(), x / zoom, y / zoom));
  }
  return p;
}

// The pixels of a bitmap handle, read back as 32-bit top-down.
inline Picture BitmapPicture(HBITMAP bitmap) {
  Picture p;
  BITMAP info{};
  if (!GetObjectA(bitmap, sizeof info, &info)) return p;
  BITMAPINFO want = wintest::TopDown32(info.bmWidth, info.bmHeight);
  std::vector<uint32_t> pixels(size_t(info.bmWidth) * info.bmHeight);
  HDC dc = GetDC(nullptr);
  const int rows =
      GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), pixels.data(), &want, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (rows != info.bmHeight) return p;
  for (uint32_t& v : pixels) v &= 0xFFFFFF;
  p.width = info.bmWidth;
  p.height = info.bmHeight;
  p.pixels = std::move(pixels);
  return p;
}

// What is on the screen inside the window's client area.
inline Picture CaptureClient(HWND window) {
  const SIZE size = ClientSizeOf(window);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  Picture p;
  if (size.cx <= 0 || size.cy <= 0) return p;
  BITMAPINFO info = wintest::TopDown32(size.cx, size.cy);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    if (BitBlt(memory, 0, 0, size.cx, size.cy, screen, origin.x, origin.y, SRCCOPY)) {
      GdiFlush();
      p.width = size.cx;
      p.height = size.cy;
      const auto* src = static_cast<const uint32_t*>(bits);
      p.pixels.assign(src, src + size_t(size.cx) * size.cy);
      for (uint32_t& v : p.pixels) v &= 0xFFFFFF;
    }
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return p;
}

// Empty when equal; else how they differ.
inline std::string Difference(const Picture& got, const Picture& want) {
  std::ostringstream s;
  if (got.width != want.width || got.height != want.height) {
    s << "size " << got.width << "x" << got.height << ", expected " << want.width << "x"
      << want.height;
    return s.str();
  }
  size_t wrong = 0, first = 0;
  for (size_t i = 0; i < want.pixels.size(); ++i) {
    if (got.pixels[i] == want.pixels[i]) continue;
    if (wrong++ == 0) first = i;
  }
  if (wrong == 0) return {};
  s << wrong << " of " << want.pixels.size() << " pixels differ; first at "
    << first % size_t(want.width) << "," << first / size_t(want.width) << ": " << std::hex
    << got.pixels[first] << " instead of " << want.pixels[first];
  return s.str();
}

inline bool BringToFront(HWND window) {
  return WaitFor(
      [window] {
        if (GetForegroundWindow() == window) return true;
        SetForegroundWindow(window);
        return false;
      },
      kPatienceMilliseconds);
}

// Brings the window to the front and waits for its client area to show the
// picture, for a while: painting takes its time.
inline testing::AssertionResult ShowsPicture(HWND window, const Picture& want,
                                             DWORD milliseconds = kPatienceMilliseconds) {
  BringToFront(window);
  std::string difference;
  if (WaitFor([&] { return (difference = Difference(CaptureClient(window), want)).empty(); },
              milliseconds))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the window does not show the picture: " << difference;
}

// ------------------------------------------------------------------ input

inline INPUT KeyInput(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = WORD(MapVirtualKeyA(key, 0));  // MAPVK_VK_TO_VSC
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

// Real key strokes to the window: the keys go down in order and come up in
// reverse, as a user presses Ctrl+S. The window is brought to the front first,
// since input goes to the foreground window.
inline bool Press(HWND window, std::initializer_list<WORD> keys) {
  if (!BringToFront(window)) return false;
  std::vector<INPUT> inputs;
  for (WORD k : keys) inputs.push_back(KeyInput(k, false));
  for (auto k = keys.end(); k != keys.begin();) inputs.push_back(KeyInput(*--k, true));
  return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// A typed character, whichever key of the keyboard layout makes it.
inline bool Type(HWND window, wchar_t ch) {
  if (!BringToFront(window)) return false;
  INPUT inputs[2] = {};
  for (int i = 0; i < 2; ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wScan = WORD(ch);
    inputs[i].ki.dwFlags = KEYEVENTF_UNICODE | (i ? KEYEVENTF_KEYUP : 0);
  }
  return SendInput(2, inputs, sizeof(INPUT)) == 2;
}

inline bool SendMouse(DWORD flags, POINT at = POINT{0, 0}) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_ABSOLUTE) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = LONG((int64_t(at.x) * 65536 + w / 2) / w);
    in.mi.dy = LONG((int64_t(at.y) * 65536 + h / 2) / h);
  }
  return SendInput(1, &in, sizeof in) == 1;
}

// Moves the pointer to a screen point and waits until it is there.
inline bool MovePointer(POINT to) {
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, to);
  return WaitFor(
      [to] {
        POINT p{};
        GetCursorPos(&p);
        return std::abs(p.x - to.x) <= 1 && std::abs(p.y - to.y) <= 1;
      },
      kPatienceMilliseconds);
}

inline POINT PointerAt() {
  POINT p{};
  GetCursorPos(&p);
  return p;
}

inline POINT ClientPoint(HWND window, int x, int y) {
  POINT p{x, y};
  ClientToScreen(window, &p);
  return p;
}

// Presses Escape until the viewer's menu is gone.
inline bool CloseMenu(const Viewer& viewer) {
  return WaitFor(
      [&] {
        HWND menu = viewer.Find("#32768");
        if (!menu) return true;
        INPUT keys[2] = {KeyInput(VK_ESCAPE, false), KeyInput(VK_ESCAPE, true)};
        SendInput(2, keys, sizeof(INPUT));
        Sleep(100);
        return false;
      },
      kPatienceMilliseconds);
}

inline POINT TopLeftOf(HWND window) {
  const RECT r = WindowRectOf(window);
  return POINT{r.left, r.top};
}

// ------------------------------------------------------------------- files

// Writes a screen file of raw bytes into the folder and returns its path.
inline std::string PutFile(const wintest::TempFolder& folder, const std::string& name,
                           const std::vector<uint8_t>& bytes) {
  const std::string path = folder / name;
  EXPECT_TRUE(wintest::WriteBytes(path, bytes)) << path;
  return path;
}

inline uint32_t LittleEndian32(const std::vector<uint8_t>& bytes, size_t at) {
  if (at + 4 > bytes.size()) return 0;
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// The colour of each pixel of a 256 x 192, 4-bit, bottom-up BMP file through its
// own colour table (right after a 40-byte info header, at 54); empty when the
// file is not such a bitmap.
inline Picture DecodeBmp(const std::vector<uint8_t>& file) {
  Picture p;
  auto u32 = [&](size_t at) { return LittleEndian32(file, at); };
  if (file.size() < 118 || file[0] != 'B' || file[1] != 'M') return p;
  if (u32(14) != 40 || u32(18) != 256 || u32(22) != 192 || (u32(26) >> 16) != 4 || u32(30) != 0)
    return p;
  const uint32_t bits = u32(10);
  if (bits < 54 + 16 * 4 || size_t(bits) + 128 * 192 > file.size()) return p;
  p.width = 256;
  p.height = 192;
  p.pixels.resize(256 * 192);
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const uint8_t b = file[bits + size_t(191 - y) * 128 + x / 2];
      const int index = x % 2 ? b & 15 : b >> 4;
      const uint8_t* q = &file[54 + size_t(index) * 4];  // blue, green, red, 0
      p.pixels[size_t(y) * 256 + x] = uint32_t(q[2]) << 16 | uint32_t(q[1]) << 8 | q[0];
    }
  }
  return p;
}

}  // namespace e2e

#endif
