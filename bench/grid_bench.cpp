// The grid of a folder's pages in the viewer's own code, run in this process
// as the program runs it: G in a folder of 20,000 screens once the listing
// ahead exists, timed until every visible cell is on the screen; one Page Down
// until the title and the cells are the next screenful's; 30 Page Downs posted
// at once; the first screenful of an art-pack zip of 300 screens; the most
// memory the cells took, as the code counts it. Prints figures, judges nothing.
//
// Usage: grid_bench [rounds]   (7 rounds)
// The folders are made once under the temporary folder and kept for later runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/win32/win32_io.h"
#include "shell/app.h"
#include "shell/paging.h"
#include "shell/shell_state.h"
#include "shell/grid.h"
#include "shell/grid_fill.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"
#include "bench/win_bench_support.h"
#include "viewer/grid_cells.h"
#include "viewer/viewer_state.h"

namespace {

using namespace winbench;

constexpr int kFolderScreens = 20000;
constexpr int kZipScreens = 300;
constexpr int kQueuedPresses = 30;

std::string ScreenName(int i) {
  char name[64];
  std::snprintf(name, sizeof name, "Screen %05d (1985)(Art & Co).scr", i);
  return name;
}

Bytes BenchScreen(int i) {
  Bytes screen = MakeScreen(uint8_t(i));
  screen[1] = uint8_t(i >> 8);
  return screen;
}

size_t gMostCellBytes;

// Runs the viewer's loop until done says so or the time runs out; the cells'
// memory is watched meanwhile.
bool PumpUntil(bool (*done)(), double limitMs) {
  const double start = NowMs();
  MSG msg;
  while (NowMs() - start < limitMs) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchViewerMessage(&msg);
    LockGrid();
    gMostCellBytes = std::max(gMostCellBytes, GridCellBytes());
    UnlockGrid();
    if (done()) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
  }
  return false;
}

bool ListingEnded() {
  return !IsListingFolderAhead();
}

bool Drawn() {
  UpdateWindow(gShell.window);
  return GridViewDrawn();
}

std::wstring gTitleBefore;

bool TitleMovedAndDrawn() {
  wchar_t title[512] = {};
  GetWindowTextW(gShell.window, title, 512);
  return gTitleBefore != title && Drawn();
}

// Every press taken, then the last screenful drawn.
bool KeysTakenAndDrawn() {
  MSG msg;
  return !PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) && Drawn();
}

void PostKey(WPARAM key) {
  PostMessageW(gShell.window, WM_KEYDOWN, key, 1);
  PostMessageW(gShell.window, WM_KEYUP, key, 0xC0000001);
}

// G from the picture view to every visible cell drawn, and back with G.
double TimeG() {
  const double start = NowMs();
  PostKey('G');
  const bool drawn = PumpUntil(Drawn, 20000);
  const double took = NowMs() - start;
  return drawn ? took : -1;
}

void Start(const std::string& file) {
  const std::string line = "\"mirn.exe\" \"" + file + "\"";
  if (!StartViewer(GetModuleHandleW(nullptr), line.c_str())) {
    std::printf("the viewer did not start on %s\n", file.c_str());
    std::exit(1);
  }
  RefreshStep();
  ListFolderOnShow();
  PumpUntil(ListingEnded, 60000);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const std::string folder = TempFolder("mirn-grid-folder");
  for (int i = 0; i < kFolderScreens; ++i)
    WriteWhole(folder + "\\" + ScreenName(i), BenchScreen(i));
  SetCurrentDirectoryA(folder.c_str());
  Start(folder + "\\" + ScreenName(kFolderScreens / 2));
  std::printf("a folder of %d screens, the listing ahead %zu bytes\n", kFolderScreens,
              KeptListingBytes());

  std::vector<double> shows, pages;
  for (int r = 0; r < rounds; ++r) {
    shows.push_back(TimeG());
    for (int p = 0; p < 3; ++p) {
      wchar_t title[512] = {};
      GetWindowTextW(gShell.window, title, 512);
      gTitleBefore = title;
      const double start = NowMs();
      PostKey(VK_NEXT);
      pages.push_back(PumpUntil(TitleMovedAndDrawn, 20000) ? NowMs() - start : -1);
    }
    PostKey('G');
    PumpUntil(ListingEnded, 1000);
  }
  std::printf("G to every visible cell drawn: median %.1f ms of %d\n", Median(shows), rounds);
  std::printf("Page Down to its title and cells: median %.1f ms of %zu\n", Median(pages),
              pages.size());

  std::vector<double> queued;
  for (int r = 0; r < rounds; ++r) {
    PostKey('G');
    PumpUntil(Drawn, 20000);
    const double start = NowMs();
    for (int i = 0; i < kQueuedPresses; ++i) PostKey(VK_NEXT);
    queued.push_back(PumpUntil(KeysTakenAndDrawn, 20000) ? NowMs() - start : -1);
    PostKey('G');
    PumpUntil(ListingEnded, 1000);
  }
  std::printf("%d Page Downs posted at once to the last screenful drawn: median %.1f ms of %d\n",
              kQueuedPresses, Median(queued), rounds);
  StopViewer();

  const std::string zipFolder = TempFolder("mirn-grid-zip");
  const std::string pack = zipFolder + "\\Art Pack (1985).zip";
  if (GetFileAttributesA(pack.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::vector<ZipMember> members;
    for (int i = 0; i < kZipScreens; ++i)
      members.push_back({"pics/" + ScreenName(i), BenchScreen(i)});
    WriteWhole(pack, MakeZip(members));
  }
  SetCurrentDirectoryA(zipFolder.c_str());
  Start(pack);
  std::vector<double> zipShows;
  for (int r = 0; r < rounds; ++r) {
    zipShows.push_back(TimeG());
    PostKey('G');
    PumpUntil(ListingEnded, 1000);
  }
  std::printf(
      "an art-pack zip of %d screens, G to its first screenful drawn: median %.1f ms of %d\n",
      kZipScreens, Median(zipShows), rounds);
  StopViewer();
  std::printf("the most the cells took: %zu bytes (bound %zu)\n", gMostCellBytes, kCellMemoryBytes);
  return 0;
}
