// The pages of a zip in the real viewer, against the same screens unpacked in a
// folder: 30 Spaces posted at once to mirn.exe started on the first screen,
// timed until the title names the 31st. Then the first page of a zip of 65,535
// members (names of up to 64 characters), read as the viewer reads it, and the
// bytes its kept directory holds, as the code counts them. Then each step
// through a zip inside a zip of 300 tapes, each with its screen after 4 MiB of
// padding, in the viewer: End, Home, every Next to the end and Prevs back from
// it, each timed until the title shows another page. Last, the viewer opened on
// each hostile zip of the tests (tests/support/zip_fixtures.h), from the
// process's start to its window shown, against a small zip. A step or an
// opening that takes longer than its limit is reported so, and the case ends
// there. Prints figures and judges nothing.
//
// Usage: pages_bench mirn.exe [rounds]   (5 rounds)
// The folders are made once under the temporary folder and kept for later runs.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/archives/read_window.h"
#include "core/pages/file_pages.h"
#include "core/win32/win32_io.h"
#include "core/pages/zip_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"
#include "bench/win_bench_support.h"
#include "viewer/viewer_state.h"

namespace {

using namespace winbench;

constexpr int kScreens = 1000;
constexpr int kQueuedPresses = 30;
constexpr int kLargestZipMembers = 65535;
// The nested zip's walk: each step is given kStepSeconds, the whole walk
// kWalkSeconds; an opening is given kOpenSeconds.
constexpr uint32_t kNestedTapes = 300;
constexpr int kPrevsFromTheEnd = 10;
constexpr double kStepSeconds = 20;
constexpr double kWalkSeconds = 120;
constexpr double kOpenSeconds = 30;

std::string ScreenName(int i) {
  char name[48];
  std::snprintf(name, sizeof name, "Screen %04d (1985)(Art & Co).scr", i);
  return name;
}

// Screens that differ, each with runs that deflate as real pictures do.
Bytes BenchScreen(int i) {
  Bytes screen = MakeScreen(uint8_t(i));
  screen[1] = uint8_t(i >> 8);
  return screen;
}

struct ProcessWindow {
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchViewer(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<ProcessWindow*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  char cls[32] = {};
  GetClassNameA(window, cls, sizeof cls);
  if (owner != search->process || std::strcmp(cls, "mirn32") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

// The viewer's window once it is shown.
HWND ShownWindowOf(DWORD process) {
  ProcessWindow search{process, nullptr};
  EnumWindows(MatchViewer, reinterpret_cast<LPARAM>(&search));
  return search.found && IsWindowVisible(search.found) ? search.found : nullptr;
}

struct RunningViewer {
  PROCESS_INFORMATION process;
  HWND window;
  double shownMs;  // from the process's start to its window shown
};

// mirn.exe started on file in dir, waited for until its window is shown, at
// most limitMs; window is null when it was not.
RunningViewer StartViewer(const std::string& program, const std::string& dir,
                          const std::string& file, double limitMs) {
  RunningViewer viewer{};
  std::string line = "\"" + program + "\" \"" + dir + "\\" + file + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  const double start = NowMs();
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &startup, &viewer.process))
    return viewer;
  while (!viewer.window && NowMs() - start < limitMs) {
    viewer.window = ShownWindowOf(viewer.process.dwProcessId);
    if (!viewer.window) Sleep(1);
  }
  viewer.shownMs = NowMs() - start;
  return viewer;
}

void CloseViewer(RunningViewer* viewer) {
  if (!viewer->process.hProcess) return;
  if (viewer->window) PostMessageA(viewer->window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(viewer->process.hProcess, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(viewer->process.hProcess, 1);
    WaitForSingleObject(viewer->process.hProcess, 5000);
  }
  CloseHandle(viewer->process.hThread);
  CloseHandle(viewer->process.hProcess);
  *viewer = RunningViewer{};
}

bool WaitForTitle(HWND window, const std::string& title, double limitMs) {
  const double start = NowMs();
  while (WindowTitle(window) != title) {
    if (NowMs() - start > limitMs) return false;
    Sleep(1);
  }
  return true;
}

void PostKey(HWND window, WPARAM key) {
  PostMessageA(window, WM_KEYDOWN, key, 1);
  PostMessageA(window, WM_KEYUP, key, 1 | 0xC0000000);
}

// The viewer started on file in dir, 30 Spaces posted at once, timed until the
// title is last; negative when it did not get there.
double QueuedSpaces(const std::string& program, const std::string& dir, const std::string& file,
                    const std::string& first, const std::string& last) {
  RunningViewer viewer = StartViewer(program, dir, file, 10000);
  double ms = -1;
  if (viewer.window && WaitForTitle(viewer.window, first, 10000)) {
    const double start = NowMs();
    for (int i = 0; i < kQueuedPresses; ++i) PostKey(viewer.window, VK_SPACE);
    if (WaitForTitle(viewer.window, last, 60000)) ms = NowMs() - start;
  }
  CloseViewer(&viewer);
  return ms;
}

// The title without the count of pages at its end ("/300"), which the viewer
// may add after the page is on show, once it has counted them.
std::string PageTitle(HWND window) {
  std::string title = WindowTitle(window);
  size_t end = title.size();
  while (end > 0 && title[end - 1] >= '0' && title[end - 1] <= '9') --end;
  if (end < title.size() && end > 0 && title[end - 1] == '/') title.resize(end - 1);
  return title;
}

// One key's step, timed until the title shows another page; negative when it
// did not within kStepSeconds.
double TimeStep(HWND window, WPARAM key) {
  const std::string before = PageTitle(window);
  const double start = NowMs();
  PostKey(window, key);
  while (NowMs() - start < kStepSeconds * 1000) {
    if (PageTitle(window) != before) return NowMs() - start;
    Sleep(1);
  }
  return -1;
}

struct StepTimes {
  std::vector<double> ms;
  const char* cutOff = nullptr;  // why the steps ended before all were taken
};

// Up to count steps by key, ended at the first that does not finish.
StepTimes TimeSteps(HWND window, WPARAM key, int count, double walkStartMs) {
  StepTimes times;
  for (int i = 0; i < count; ++i) {
    if (NowMs() - walkStartMs > kWalkSeconds * 1000) {
      times.cutOff = "the walk's time ran out";
      break;
    }
    const double ms = TimeStep(window, key);
    if (ms < 0) {
      times.cutOff = "the next step did not finish in its time";
      break;
    }
    times.ms.push_back(ms);
  }
  return times;
}

void PrintSteps(const char* what, const StepTimes& times, int asked) {
  if (times.ms.empty()) {
    std::printf("  %-22s did not finish in %.0f s\n", what, kStepSeconds);
    return;
  }
  std::printf("  %-22s %3zu of %d steps: median %8.1f ms, slowest %8.1f ms", what, times.ms.size(),
              asked, Median(times.ms), *std::max_element(times.ms.begin(), times.ms.end()));
  if (times.cutOff)
    std::printf(" (then %s: %.0f s a step, %.0f s the walk)", times.cutOff, kStepSeconds,
                kWalkSeconds);
  std::printf("\n");
}

// The viewer started on a file, once its title names the file: its window is
// made with the empty title and given the page's just after.
RunningViewer StartOnFirstPage(const std::string& program, const std::string& dir,
                               const char* file) {
  RunningViewer viewer = StartViewer(program, dir, file, kOpenSeconds * 1000);
  const std::string titled = std::string(kTitlePrefix) + file;
  const double start = NowMs();
  while (viewer.window && WindowTitle(viewer.window).compare(0, titled.size(), titled) != 0) {
    if (NowMs() - start > kOpenSeconds * 1000) {
      std::printf("  the viewer did not show its first page in %.0f s\n", kOpenSeconds);
      CloseViewer(&viewer);
      return viewer;
    }
    Sleep(1);
  }
  if (!viewer.window) std::printf("  the viewer did not open it in %.0f s\n", kOpenSeconds);
  return viewer;
}

// Every step through the zip inside a zip of padded tapes, in the viewer.
void TimeNestedSteps(const std::string& program) {
  const std::string dir = TempFolder("mirn-pages-nested");
  const char kNested[] = "Nested (300 padded tapes).zip";
  if (!WriteWhole(dir + "\\" + kNested,
                  MakeNestedZip("inner00.zip", MakePaddedTapesZip(kNestedTapes), {}))) {
    std::printf("cannot write the nested zip\n");
    return;
  }
  std::printf(
      "a zip inside a zip of %u tapes, each its screen after 4 MiB of padding, in mirn.exe "
      "(goal: each step within 150 ms):\n",
      kNestedTapes);
  // End and Home in one viewer; the walk in another, so that a step cut off in
  // the first leaves the second a viewer that is not busy.
  RunningViewer viewer = StartOnFirstPage(program, dir, kNested);
  if (!viewer.window) return;
  std::printf("  opened, window shown:  %8.1f ms\n", viewer.shownMs);
  double walkStart = NowMs();
  const StepTimes end = TimeSteps(viewer.window, VK_END, 1, walkStart);
  PrintSteps("End from the first:", end, 1);
  if (!end.cutOff)
    PrintSteps("Home from the last:", TimeSteps(viewer.window, VK_HOME, 1, walkStart), 1);
  CloseViewer(&viewer);
  viewer = StartOnFirstPage(program, dir, kNested);
  if (!viewer.window) return;
  walkStart = NowMs();
  const StepTimes next = TimeSteps(viewer.window, VK_SPACE, kNestedTapes - 1, walkStart);
  PrintSteps("Next to the end:", next, kNestedTapes - 1);
  if (!next.cutOff)
    PrintSteps("Prev from the end:", TimeSteps(viewer.window, VK_BACK, kPrevsFromTheEnd, walkStart),
               kPrevsFromTheEnd);
  CloseViewer(&viewer);
}

// The viewer opened on file, in a folder of its own, over rounds: the median
// time to its window shown, 0 when no round finished within kOpenSeconds.
double TimeOpening(const std::string& program, const char* label, const char* fileName,
                   const Bytes& bytes, int rounds, double smallMs) {
  static int folders = 0;
  const std::string dir = TempFolder(("mirn-pages-open-" + std::to_string(folders++)).c_str());
  if (!WriteWhole(dir + "\\" + fileName, bytes)) {
    std::printf("  %-46s cannot be written\n", label);
    return 0;
  }
  std::vector<double> shown;
  bool finished = true, paged = false;
  for (int r = 0; r < rounds && finished; ++r) {
    RunningViewer viewer = StartViewer(program, dir, fileName, kOpenSeconds * 1000);
    finished = viewer.window != nullptr;
    if (finished) {
      shown.push_back(viewer.shownMs);
      // The title is given just after the window is shown: the empty one says
      // that the zip showed no page.
      const double start = NowMs();
      while (WindowTitle(viewer.window) == kEmptyTitle && NowMs() - start < 1000) Sleep(1);
      paged = WindowTitle(viewer.window) != kEmptyTitle;
    }
    CloseViewer(&viewer);
  }
  if (shown.empty()) {
    std::printf("  %-46s did not finish in %.0f s\n", label, kOpenSeconds);
    return 0;
  }
  std::printf("  %-46s %8.1f ms (%zu rounds, %s)", label, Median(shown), shown.size(),
              paged ? "a page" : "no page");
  if (smallMs > 0) std::printf(", %.2f x the small zip's", Median(shown) / smallMs);
  if (!finished) std::printf("; then a round did not finish in %.0f s", kOpenSeconds);
  std::printf("\n");
  return Median(shown);
}

// The viewer opened on each hostile zip against a small zip of two screens.
void TimeHostileOpenings(const std::string& program, int rounds) {
  std::printf(
      "the viewer opened on each hostile zip, process start to window shown, median of %d "
      "(goal: within 1.5 x the small zip's):\n",
      rounds);
  const double small = TimeOpening(
      program, "a small zip of two screens", "Small (2 screens).zip",
      MakeZip({{"01 Sun.scr", BenchScreen(1)}, {"02 Moon.scr", BenchScreen(2)}}), rounds, 0);
  for (const HostileZip& hostile : HostileZips())
    TimeOpening(program, hostile.label, hostile.fileName, hostile.make(), rounds, small);
}

// A name of exactly 64 characters for member i of the largest zip.
std::string LongMemberName(int i) {
  char name[80];
  std::snprintf(name, sizeof name, "Collection (1982-1992)/Screens by many hands %05d (Art).scr",
                i);
  std::string padded = name;
  padded.insert(padded.size() - 4, std::string(64 - padded.size(), '_'));
  return padded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: pages_bench mirn.exe [rounds]\n");
    return 2;
  }
  const std::string program = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

  // The same 1,000 screens unpacked in a folder and deflated in one zip.
  const std::string folder = TempFolder("mirn-pages-folder");
  const std::string zipFolder = TempFolder("mirn-pages-zip");
  std::vector<ZipMember> members;
  for (int i = 0; i < kScreens; ++i) {
    const Bytes screen = BenchScreen(i);
    if (!WriteWhole(folder + "\\" + ScreenName(i), screen)) {
      std::printf("cannot write the folder\n");
      return 1;
    }
    members.push_back({"Art Pack/" + ScreenName(i), screen});
  }
  const char kPack[] = "Art Pack (1985).zip";
  const Bytes pack = MakeZip(members);
  if (!WriteWhole(zipFolder + "\\" + kPack, pack)) {
    std::printf("cannot write the zip\n");
    return 1;
  }
  std::vector<double> unpacked, zipped;
  for (int r = 0; r < rounds; ++r) {
    const double f = QueuedSpaces(program, folder, ScreenName(0), " Mirn - " + ScreenName(0),
                                  " Mirn - " + ScreenName(kQueuedPresses));
    const double z = QueuedSpaces(
        program, zipFolder, kPack, std::string(" Mirn - ") + kPack + ": Art Pack/" + ScreenName(0),
        std::string(" Mirn - ") + kPack + ": Art Pack/" + ScreenName(kQueuedPresses));
    if (f >= 0) unpacked.push_back(f);
    if (z >= 0) zipped.push_back(z);
  }
  std::printf("30 Spaces posted to mirn.exe, %d rounds (median ms):\n", rounds);
  std::printf("  through %d screens in a folder:     %8.1f (%zu rounds got there)\n", kScreens,
              Median(unpacked), unpacked.size());
  std::printf("  through the same screens in a zip:  %8.1f (%zu rounds got there)\n",
              Median(zipped), zipped.size());
  std::printf("  zip / folder = %.2f   (goal: at most 1.5); the zip %zu bytes\n",
              Median(unpacked) > 0 ? Median(zipped) / Median(unpacked) : 0.0, pack.size());

  // The largest zip a directory can count without ZIP64.
  const std::string largest = zipFolder + "\\Largest (65535 members).zip";
  {
    std::vector<ZipMember> many;
    const Bytes screen(6912, 0x38);
    for (int i = 0; i < kLargestZipMembers; ++i) many.push_back({LongMemberName(i), screen});
    const Bytes zip = MakeZip(many);
    if (!WriteWhole(largest, zip)) {
      std::printf("cannot write the largest zip\n");
      return 1;
    }
    std::printf("a zip of %d members, names of %zu characters, %zu bytes\n", kLargestZipMembers,
                LongMemberName(0).size(), zip.size());
  }
  static uint8_t body[kLargestScreenBody];
  std::vector<double> first;
  size_t indexBytes = 0;
  uint32_t member = kNoMember;
  for (int r = 0; r < rounds; ++r) {
    ForgetKeptZip();
    FileScreen screen = {};
    const double start = NowMs();
    const uint32_t page = ReadScreenFilePage(largest.c_str(), 0, false, nullptr, body, &screen);
    first.push_back(NowMs() - start);
    indexBytes = KeptZipDirectoryBytes();
    member = page == kNoPage ? kNoMember : screen.member;
  }
  std::printf(
      "its first page read as the viewer reads it: %.1f ms median (goal: within 100 ms), "
      "member %u (%s)\n",
      Median(first), member, member == 0 ? LastZipMemberName() : "not the first by name");
  // Of which the directory alone, read as the lister reads it.
  std::vector<double> directoryOnly;
  for (int r = 0; r < rounds; ++r) {
    HANDLE file = OpenUnshared(largest.c_str());
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    const ByteSource raw = {uint64_t(size.QuadPart), ReadHandleAt, file};
    ReadWindow window;
    const ByteSource zip = WindowedSource(&window, raw);
    ZipDirectory directory;
    const double start = NowMs();
    ReadZipDirectory(zip, &directory, nullptr);
    directoryOnly.push_back(NowMs() - start);
    ReleaseZipDirectory(&directory);
    CloseHandle(file);
  }
  std::printf("  of which its directory read: %.1f ms median\n", Median(directoryOnly));
  std::printf("its kept index: %zu bytes (goal: under 4 MB, %u)\n", indexBytes, 4u << 20);
  ForgetKeptZip();

  TimeNestedSteps(program);
  TimeHostileOpenings(program, rounds);
  return 0;
}
