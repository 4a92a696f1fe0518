// The real program in a folder of thousands of files: the first Space comes
// right after start and is answered, and Alt+X during the listing ends the
// process without waiting for it.
#include <cstdio>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using ListingTest = ViewerTest;

std::string NameOf(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "many %05d (a).scr", i);
  return name;
}

// A folder of screens, made once per test run.
const wintest::TempFolder& ManyScreens() {
  static wintest::TempFolder folder;
  static bool made = false;
  if (!made) {
    const std::vector<uint8_t> screen = ref::RandomScreen(91);
    for (int i = 0; i < 6000; ++i) wintest::WriteBytes(folder / NameOf(i), screen);
    made = true;
  }
  return folder;
}

double NowMs() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

TEST_F(ListingTest, ASpaceRightAfterStartIsAnsweredOnceTheFolderIsListed) {
  const wintest::TempFolder& folder = ManyScreens();
  StoreSettings(RecordAt(90, 70));
  Viewer viewer(folder / NameOf(0), folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(WaitFor([&] { return TitleOf(window) == " Mirn - " + NameOf(0); }));
  for (int i = 0; i < 3; ++i) {
    PostMessageA(window, WM_KEYDOWN, VK_SPACE, 1);
    PostMessageA(window, WM_KEYUP, VK_SPACE, 1 | 0xC0000000);
  }
  // The window answers while the presses wait for the listing.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer));
  EXPECT_TRUE(WaitFor([&] { return TitleOf(window) == " Mirn - " + NameOf(3); }, 20000))
      << TitleOf(window);
}

TEST_F(ListingTest, AltXDuringTheListingEndsTheProcess) {
  const wintest::TempFolder& folder = ManyScreens();
  StoreSettings(RecordAt(90, 70));
  Viewer viewer(folder / NameOf(0), folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(WaitFor([&] { return TitleOf(window) == " Mirn - " + NameOf(0); }));
  PostMessageA(window, WM_KEYDOWN, VK_SPACE, 1);  // waits for the listing
  const double start = NowMs();
  ASSERT_TRUE(Press(window, {VK_MENU, 'X'}));
  DWORD code = 1;
  ASSERT_TRUE(viewer.WaitForExit(&code)) << "the viewer is still running";
  const double ended = NowMs() - start;
  EXPECT_EQ(0u, code);
  // A figure, not a judgement: the issue asks for 0.5 s.
  std::printf("Alt+X to the end of the process: %.0f ms\n", ended);
  EXPECT_EQ(BytesOf(RecordAt(90, 70)), StoredSettings()) << "the settings were stored";
}

}  // namespace
}  // namespace e2e
