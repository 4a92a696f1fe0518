// A run of the viewer from start to quit: every way out ends with exit code 0
// and leaves the settings of the run in the registry, and the next run comes
// back with them; the mouse moves the window and opens the menu; Copy.
#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

// Left button down at a client point, moved by (dx, dy) in a few steps, and up.
// Returns how far the pointer really went, which is what the window should follow.
POINT Drag(HWND window, int dx, int dy) {
  const POINT start = ClientPoint(window, 100, 80);
  if (!MovePointer(start)) return POINT{-9999, -9999};
  const POINT from = PointerAt();
  SendMouse(MOUSEEVENTF_LEFTDOWN);
  for (int i = 1; i <= 4; ++i) {
    MovePointer(POINT{start.x + dx * i / 4, start.y + dy * i / 4});
    Sleep(20);
  }
  SendMouse(MOUSEEVENTF_LEFTUP);
  const POINT to = PointerAt();
  return POINT{to.x - from.x, to.y - from.y};
}

void Click(HWND window, int x, int y, DWORD down, DWORD up, int times = 1) {
  MovePointer(ClientPoint(window, x, y));
  for (int i = 0; i < times; ++i) {
    SendMouse(down);
    SendMouse(up);
  }
}

struct QuitCase {
  const char* name;
  void (*quit)(HWND window);
};

void PrintTo(const QuitCase& c, std::ostream* os) {
  *os << c.name;
}

const QuitCase kQuitCases[] = {
    {"AltX",
     [](HWND w) {
       Press(w, {VK_MENU, 'X'});
     }},
    {"DoubleClick",
     [](HWND w) {
       BringToFront(w);
       Click(w, 50, 50, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 2);
     }},
    // The menu's Exit, chosen by its underlined letter.
    {"MenuExit",
     [](HWND w) {
       BringToFront(w);
       Click(w, 40, 30, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
       DWORD process = 0;
       GetWindowThreadProcessId(w, &process);
       if (WaitFor([&] { return FindProcessWindow(process, "#32768") != nullptr; }))
         Press(w, {'E'});
     }},
    // As the taskbar or the end of a session closes it.
    {"CloseMessage", [](HWND w) { PostMessageA(w, WM_CLOSE, 0, 0); }},
};

class QuitTest : public ViewerTest, public testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, EndsWithExitCodeZeroAndSavesTheSettingsOfTheRun) {
  StoreSettings(RecordAt(150, 90, 2));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  // Something to save that the stored value does not hold yet.
  ASSERT_TRUE(Press(window, {VK_MENU, '3'}));
  ASSERT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 3, 1)));

  GetParam().quit(window);
  DWORD code = 1;
  ASSERT_TRUE(viewer.WaitForExit(&code)) << "the viewer is still running";
  EXPECT_EQ(0u, code);
  DWORD type = 0;
  EXPECT_EQ(BytesOf(RecordAt(150, 90, 3)), StoredSettings(&type));
  EXPECT_EQ(DWORD(REG_BINARY), type);
}

INSTANTIATE_TEST_SUITE_P(Viewer, QuitTest, testing::ValuesIn(kQuitCases),
                         [](const testing::TestParamInfo<QuitCase>& info) {
                           return std::string(info.param.name);
                         });

using SessionTest = ViewerTest;

TEST_F(SessionTest, WithoutAStoredValueTheDefaultsAreSavedAtExit) {
  ASSERT_TRUE(StoredSettings().empty());
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  ASSERT_TRUE(ShowsPicture(viewer.window(), ExpectedPicture(card_, 1, 1)));
  ASSERT_TRUE(Press(viewer.window(), {VK_MENU, 'X'}));
  DWORD code = 1;
  ASSERT_TRUE(viewer.WaitForExit(&code)) << "the viewer is still running";
  EXPECT_EQ(0u, code);
  EXPECT_EQ(BytesOf(kDefaults), StoredSettings());
}

TEST_F(SessionTest, TheNextRunComesBackAtTheSavedPlaceZoomPaletteAndOrder) {
  StoreSettings(RecordAt(120, 80));
  POINT moved{};
  {
    Viewer first(SamplePath("testcard.scr"));
    ASSERT_VIEWER_STARTED(first);
    HWND window = first.window();
    ASSERT_TRUE(Press(window, {VK_CONTROL, '2'}));
    ASSERT_TRUE(WaitFor([&] { return ClientSizeOf(window).cx == 512; }));
    ASSERT_TRUE(Press(window, {VK_MENU, '3'}));
    ASSERT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 3, 2)));
    ASSERT_TRUE(Press(window, {VK_CONTROL, 'T'}));
    ASSERT_TRUE(WaitFor([&] { return IsTopmost(window); }));
    moved = Drag(window, 37, 23);
    ASSERT_NE(0, moved.x) << "the pointer did not move";
    const std::string placement = PlacementFor(120 + moved.x, 80 + moved.y, 2);
    WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
    ASSERT_EQ(placement, Placement(WindowRectOf(window))) << "the drag did not move the window";
    ASSERT_TRUE(Press(window, {VK_MENU, 'X'}));
    DWORD code = 1;
    ASSERT_TRUE(first.WaitForExit(&code));
    EXPECT_EQ(0u, code);
  }
  const Record saved = RecordAt(120 + moved.x, 80 + moved.y, 3, 2, kOnTop);
  EXPECT_EQ(BytesOf(saved), StoredSettings());

  Viewer second(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(second);
  HWND window = second.window();
  const std::string placement = PlacementFor(saved.x, saved.y, 2);
  WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
  EXPECT_EQ(placement, Placement(WindowRectOf(window)));
  EXPECT_TRUE(IsTopmost(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 3, 2)));
}

struct MenuCase {
  const char* name;
  bool rightClick;  // else Alt pressed and released alone
  int x, y;         // where the menu opens, from the window's top-left corner
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

const MenuCase kMenuCases[] = {
    {"RightClick", true, 30, 40},
    {"RightClickElsewhere", true, 200, 10},
    {"Alt", false, 8, 8},
};

class MenuTest : public ViewerTest, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTest, OpensTheMenuAndEscapeClosesIt) {
  const MenuCase& c = GetParam();
  StoreSettings(RecordAt(140, 110));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(BringToFront(window));
  if (c.rightClick) {
    Click(window, c.x, c.y, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  } else {
    Press(window, {VK_MENU});
  }
  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = viewer.Find("#32768")) != nullptr; }))
      << "no menu opened";
  const POINT at = TopLeftOf(menu);
  EXPECT_EQ(140 + c.x, at.x);
  EXPECT_EQ(110 + c.y, at.y);
  EXPECT_TRUE(CloseMenu(viewer));
  // The keys reach the viewer again.
  ASSERT_TRUE(Press(window, {VK_CONTROL, '2'}));
  EXPECT_TRUE(WaitFor([&] { return ClientSizeOf(window).cx == 512; }));
}

INSTANTIATE_TEST_SUITE_P(Viewer, MenuTest, testing::ValuesIn(kMenuCases),
                         [](const testing::TestParamInfo<MenuCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(SessionTest, CtrlCPutsThePictureOnTheClipboardInTheCurrentPalette) {
  StoreSettings(RecordAt(160, 60));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(Press(window, {VK_MENU, '3'}));
  ASSERT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 3, 1)));

  const DWORD before = GetClipboardSequenceNumber();
  ASSERT_TRUE(Press(window, {VK_CONTROL, 'C'}));
  ASSERT_TRUE(WaitFor([&] { return GetClipboardSequenceNumber() != before; }))
      << "nothing came onto the clipboard";
  Picture copied;
  WaitFor([&] {
    if (!OpenClipboard(nullptr)) return false;
    if (HANDLE bitmap = GetClipboardData(CF_BITMAP))
      copied = BitmapPicture(static_cast<HBITMAP>(bitmap));
    CloseClipboard();
    return true;
  });
  EXPECT_EQ("", Difference(copied, ExpectedPicture(card_, 3, 1)));
}

}  // namespace
}  // namespace e2e
