// How long the viewer takes from process start to its picture on the screen,
// against a bare Win32 program that shows one empty window of the same size.
// Both are timed the same way from the outside: the clock starts before
// CreateProcess and stops once the screen inside the new window shows what the
// program paints. The rounds alternate between the two programs.
//
// Usage: startup_bench MIRN.EXE SCREEN.SCR BARE_WINDOW.EXE [ROUNDS]
//
// The viewer runs with its default settings (palette 1, zoom 1): its registry
// values are removed before every round and put back as they were at the end.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/reference_screen.h"
#include "../tests/win/win_test_support.h"

namespace {

constexpr int kClientWidth = 256, kClientHeight = 192;
constexpr double kGiveUpMs = 10000;

// Pixels of the client area to look at, and the colours they must show.
struct Expectation {
  std::vector<POINT> points;
  std::vector<uint32_t> colours;  // 0x00RRGGBB
};

// The same points for both programs, spread over the whole client area.
std::vector<POINT> SamplePoints() {
  std::vector<POINT> points;
  for (int y = 0; y < kClientHeight; y += 32) {
    for (int x = 0; x < kClientWidth; x += 32) {
      points.push_back(POINT{x, y});
      points.push_back(POINT{x + 17, y + 21});
    }
  }
  return points;
}

Expectation ViewerExpectation(const std::vector<uint8_t>& screen) {
  Expectation e;
  e.points = SamplePoints();
  for (const POINT& p : e.points) {
    const ref::Rgb c = ref::PaletteColour(1, ref::PixelColour(screen.data(), p.x, p.y));
    e.colours.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
  }
  return e;
}

Expectation SolidExpectation(uint32_t colour) {
  Expectation e;
  e.points = SamplePoints();
  e.colours.assign(e.points.size(), colour);
  return e;
}

struct WindowSearch {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s->process || !IsWindowVisible(window)) return TRUE;
  s->found = window;
  return FALSE;
}

HWND VisibleWindowOf(DWORD process) {
  WindowSearch search{process, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Reads the client area off the screen into a DIB and compares the points.
class ScreenReader {
 public:
  ScreenReader() {
    BITMAPINFO info = wintest::TopDown32(kClientWidth, kClientHeight);
    screen_ = GetDC(nullptr);
    memory_ = CreateCompatibleDC(screen_);
    dib_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_),
                            nullptr, 0);
    old_ = SelectObject(memory_, dib_);
  }
  ~ScreenReader() {
    SelectObject(memory_, old_);
    DeleteObject(dib_);
    DeleteDC(memory_);
    ReleaseDC(nullptr, screen_);
  }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  bool Shows(HWND window, const Expectation& e) {
    POINT origin{0, 0};
    if (!ClientToScreen(window, &origin)) return false;
    if (!BitBlt(memory_, 0, 0, kClientWidth, kClientHeight, screen_, origin.x, origin.y, SRCCOPY))
      return false;
    GdiFlush();
    for (size_t i = 0; i < e.points.size(); ++i) {
      const POINT& p = e.points[i];
      if ((bits_[p.y * kClientWidth + p.x] & 0xFFFFFF) != e.colours[i]) return false;
    }
    return true;
  }

 private:
  HDC screen_, memory_;
  HBITMAP dib_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

void DeleteSettings() {
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);
}

// One start: the time to the expected pixels, or a negative value when they
// did not come. The program is closed and has ended when this returns.
double TimeStart(const std::string& program, const std::string& argument,
                 const Expectation& expected, ScreenReader* reader) {
  DeleteSettings();
  std::string line = "\"" + program + "\"";
  if (!argument.empty()) line += " \"" + argument + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  LARGE_INTEGER start, now;
  QueryPerformanceCounter(&start);
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", program.c_str(), GetLastError());
    return -1;
  }
  HWND window = nullptr;
  double elapsed = -1;
  for (;;) {
    if (!window) window = VisibleWindowOf(process.dwProcessId);
    const bool shown = window && reader->Shows(window, expected);
    QueryPerformanceCounter(&now);
    if (shown) {
      elapsed = Milliseconds(start, now);
      break;
    }
    if (Milliseconds(start, now) > kGiveUpMs ||
        WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0)
      break;
    Sleep(1);
  }
  if (window) PostMessageA(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 5000);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  Sleep(200);  // let the screen and the system settle before the next start
  return elapsed;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s MIRN.EXE SCREEN.SCR BARE_WINDOW.EXE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string viewer = argv[1], screenPath = argv[2], bare = argv[3];
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 15;
  const std::vector<uint8_t> screen = ref::ReadWholeFile(screenPath);
  if (screen.size() != size_t(ref::kScreen)) {
    std::fprintf(stderr, "%s is not a 6912-byte screen\n", screenPath.c_str());
    return 2;
  }
  const Expectation viewerPicture = ViewerExpectation(screen);
  const Expectation bareFill = SolidExpectation(0xFF0000);
  // The rounds delete the viewer's settings; the user's come back at the end.
  const wintest::KeptUserSettings kept;
  ScreenReader reader;

  // One start of each first, not counted: the first start of a program pays
  // for loading it from disk.
  TimeStart(bare, "", bareFill, &reader);
  TimeStart(viewer, screenPath, viewerPicture, &reader);

  std::vector<double> bareTimes, viewerTimes;
  int failures = 0;
  std::printf("round   bare ms   mirn ms\n");
  for (int i = 1; i <= rounds; ++i) {
    const double b = TimeStart(bare, "", bareFill, &reader);
    const double v = TimeStart(viewer, screenPath, viewerPicture, &reader);
    if (b >= 0) bareTimes.push_back(b);
    if (v >= 0) viewerTimes.push_back(v);
    failures += (b < 0) + (v < 0);
    std::printf("%5d  %8.1f  %8.1f\n", i, b, v);
    std::fflush(stdout);
  }

  const double bareMedian = Median(bareTimes), viewerMedian = Median(viewerTimes);
  std::printf("\nprocess start to first painted picture, median of %d rounds\n", rounds);
  std::printf("  bare window  %8.1f ms  (min %.1f, max %.1f)\n", bareMedian,
              bareTimes.empty() ? 0 : *std::min_element(bareTimes.begin(), bareTimes.end()),
              bareTimes.empty() ? 0 : *std::max_element(bareTimes.begin(), bareTimes.end()));
  std::printf("  mirn         %8.1f ms  (min %.1f, max %.1f)\n", viewerMedian,
              viewerTimes.empty() ? 0 : *std::min_element(viewerTimes.begin(), viewerTimes.end()),
              viewerTimes.empty() ? 0 : *std::max_element(viewerTimes.begin(), viewerTimes.end()));
  if (bareMedian > 0) std::printf("  ratio mirn/bare  %.2f\n", viewerMedian / bareMedian);
  if (failures) std::printf("  %d start(s) never showed the expected pixels\n", failures);
  return failures ? 1 : 0;
}
