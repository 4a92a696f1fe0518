// The real program pages through a folder of screens ten thousand times while zoom
// and palette change; what it holds must stay flat, and it must still show the
// right picture at the end.
//
// Windows' own counters (GDI and USER objects, handles, private bytes) are read
// where the platform gives them; under Wine, which answers those with zero, the
// viewer's Unix process is read instead (resident and data size, open files).
#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/settings.h"
#include "shell/menu_ids.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace {

constexpr int kFiles = 1000;
constexpr int kLoads = 10000;
constexpr int kBatch = 25;  // keys posted before waiting for the title

std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "s%04d.scr", i);
  return name;
}

struct Counters {
  DWORD gdi = 0, user = 0, handles = 0;
  SIZE_T privateBytes = 0;
  long unixRssKb = -1, unixDataKb = -1, unixFiles = -1;
};

Counters Read(HANDLE process, const std::string& unixPid) {
  Counters c;
  c.gdi = GetGuiResources(process, GR_GDIOBJECTS);
  c.user = GetGuiResources(process, GR_USEROBJECTS);
  GetProcessHandleCount(process, &c.handles);
  PROCESS_MEMORY_COUNTERS_EX m{};
  m.cb = sizeof m;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m))
    c.privateBytes = m.PrivateUsage;
  if (!unixPid.empty()) {
    const std::string status = wintest::ReadProcFile("Z:\\proc\\" + unixPid + "\\status");
    c.unixRssKb = wintest::StatusField(status, "VmRSS:");
    c.unixDataKb = wintest::StatusField(status, "VmData:");
    WIN32_FIND_DATAA e;
    HANDLE h = FindFirstFileA(("Z:\\proc\\" + unixPid + "\\fd\\*").c_str(), &e);
    if (h != INVALID_HANDLE_VALUE) {
      c.unixFiles = 0;
      do c.unixFiles += e.cFileName[0] != '.';
      while (FindNextFileA(h, &e));
      FindClose(h);
    }
  }
  return c;
}

void Print(const char* when, const Counters& c) {
  std::printf(
      "%s: GDI objects %lu, USER objects %lu, handles %lu, private bytes %lu; "
      "Unix resident %ld KiB, data %ld KiB, open files %ld\n",
      when, c.gdi, c.user, c.handles, (unsigned long)c.privateBytes, c.unixRssKb, c.unixDataKb,
      c.unixFiles);
}

std::string Title(HWND w) {
  char text[300] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// However long a loaded machine takes for a batch of keys.
bool WaitForTitle(HWND w, const std::string& title) {
  return e2e::WaitFor([&] { return Title(w) == title; }, 60000);
}

TEST(Soak, TenThousandLoadsKeepTheViewerFlat) {
  const std::string program = e2e::ProgramPath();
  ASSERT_FALSE(program.empty()) << "usage: mirn_soak_tests PROGRAM";
  // The viewer's Unix process is found by the folder on its command line, which
  // is named for this test's own Unix process: no other copy of the test, in
  // another Wine prefix beside this one, gives its viewer that folder.
  wintest::TempFolder base;
  const std::string dir = base / ("screens for " + wintest::FindOwnUnixProcess());
  ASSERT_TRUE(wintest::MakeFolder(dir));
  auto in = [&](const std::string& name) { return dir + "\\" + name; };
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(wintest::WriteBytes(in(FileName(i)), ref::RandomScreen(uint32_t(i + 1))));
  const wintest::KeptUserSettings kept;  // the run starts from none, the user's come back
  RegDeleteKeyA(HKEY_CURRENT_USER, kSettingsKey);

  std::string line = "\"" + program + "\" \"" + in(FileName(0)) + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                             &si, &pi));
  struct Guard {
    PROCESS_INFORMATION& pi;
    ~Guard() {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 99);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
    }
  } guard{pi};
  WaitForInputIdle(pi.hProcess, 10000);
  // Its own window, not another viewer's.
  HWND w = nullptr;
  e2e::WaitFor([&] { return (w = e2e::FindProcessWindow(pi.dwProcessId, "mirn32")) != nullptr; },
               20000);
  ASSERT_NE(nullptr, w);
  ASSERT_TRUE(WaitForTitle(w, " Mirn - " + FileName(0)));
  const std::string unixPid = wintest::FindUnixProcessGiven(dir);
  ASSERT_TRUE(!wintest::HasUnixProcesses() || !unixPid.empty()) << "the viewer's, under Wine";

  int position = 0, direction = 1, loads = 0, zoom = 1, palette = 1;
  Counters start;
  auto runKeys = [&](int keys) {
    for (int k = 0; k < keys; ++k) {
      if (position + direction < 0 || position + direction >= kFiles) direction = -direction;
      const WPARAM key = direction > 0 ? VK_SPACE : VK_BACK;
      PostMessageA(w, WM_KEYDOWN, key, 1);
      PostMessageA(w, WM_KEYUP, key, 0xC0000001);
      position += direction;
      ++loads;
      // Now and then a zoom or palette change, as a user browsing would.
      if (loads % 97 == 0) {
        zoom = zoom % 3 + 1;
        PostMessageA(w, WM_COMMAND, IDM_ZOOM_1 + zoom - 1, 0);
      }
      if (loads % 61 == 0) {
        palette = palette % 3 + 1;
        PostMessageA(w, WM_COMMAND, IDM_PALETTE_1 + palette - 1, 0);
      }
    }
    return WaitForTitle(w, " Mirn - " + FileName(position));
  };

  // Warm up first: the first loads fill caches that are then reused.
  ASSERT_TRUE(runKeys(200));
  start = Read(pi.hProcess, unixPid);
  while (loads < kLoads) ASSERT_TRUE(runKeys(kBatch)) << "after " << loads << " loads";
  Sleep(200);
  const Counters end = Read(pi.hProcess, unixPid);
  std::printf("%d loads through %d screens, ending on %s at zoom %d, palette %d\n", loads, kFiles,
              FileName(position).c_str(), zoom, palette);
  Print("after 200 loads", start);
  Print("at the end", end);

  EXPECT_LE(end.gdi, start.gdi + 2);
  EXPECT_LE(end.user, start.user + 2);
  EXPECT_LE(end.handles, start.handles + 4);
  EXPECT_LE(end.privateBytes, start.privateBytes + 1024 * 1024);
  if (start.unixRssKb >= 0) {
    // A leaked 256 x 192 bitmap a load would add about 190 KiB each time.
    EXPECT_LE(end.unixDataKb, start.unixDataKb + 4096);
    EXPECT_LE(end.unixRssKb, start.unixRssKb + 4096);
    EXPECT_LE(end.unixFiles, start.unixFiles + 2);
  }

  // Still painting the right picture: the window's pixels on the screen.
  const std::vector<uint8_t> expected = ref::RandomScreen(uint32_t(position + 1));
  EXPECT_TRUE(e2e::ShowsPicture(w, e2e::ExpectedPicture(expected, palette, zoom)));

  PostMessageA(w, WM_COMMAND, IDM_EXIT, 0);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 10000));
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(0u, code);
}

}  // namespace
