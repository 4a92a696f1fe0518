// Flash in process: the timer runs only while something flashes, the two
// pictures take turns, and Save and Copy keep the still one.
#include "tests/shell/viewer_fixture.h"

#include <cstring>

#include "shell/menu_ids.h"

namespace {

using shelltest::ViewerTest;

// Pumps the viewer's loop; counts the flash timer's ticks and the pictures shown
// at them. Stops once `enough` ticks came (never, when 0) or the time is up.
struct Ticks {
  int count = 0;
  int swapped = 0;
};

Ticks PumpTicks(DWORD milliseconds, int enough) {
  Ticks ticks;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds && (enough == 0 || ticks.count < enough)) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      const bool tick =
          msg.message == WM_TIMER && msg.hwnd == gShell.window && msg.wParam == kFlashTimer;
      DispatchViewerMessage(&msg);
      if (tick) {
        ++ticks.count;
        ticks.swapped += gShell.flashSwapped;
      }
    }
    Sleep(10);
  }
  return ticks;
}

// Where no tick may come, the loop runs for a fixed time; callers give it more
// than two flash periods.
Ticks PumpFor(DWORD milliseconds) {
  return PumpTicks(milliseconds, 0);
}

// A tick must come: it is waited for, with a cap of seconds for a slow machine,
// rather than expected within a short window.
constexpr DWORD kTickCap = 10000;
Ticks PumpUntilTicks(int enough) {
  return PumpTicks(kTickCap, enough);
}

std::string ScreenFile(const wintest::TempFolder& dir, const char* name,
                       std::vector<uint8_t> screen) {
  const std::string path = dir / name;
  wintest::WriteBytes(path, screen);
  return path;
}

std::vector<uint8_t> WithoutFlash(std::vector<uint8_t> screen) {
  for (size_t i = kBitmapBytes; i < kScreenBytes; ++i) screen[i] &= 0x7F;
  return screen;
}

class FlashTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    flashing = ref::RandomScreen(21);
    still = WithoutFlash(ref::RandomScreen(22));
    flashingPath = ScreenFile(dir, "Manic Miner (1983)(Bug-Byte)[a].scr", flashing);
    stillPath = ScreenFile(dir, "Skool Daze [b].scr", still);
  }
  wintest::TempFolder dir;
  std::vector<uint8_t> flashing, still;
  std::string flashingPath, stillPath;
};

TEST_F(FlashTest, NoTimerRunsUnlessFlashIsOnAndTheScreenFlashes) {
  struct Case {
    const char* what;
    bool flash;
    bool flashingScreen, empty;
    bool ticks;
  } cases[] = {
      {"off, flashing screen", false, true, false, false},
      {"on, screen without flash", true, false, false, false},
      {"on, nothing loaded", true, false, true, false},
      {"on, flashing screen", true, true, false, true},
  };
  for (const Case& c : cases) {
    shelltest::DeleteSettings();  // the run before stored its Flash choice
    Start(c.empty ? "" : c.flashingScreen ? flashingPath : stillPath);
    if (c.flash) Command(IDM_FLASH);
    EXPECT_EQ(c.flash, (GetMenuState(gShell.menu, IDM_FLASH, MF_BYCOMMAND) & MF_CHECKED) != 0)
        << c.what;
    const Ticks ticks = c.ticks ? PumpUntilTicks(2) : PumpFor(800);
    if (c.ticks) {
      EXPECT_GE(ticks.count, 1) << c.what;
      EXPECT_GE(ticks.swapped, 1) << c.what << ": the swapped picture came on";
      EXPECT_LT(ticks.swapped, ticks.count + 1) << c.what;
    } else {
      EXPECT_EQ(0, ticks.count) << c.what;
    }
    Stop();
  }
}

TEST_F(FlashTest, TimerStopsWhenFlashGoesOffOrAStillScreenLoads) {
  Start(flashingPath);
  Command(IDM_FLASH);
  ASSERT_GE(PumpUntilTicks(1).count, 1);
  Command(IDM_FLASH);
  EXPECT_FALSE(gShell.flashSwapped);
  EXPECT_EQ(nullptr, gShell.flashDisplay);
  EXPECT_EQ(0, PumpFor(700).count) << "after Flash went off";

  Command(IDM_FLASH);
  ASSERT_GE(PumpUntilTicks(1).count, 1);
  // OpenScreenPath takes a block of kPathBytes, as its callers hold paths.
  static char path[kPathBytes];
  std::strcpy(path, stillPath.c_str());
  OpenScreenPath(path, true);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_EQ(0, PumpFor(700).count) << "after a screen without flash loaded";
  std::strcpy(path, flashingPath.c_str());
  OpenScreenPath(path, true);
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_GE(PumpUntilTicks(1).count, 1) << "a flashing screen again";
}

TEST_F(FlashTest, BothPicturesInEachPaletteAndCopyAndSaveKeepTheStillOne) {
  Start(flashingPath);
  Command(IDM_FLASH);
  for (int palette : {2, 3, 1}) {
    Command(IDM_PALETTE_1 + palette - 1);
    std::vector<uint8_t> swappedPixels(kPixelBytes);
    ref::NaiveDecode(flashing.data(), swappedPixels.data(), true);
    // The swapped bitmap holds the flashing cells in each other's colours.
    const std::vector<uint32_t> shown = shelltest::BitmapPixels(gShell.flashDisplay, 256, 192);
    ASSERT_EQ(256u * 192u, shown.size()) << palette;
    int wrong = 0;
    for (int y = 0; y < 192; ++y) {
      for (int x = 0; x < 256; ++x) {
        const ref::Rgb c =
            ref::PaletteColour(palette, ref::SwappedPixelColour(flashing.data(), x, y));
        wrong += shown[size_t(y) * 256 + x] != (uint32_t(c.r) << 16 | c.g << 8 | c.b);
      }
    }
    EXPECT_EQ(0, wrong) << palette;
    EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                             flashing, palette))
        << palette;
  }
  // While the swapped picture is on screen, Copy and Save take the still one.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 4 && !gShell.flashSwapped; ++i) PumpUntilTicks(1);
    return gShell.flashSwapped;
  }());
  Command(IDM_COPY);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HBITMAP copied = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  const std::vector<uint32_t> pixels =
      copied ? shelltest::BitmapPixels(copied, 256, 192) : std::vector<uint32_t>{};
  CloseClipboard();
  EXPECT_EQ(0, shelltest::CountWrongPixels(pixels, flashing, 1));
  std::vector<uint8_t> stillPixels(kPixelBytes);
  ref::NaiveDecode(flashing.data(), stillPixels.data());
  EXPECT_EQ(0, std::memcmp(stillPixels.data(), gViewer.image.bytes + kPixelOffset, kPixelBytes))
      << "what Save writes";
}

}  // namespace
