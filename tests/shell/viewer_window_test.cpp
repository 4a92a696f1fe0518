// The viewer window in process: start-up, refresh, menu states, painting source,
// dragging, the context menu, zoom keys, drops and quitting.
#include "tests/shell/viewer_fixture.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>

#include "shell/maker.h"
#include "shell/menu_ids.h"

namespace {

using shelltest::ViewerTest;

MENUITEMINFOA ItemInfo(int id) {
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_FTYPE;
  GetMenuItemInfoA(gShell.menu, id, FALSE, &info);
  return info;
}

bool Grayed(int id) {
  return (ItemInfo(id).fState & MFS_GRAYED) != 0;
}
bool Checked(int id) {
  return (ItemInfo(id).fState & MFS_CHECKED) != 0;
}

std::string Caption(int id) {
  char text[200] = {};
  GetMenuStringA(gShell.menu, id, text, sizeof text, MF_BYCOMMAND);
  return text;
}

// The marked entries of the zoom group, the palette group and on-top.
std::vector<int> Marks() {
  std::vector<int> marked;
  for (int id = IDM_ON_TOP; id <= IDM_PALETTE_3; ++id) {
    if (Checked(id)) {
      marked.push_back(id);
      EXPECT_TRUE(ItemInfo(id).fType & MFT_RADIOCHECK) << id;
    }
  }
  return marked;
}

TEST_F(ViewerTest, StartsOnTheArgumentAtTheStoredPlaceWithTitleAndStyles) {
  ViewerSettings stored = kDefaultSettings;
  stored.X = 120, stored.Y = 80, stored.Zoom = 2, stored.Width = 256;  // created 256 wide
  shelltest::StoreSettings(stored);
  ASSERT_TRUE(StartViewer(GetModuleHandleA(nullptr),
                          ("\"mirn.exe\" " + shelltest::TestCardPath()).c_str()));
  RECT created;
  GetWindowRect(gShell.window, &created);
  EXPECT_EQ(262, created.right - created.left) << "created at the stored width";
  RefreshStep();
  shelltest::Pump();

  EXPECT_EQ(" Mirn - testcard.scr", WindowTitle());
  const RECT r = WindowRect();
  EXPECT_EQ(120, r.left);
  EXPECT_EQ(80, r.top);
  EXPECT_EQ(512 + 6, r.right - r.left) << "the first refresh applies the zoom";
  EXPECT_EQ(384 + 6, r.bottom - r.top);
  RECT client;
  GetClientRect(gShell.window, &client);
  EXPECT_EQ(512, client.right);
  EXPECT_EQ(384, client.bottom);

  char cls[32] = {};
  GetClassNameA(gShell.window, cls, sizeof cls);
  EXPECT_STREQ("mirn32", cls);
  EXPECT_EQ(ULONG_PTR(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS),
            GetClassLongPtrA(gShell.window, GCL_STYLE));
  EXPECT_EQ(LONG_PTR(COLOR_BTNFACE + 1),
            LONG_PTR(GetClassLongPtrA(gShell.window, GCLP_HBRBACKGROUND)));
  EXPECT_EQ(DWORD(WS_POPUP | WS_VISIBLE),
            DWORD(GetWindowLongA(gShell.window, GWL_STYLE)) & ~DWORD(WS_CLIPSIBLINGS));
  const DWORD ex = DWORD(GetWindowLongA(gShell.window, GWL_EXSTYLE));
  EXPECT_EQ(DWORD(WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW),
            ex & DWORD(WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW | WS_EX_TOPMOST));
  EXPECT_EQ(-1, emptyStartMenu.x) << "no menu opens by itself";
  EXPECT_FALSE(Grayed(IDM_SAVE));
}

TEST_F(ViewerTest, EmptyStartOpensTheMenuOnceAndGraysWhatNeedsAPicture) {
  ViewerSettings stored = kDefaultSettings;
  stored.X = 300, stored.Y = 200;
  shelltest::StoreSettings(stored);
  Start("");
  EXPECT_EQ(308, emptyStartMenu.x);
  EXPECT_EQ(208, emptyStartMenu.y);
  EXPECT_EQ(LoadState::kPrompted, gViewer.loadState);
  EXPECT_EQ(" Mirn - (none)", WindowTitle());
  for (int id : {IDM_SAVE, IDM_COPY, IDM_NEXT, IDM_PREV, IDM_FIRST, IDM_LAST})
    EXPECT_TRUE(Grayed(id)) << id;
  for (int id : {IDM_OPEN, IDM_EXIT, IDM_ON_TOP}) EXPECT_FALSE(Grayed(id)) << id;

  // Later refreshes apply their titles and open no menu.
  shelltest::MenuCloser closer;
  Command(IDM_ZOOM_2);
  EXPECT_FALSE(closer.opened);

  // Once a picture is loaded the entries stay enabled.
  char path[kPathBytes] = {};
  std::strcpy(path, shelltest::TestCardPath().c_str());
  OpenScreenPath(path, true);
  RefreshStep();
  for (int id : {IDM_SAVE, IDM_COPY, IDM_NEXT, IDM_PREV, IDM_FIRST, IDM_LAST})
    EXPECT_FALSE(Grayed(id)) << id;
  EXPECT_EQ(" Mirn - testcard.scr", WindowTitle());
  // A failed load changes nothing.
  std::strcpy(path, "Z:\\no\\such\\file.scr");
  OpenScreenPath(path, true);
  EXPECT_FALSE(gShell.refreshRequested);
  EXPECT_EQ(shelltest::TestCardPath(), gViewer.currentPath);
}

TEST_F(ViewerTest, EachRefreshMarksOneZoomOnePaletteAndOnTopOnlyWhileOnTop) {
  Start(shelltest::TestCardPath());
  struct Step {
    int command;
    std::vector<int> marks;
    bool topmost;
  } steps[] = {
      {0, {IDM_ZOOM_1, IDM_PALETTE_1}, false},
      {IDM_ZOOM_3, {IDM_ZOOM_3, IDM_PALETTE_1}, false},
      {IDM_PALETTE_2, {IDM_ZOOM_3, IDM_PALETTE_2}, false},
      {IDM_ON_TOP, {IDM_ON_TOP, IDM_ZOOM_3, IDM_PALETTE_2}, true},
      {IDM_PALETTE_3, {IDM_ON_TOP, IDM_ZOOM_3, IDM_PALETTE_3}, true},
      {IDM_ZOOM_2, {IDM_ON_TOP, IDM_ZOOM_2, IDM_PALETTE_3}, true},
      {IDM_ON_TOP, {IDM_ZOOM_2, IDM_PALETTE_3}, false},
  };
  for (const Step& step : steps) {
    if (step.command) Command(step.command);
    std::vector<int> want = step.marks;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, Marks()) << step.command;
    EXPECT_EQ(step.topmost, (GetWindowLongA(gShell.window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0)
        << step.command;
  }
  // About: the two bold entries and the contact captions filled in at start-up.
  EXPECT_TRUE(ItemInfo(IDM_VERSION).fState & MFS_DEFAULT);
  EXPECT_TRUE(ItemInfo(IDM_CREDIT).fState & MFS_DEFAULT);
  EXPECT_EQ(" Kavrillo v 1.0", Caption(IDM_VERSION));
  EXPECT_EQ(MIRN_MAIL_1, Caption(IDM_MAIL_1));
  EXPECT_EQ(MIRN_MAIL_2, Caption(IDM_MAIL_2));
  EXPECT_EQ(MIRN_NODE_1, Caption(IDM_NODE_1));
  EXPECT_EQ(MIRN_NODE_2, Caption(IDM_NODE_2));
  EXPECT_EQ(MIRN_BANNER, Caption(IDM_WEB));
  EXPECT_EQ("&Next\tSpace", Caption(IDM_NEXT));
  EXPECT_EQ("&First\tHome", Caption(IDM_FIRST));
  EXPECT_EQ("&Last\tEnd", Caption(IDM_LAST));
}

TEST_F(ViewerTest, DisplayBitmapHoldsThePictureInEachPalette) {
  Start(shelltest::TestCardPath());
  const std::vector<uint8_t> card = shelltest::TestCard();
  for (int palette : {2, 3, 1}) {
    Command(IDM_PALETTE_1 + palette - 1);
    EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                             card, palette))
        << palette;
  }
  // The stored palette may be any number: all but 1 and 2 show palette 3.
  gViewer.settings.Palette = 7;
  RefreshStep();
  EXPECT_EQ(
      0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), card, 3));
}

TEST_F(ViewerTest, PlusAndMinusStepTheZoomAndResizeKeepingTheCorner) {
  Start(shelltest::TestCardPath());
  struct Step {
    WPARAM ch;
    int zoom;
  } steps[] = {{'+', 2}, {'+', 3}, {'+', 1}, {'-', 3}, {'-', 2}, {'x', 2}, {'-', 1}};
  const RECT before = WindowRect();
  for (const Step& s : steps) {
    SendMessageA(gShell.window, WM_CHAR, s.ch, 0);
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
    EXPECT_EQ(s.zoom, gViewer.settings.Zoom) << char(s.ch);
    const RECT r = WindowRect();
    EXPECT_EQ(before.left, r.left);
    EXPECT_EQ(before.top, r.top);
    EXPECT_EQ(256 * s.zoom + 6, r.right - r.left) << char(s.ch);
    EXPECT_EQ(192 * s.zoom + 6, r.bottom - r.top) << char(s.ch);
  }
}

TEST_F(ViewerTest, DragMovesTheWindowUnlessAModifierIsHeldOrACommandCame) {
  ViewerSettings stored = kDefaultSettings;
  stored.X = 200, stored.Y = 150;
  shelltest::StoreSettings(stored);
  Start(shelltest::TestCardPath());
  HWND w = gShell.window;
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));  // a free move clears any earlier command
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 25));
  EXPECT_EQ(220, gViewer.settings.X);
  EXPECT_EQ(165, gViewer.settings.Y);
  EXPECT_EQ(220, WindowRect().left);
  EXPECT_EQ(165, WindowRect().top);
  // The anchor stays: the next move goes by the pointer's offset from it again.
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 10));
  EXPECT_EQ(215, gViewer.settings.X);
  EXPECT_EQ(165, gViewer.settings.Y);

  for (WPARAM keys : {WPARAM(MK_LBUTTON | MK_CONTROL), WPARAM(MK_LBUTTON | MK_SHIFT),
                      WPARAM(MK_LBUTTON | MK_RBUTTON)}) {
    SendMessageA(w, WM_MOUSEMOVE, keys, MAKELPARAM(60, 60));
    EXPECT_EQ(215, gViewer.settings.X) << keys;
  }
  // A button still held after a command does not drag until the pointer moved freely.
  SendMessageA(w, WM_COMMAND, IDM_PALETTE_2, 0);
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 60));
  EXPECT_EQ(215, gViewer.settings.X);
  SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(60, 60));
  SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 60));
  EXPECT_EQ(265, gViewer.settings.X);
  EXPECT_EQ(215, gViewer.settings.Y);

  // The dragged place is what is saved.
  Stop();
  const std::vector<uint8_t> saved = shelltest::StoredSettings();
  ASSERT_EQ(28u, saved.size());
  ViewerSettings s;
  std::memcpy(&s, saved.data(), sizeof s);
  EXPECT_EQ(265, s.X);
  EXPECT_EQ(215, s.Y);
  EXPECT_EQ(2, s.Palette);
}

TEST_F(ViewerTest, RightClickAndAltReleaseOpenTheMenuAtTheWindowPlusThePoint) {
  ViewerSettings stored = kDefaultSettings;
  stored.X = 500, stored.Y = 100;
  shelltest::StoreSettings(stored);
  Start(shelltest::TestCardPath());
  struct Case {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    POINT at;
  } cases[] = {
      {WM_RBUTTONUP, 0, MAKELPARAM(100, 50), {600, 150}},
      {WM_SYSKEYUP, VK_MENU, 0, {508, 108}},
  };
  for (const Case& c : cases) {
    shelltest::MenuCloser closer;
    SendMessageA(gShell.window, c.message, c.wParam, c.lParam);
    ASSERT_TRUE(closer.opened) << c.message;
    // The menu may be moved to stay on the screen; here it fits.
    EXPECT_EQ(c.at.x, closer.at.x) << c.message;
    EXPECT_EQ(c.at.y, closer.at.y) << c.message;
  }
  // Other system keys are swallowed; an Alt press alone opens nothing.
  shelltest::MenuCloser closer;
  EXPECT_EQ(0, SendMessageA(gShell.window, WM_SYSKEYUP, 'X', 0));
  SendMessageA(gShell.window, WM_SYSKEYDOWN, VK_MENU, 0);
  shelltest::Pump();
  EXPECT_FALSE(closer.opened);
}

TEST_F(ViewerTest, DropLoadsTheFirstFileOnlyAndIgnoresNonScreensAndOverlongPaths) {
  wintest::TempFolder dir;
  const std::vector<uint8_t> one = ref::RandomScreen(1), two = ref::RandomScreen(2);
  wintest::WriteBytes(dir / "one.scr", one);
  wintest::WriteBytes(dir / "two.scr", two);
  wintest::WriteBytes(dir / "text.txt", std::vector<uint8_t>(100, 'a'));
  Start(shelltest::TestCardPath());

  SendMessageA(gShell.window, WM_DROPFILES,
               WPARAM(shelltest::MakeDrop({dir / "two.scr", dir / "one.scr"})), 0);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_EQ(" Mirn - two.scr", WindowTitle());
  EXPECT_EQ(0,
            shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), two, 1));

  // A path past MAX_PATH is as good as any other.
  const std::string longPath =
      dir.path() + "\\" + std::string(260 - dir.path().size(), 'n') + ".scr";
  ASSERT_TRUE(wintest::WriteBytes(longPath, one));
  SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({longPath})), 0);
  EXPECT_EQ(longPath, gViewer.currentPath);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({dir / "two.scr"})), 0);
  ASSERT_EQ(dir / "two.scr", gViewer.currentPath);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  for (const std::string& ignored : {dir / "text.txt", dir / "missing.scr"}) {
    HDROP drop = shelltest::MakeDrop({ignored, dir / "one.scr"});
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(drop), 0);
    EXPECT_FALSE(gShell.refreshRequested) << ignored;
    EXPECT_EQ(dir / "two.scr", gViewer.currentPath) << ignored;
    // The drop handle was given back.
    EXPECT_EQ(0u, GlobalSize(drop)) << ignored;
  }
}

TEST_F(ViewerTest, DoubleClickAndExitQuitWithCodeZeroAndSaveOnStop) {
  Start(shelltest::TestCardPath());
  for (UINT message : {UINT(WM_LBUTTONDBLCLK), UINT(WM_COMMAND)}) {
    SendMessageA(gShell.window, message, message == WM_COMMAND ? IDM_EXIT : 0, 0);
    int code = -1;
    EXPECT_TRUE(shelltest::Pump(&code)) << message;
    EXPECT_EQ(0, code);
  }
  Command(IDM_ZOOM_3);
  Stop();
  const std::vector<uint8_t> saved = shelltest::StoredSettings();
  const uint8_t expected[28] = {0xF4, 0x01, 0,    0,    0x64, 0,    0,    0, 0x01, 0,
                                0,    0,    0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0, 0,    0,
                                0x00, 0x03, 0,    0,    0x40, 0x02, 0,    0};
  ASSERT_EQ(28u, saved.size());
  EXPECT_EQ(0, std::memcmp(expected, saved.data(), 28));
}

TEST_F(ViewerTest, PositionOffEveryMonitorIsBroughtOntoThePrimaryWorkArea) {
  struct Case {
    int32_t x, y;
    bool moved;  // stored anew on the work area; else shown inside it, stored as it was
  } cases[] = {{-5000, 100, true},
               {100, 40000, true},
               {INT32_MAX, INT32_MIN, true},
               {-100, 50, false},  // partly visible: shown wholly, its place kept
               {500, 100, false}};
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  for (const Case& c : cases) {
    ViewerSettings stored = kDefaultSettings;
    stored.X = c.x, stored.Y = c.y, stored.Width = -40, stored.Height = 0;
    shelltest::StoreSettings(stored);
    Start(shelltest::TestCardPath());
    const RECT r = WindowRect();
    EXPECT_GE(r.left, work.left) << c.x << "," << c.y;
    EXPECT_GE(r.top, work.top) << c.x << "," << c.y;
    EXPECT_LE(r.right, work.right) << c.x << "," << c.y;
    EXPECT_LE(r.bottom, work.bottom) << c.x << "," << c.y;
    if (!c.moved) {
      EXPECT_EQ(c.x < work.left ? work.left : c.x, r.left);
      EXPECT_EQ(c.y, r.top);
    }
    EXPECT_EQ(262, r.right - r.left) << "a stored size of nothing is replaced";
    Stop();
    ViewerSettings saved;
    std::memcpy(&saved, shelltest::StoredSettings().data(), sizeof saved);
    EXPECT_EQ(c.moved ? r.left : c.x, saved.X);
    EXPECT_EQ(c.moved ? r.top : c.y, saved.Y);
  }
}

// How many pixels of the client area on the screen are not the button face, or
// -1 when it could not be read. The screen is read again, with the loop step
// between, for a while until they all are: painting takes its time.
int PixelsNotButtonFace(HWND window, SIZE* size) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const uint32_t want = uint32_t(GetRValue(face)) << 16 | GetGValue(face) << 8 | GetBValue(face);
  int wrong = -1;
  for (int attempt = 0; attempt < 100 && wrong != 0; ++attempt) {
    if (attempt) Sleep(20);
    shelltest::Pump();
    const std::vector<uint32_t> pixels = shelltest::ScreenPixelsOfClient(window, size);
    wrong = pixels.empty() ? -1
                           : int(std::count_if(pixels.begin(), pixels.end(),
                                               [want](uint32_t p) { return p != want; }));
  }
  return wrong;
}

TEST_F(ViewerTest, WithoutAPictureTheWindowShowsTheButtonFaceOnly) {
  ViewerSettings stored = kDefaultSettings;
  stored.X = 60, stored.Y = 40;
  shelltest::StoreSettings(stored);
  // Before the first refresh nothing is loaded or offered yet.
  ASSERT_TRUE(StartViewer(GetModuleHandleA(nullptr), "\"mirn.exe\""));
  SetForegroundWindow(gShell.window);
  SIZE size{};
  EXPECT_EQ(0, PixelsNotButtonFace(gShell.window, &size)) << "while empty";
  EXPECT_EQ(256, size.cx);
  {
    shelltest::MenuCloser closer;
    RefreshStep();
    shelltest::Pump();
    ASSERT_TRUE(closer.opened);
  }
  ASSERT_EQ(LoadState::kPrompted, gViewer.loadState);
  // A refresh made a display bitmap of the blank picture; it is not to be shown,
  // at any zoom or palette.
  ASSERT_NE(nullptr, gShell.display);
  EXPECT_EQ(0, PixelsNotButtonFace(gShell.window, &size)) << "while prompted";
  for (int id : {IDM_ZOOM_2, IDM_PALETTE_3}) {
    Command(id);
    RedrawWindow(gShell.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(0, PixelsNotButtonFace(gShell.window, &size)) << "after " << id;
    EXPECT_EQ(512, size.cx) << "after " << id;
  }
}

TEST(FrameRule, ClientAreaIsThePictureAtEachScale) {
  // The frame at 96 dpi is the dialog frame of 3 pixels a side.
  const SIZE at96 = OuterSizeForDpi(256, 192, 96);
  EXPECT_EQ(262, at96.cx);
  EXPECT_EQ(198, at96.cy);
  LONG frameBefore = 6;
  for (UINT dpi : {96u, 144u, 192u}) {
    for (int zoom : {1, 2, 3}) {
      const SIZE outer = OuterSizeForDpi(256 * zoom, 192 * zoom, dpi);
      const LONG frame = outer.cx - 256 * zoom;
      // The same frame on every side, whatever the picture's size.
      EXPECT_EQ(frame, outer.cy - 192 * zoom) << dpi << " dpi, zoom " << zoom;
      EXPECT_EQ(0, frame % 2) << dpi << " dpi, zoom " << zoom;
      EXPECT_GE(frame, frameBefore) << dpi << " dpi: a larger scale never has a smaller frame";
      if (zoom == 3) frameBefore = frame;
    }
  }
  // A real window of that outer size at this display's scale has the picture
  // for its client area.
  const UINT dpi = GetDpiForSystem();
  const SIZE outer = OuterSizeForDpi(512, 384, dpi);
  HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW, "STATIC",
                                "", WS_POPUP | WS_VISIBLE, 10, 10, outer.cx, outer.cy, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(512, client.right) << dpi << " dpi";
  EXPECT_EQ(384, client.bottom) << dpi << " dpi";
  DestroyWindow(window);
}

TEST_F(ViewerTest, MovedToAnotherScaleTheClientAreaStaysThePicture) {
  ViewerSettings stored = kDefaultSettings;
  stored.X = 80, stored.Y = 60, stored.Zoom = 2;
  shelltest::StoreSettings(stored);
  Start(shelltest::TestCardPath());
  for (UINT dpi : {144u, 192u, 96u}) {
    // The system suggests the old outer size scaled, which would scale the picture.
    const LONG scaledWidth = LONG((512 + 6) * dpi / 96), scaledHeight = LONG((384 + 6) * dpi / 96);
    // Onto another monitor: the place is the system's, and it is what is kept.
    const LONG x = LONG(100 + dpi), y = LONG(40 + dpi / 2);
    RECT suggested = {x, y, x + scaledWidth, y + scaledHeight};
    SendMessageA(gShell.window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&suggested));
    RECT client;
    GetClientRect(gShell.window, &client);
    EXPECT_EQ(512, client.right) << dpi << " dpi";
    EXPECT_EQ(384, client.bottom) << dpi << " dpi";
    EXPECT_EQ(x, WindowRect().left) << dpi << " dpi";
    EXPECT_EQ(y, WindowRect().top) << dpi << " dpi";
    EXPECT_EQ(x, gViewer.settings.X) << dpi << " dpi";
    EXPECT_EQ(y, gViewer.settings.Y) << dpi << " dpi";
  }
}

}  // namespace
