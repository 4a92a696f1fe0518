// Ten thousand drops on the viewer in this process while zoom and palette change:
// what the process holds stays flat, and the last picture is the right one.
#include "tests/shell/viewer_fixture.h"

#include <shlobj.h>

#include <cstdio>

#include "shell/menu_ids.h"

namespace {

using shelltest::ViewerTest;

TEST_F(ViewerTest, TenThousandDropsKeepTheProcessFlat) {
  wintest::TempFolder dir;
  std::vector<std::string> files;
  std::vector<std::vector<uint8_t>> screens;
  for (int i = 0; i < 3; ++i) {
    screens.push_back(ref::RandomScreen(uint32_t(100 + i)));
    files.push_back(dir / ("drop" + std::to_string(i) + (i == 1 ? ".$c" : ".scr")));
    wintest::WriteBytes(files.back(), i == 1 ? wintest::Hobeta(screens.back()) : screens.back());
  }
  Start(shelltest::TestCardPath());
  const std::string unixPid = wintest::FindOwnUnixProcess();
  ASSERT_TRUE(!wintest::HasUnixProcesses() || !unixPid.empty()) << "this process, under Wine";

  auto drop = [&](int i) {
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({files[size_t(i % 3)]})),
                 0);
    if (i % 89 == 0) SendMessageA(gShell.window, WM_CHAR, '+', 0);
    if (i % 53 == 0) SendMessageA(gShell.window, WM_COMMAND, IDM_PALETTE_1 + i % 3, 0);
    if (gShell.refreshRequested) RefreshStep();
    shelltest::Pump();
  };
  int i = 0;
  for (; i < 200; ++i) drop(i);  // the first loads fill what is then reused
  const DWORD gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const DWORD user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  DWORD handles = 0, handlesAfter = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handles);
  const long data = wintest::UnixDataKb(unixPid);
  for (; i < 10000; ++i) drop(i);
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
  const long dataAfter = wintest::UnixDataKb(unixPid);
  std::printf(
      "10000 drops: GDI objects %lu -> %lu, USER objects %lu -> %lu, handles %lu -> %lu, "
      "Unix data %ld KiB -> %ld KiB\n",
      gdi, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), user,
      GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), handles, handlesAfter, data, dataAfter);
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), gdi + 2);
  EXPECT_LE(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), user + 2);
  EXPECT_LE(handlesAfter, handles + 4);
  if (data >= 0) {
    EXPECT_LE(dataAfter, data + 4096);
  }
  const int last = (i - 1) % 3;
  EXPECT_EQ(files[size_t(last)], gViewer.currentPath);
  const int palette = gViewer.settings.Palette;
  EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                           screens[size_t(last)], palette));
}

}  // namespace
