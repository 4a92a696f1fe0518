// The grid of a folder's pages in the real window, by real keys: each visible
// cell pixel-exact at its fixed place, in Next's order across screens, zips,
// disks and tapes, a file that gives no page passed over; moving, opening and
// leaving; a file added while the grid shows; the window inside the work area
// and the stored settings as the picture view left them.
#include "tests/shell/viewer_fixture.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "core/forms/screen_format.h"
#include "shell/grid.h"
#include "shell/grid_fill.h"
#include "shell/menu_ids.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"
#include "viewer/grid_cells.h"
#include "viewer/grid_layout.h"

namespace {

using shelltest::ViewerTest;

void PumpFor(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < milliseconds) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    shelltest::Pump();
  }
}

// Runs the loop until the filling thread has nothing left to do (within 20 s).
void PumpUntilFilled() {
  const DWORD start = GetTickCount();
  do {
    PumpFor(30);
  } while (GridShown() && (!GridFillIdle() || IsListingFolderAhead()) &&
           GetTickCount() - start < 20000);
  PumpFor(30);
  UpdateWindow(gShell.window);
}

void BringToTheFront() {
  for (int i = 0; i < 100 && GetForegroundWindow() != gShell.window; ++i) {
    SetForegroundWindow(gShell.window);
    PumpFor(20);
  }
  EXPECT_EQ(gShell.window, GetForegroundWindow()) << "input goes to the foreground window";
}

bool IsExtended(WORD key) {
  return key == VK_RIGHT || key == VK_LEFT || key == VK_UP || key == VK_DOWN || key == VK_NEXT ||
         key == VK_PRIOR || key == VK_HOME || key == VK_END;
}

INPUT KeyInput(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.wScan = WORD(MapVirtualKeyA(key, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (IsExtended(key) ? KEYEVENTF_EXTENDEDKEY : 0);
  return in;
}

void PressKeys(std::initializer_list<WORD> keys) {
  BringToTheFront();
  std::vector<INPUT> inputs;
  for (WORD k : keys) inputs.push_back(KeyInput(k, false));
  for (auto k = keys.end(); k != keys.begin();) inputs.push_back(KeyInput(*--k, true));
  EXPECT_EQ(inputs.size(), SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)));
  PumpUntilFilled();
}

RECT WorkArea() {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// The grid's columns and rows on this display for a folder of `pages` pages.
GridShape ExpectedShape(int64_t pages) {
  const RECT work = WorkArea();
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_VISIBLE, FALSE,
                     WS_EX_DLGMODALFRAME | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW);
  const int32_t roomX = work.right - work.left - (frame.right - frame.left);
  const int32_t roomY = work.bottom - work.top - (frame.bottom - frame.top);
  int cols = int((roomX - 4) / 260), rows = int((roomY - 4) / 196);
  if (pages < cols) cols = int(pages);
  if ((pages + cols - 1) / cols < rows) rows = int((pages + cols - 1) / cols);
  return GridShape{cols, rows};
}

// A page's cell as core renders its screen, fitted as the grid fits it.
struct ExpectedCell {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top
};

ExpectedCell CellOf(const Bytes& file, const char* name, int palette = 1) {
  IdentifiedScreen id;
  ExpectedCell cell;
  if (!IdentifyScreenBytes(file.data(), file.size(), name, &id)) return cell;
  RenderOptions options;
  options.palette = palette;
  Picture picture;
  id.format->render(file.data() + id.bodyOffset, id.bodyBytes, options, &picture);
  CellPicture* made = MakeCellPicture(picture, id.format->lineRepeat);
  if (!made) return cell;
  cell.width = made->width;
  cell.height = made->height;
  for (int y = 0; y < made->height; ++y) {
    const uint8_t* row = made->pixels + CellRowBytes(made->width) * y;
    for (int x = 0; x < made->width; ++x)
      cell.pixels.push_back(uint32_t(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x]);
  }
  FreeCellPicture(made);
  return cell;
}

uint32_t Rgb(COLORREF c) {
  return uint32_t(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

// How many pixels of the cell at a place differ from what is expected there:
// the picture centred, the background around it.
int WrongCellPixels(const std::vector<uint32_t>& client, SIZE size, const GridShape& shape,
                    int place, const ExpectedCell& cell) {
  const CellOrigin at = CellOriginAt(shape, place);
  const uint32_t background = Rgb(GetSysColor(COLOR_BTNFACE));
  const int left = (256 - cell.width) / 2, top = (192 - cell.height) / 2;
  int wrong = 0;
  for (int y = 0; y < 192; ++y) {
    for (int x = 0; x < 256; ++x) {
      const bool inside = x >= left && x < left + cell.width && y >= top && y < top + cell.height;
      const uint32_t want =
          inside ? cell.pixels[size_t(y - top) * cell.width + (x - left)] : background;
      wrong += client[size_t(at.y + y) * size.cx + at.x + x] != want;
    }
  }
  return wrong;
}

class GridTest : public ViewerTest {
 protected:
  std::vector<uint32_t> Client(SIZE* size) {
    UpdateWindow(gShell.window);
    return shelltest::ScreenPixelsOfClient(gShell.window, size);
  }

  void ExpectClientOf(const GridShape& shape) {
    RECT client;
    GetClientRect(gShell.window, &client);
    EXPECT_EQ(4 + 260 * shape.cols, client.right) << "columns";
    EXPECT_EQ(4 + 196 * shape.rows, client.bottom) << "rows";
  }

  wintest::TempFolder folder_;
};

DiskFileFixture DiskScreen(const char* name, uint8_t seed) {
  return {name, 'C', 16384, MakeScreen(seed)};
}

// A border screen, 384 x 304: a screen and a border of 8 x 1 blocks.
Bytes BorderScreen() {
  Bytes b = MakeScreen(44);
  for (size_t i = 0; i < 4224; ++i) b.push_back(uint8_t((i * 37 + i / 40) & 0x3F));
  return b;
}

// A collection as one is kept: screens, a zip of pictures among a readme, a
// border screen, a zip whose one screen is damaged, a disk of two screens
// among data, and a tape.
class GridCollectionTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    wintest::WriteBytes(folder_ / "Atic Atac (1983)(Ultimate).scr", MakeScreen(1));
    wintest::WriteBytes(folder_ / "Batty & Co [a].zip",
                        MakeZip({{"pics/02 Sun.scr", MakeScreen(3)},
                                 {"readme.txt", Bytes(300, 'r')},
                                 {"pics/01 Moon.scr", MakeScreen(2)}}));
    wintest::WriteBytes(folder_ / "Border v1.0.bsc", BorderScreen());
    Bytes lying = MakeZip({{"Deathchase.scr", MakeScreen(9), false}});
    lying[30 + std::strlen("Deathchase.scr") + 100] ^= 0xFF;  // its CRC no longer matches
    wintest::WriteBytes(folder_ / "Deathchase (lying).zip", lying);
    wintest::WriteBytes(folder_ / "Game (1987)[a].trd",
                        MakeTrd({{"boot", 'B', 24576, MakeFileBytes(1200, 2)},
                                 DiskScreen("title", 31),
                                 DiskScreen("end", 32)}));
    wintest::WriteBytes(folder_ / "Jet Set.tap",
                        MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                                 MakeScreenBlock(61), MakeFillerBlock(3000, 6)}));
  }

  struct Page {
    std::string title;
    ExpectedCell cell;
  };

  std::vector<Page> Pages() {
    return {
        {"Atic Atac (1983)(Ultimate).scr", CellOf(MakeScreen(1), "a.scr")},
        {"Batty & Co [a].zip: pics/01 Moon.scr", CellOf(MakeScreen(2), "a.scr")},
        {"Batty & Co [a].zip: pics/02 Sun.scr", CellOf(MakeScreen(3), "a.scr")},
        {"Border v1.0.bsc", CellOf(BorderScreen(), "a.bsc")},
        {"Game (1987)[a].trd 1/2", CellOf(MakeScreen(31), "a.scr")},
        {"Game (1987)[a].trd 2/2", CellOf(MakeScreen(32), "a.scr")},
        {"Jet Set.tap", CellOf(MakeScreen(61), "a.scr")},
    };
  }
};

TEST_F(GridCollectionTest, EveryPageInNextsOrderIsItsOwnCellPixelExactAtItsFixedPlace) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Atic Atac (1983)(Ultimate).scr");
  PumpUntilFilled();
  const std::vector<Page> pages = Pages();
  ASSERT_EQ(243, pages[3].cell.width) << "the border screen reduced to the cell's height";
  PressKeys({'G'});
  ASSERT_TRUE(GridShown());
  const GridShape shape = ExpectedShape(int64_t(pages.size()));
  ExpectClientOf(shape);
  SIZE size;
  const std::vector<uint32_t> client = Client(&size);
  ASSERT_EQ(size_t(size.cx) * size.cy, client.size());
  const int shown = CellsShown(shape) < int(pages.size()) ? CellsShown(shape) : int(pages.size());
  for (int place = 0; place < shown; ++place)
    EXPECT_EQ(0, WrongCellPixels(client, size, shape, place, pages[place].cell))
        << pages[place].title << " at " << place;
  // The selection, the first page, framed in the gap; the gap beyond it is the background.
  EXPECT_EQ(0xFF8000u, client[size_t(2) * size.cx + 2]);
  EXPECT_EQ(0xFF8000u, client[size_t(4 + 192) * size.cx + 4 + 256]);
  EXPECT_EQ(Rgb(GetSysColor(COLOR_BTNFACE)), client[size_t(1) * size.cx + 1]);
  EXPECT_EQ(kTitlePrefix + pages[0].title, WindowTitle());

  // Each page's title as the picture view gives it, by Right and Space.
  for (size_t i = 1; i < pages.size(); ++i) {
    PressKeys({i % 2 ? WORD(VK_RIGHT) : WORD(VK_SPACE)});
    EXPECT_EQ(kTitlePrefix + pages[i].title, WindowTitle()) << i;
  }
  PressKeys({VK_RIGHT});
  EXPECT_EQ(kTitlePrefix + pages.back().title, WindowTitle()) << "the last page stays";
}

TEST_F(GridCollectionTest, TheGridStartsAtThePageOnShowAndEnterOpensTheSelectedOne) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Game (1987)[a].trd");
  PumpUntilFilled();
  const RECT pictureWindow = WindowRect();
  const std::vector<Page> pages = Pages();
  PressKeys({'G'});
  SIZE size;
  std::vector<uint32_t> client = Client(&size);
  // The disk's first page top-left, the pages after it in turn; then Home
  // brings the folder's first page there.
  const GridShape shape = ExpectedShape(int64_t(pages.size()));
  EXPECT_EQ(0, WrongCellPixels(client, size, shape, 0, pages[4].cell));
  EXPECT_EQ(0, WrongCellPixels(client, size, shape, 2, pages[6].cell));
  EXPECT_EQ(kTitlePrefix + pages[4].title, WindowTitle());
  PressKeys({VK_HOME});
  client = Client(&size);
  EXPECT_EQ(kTitlePrefix + pages[0].title, WindowTitle());
  for (int place = 0; place < 3; ++place)
    EXPECT_EQ(0, WrongCellPixels(client, size, shape, place, pages[place].cell)) << place;
  PressKeys({VK_END});
  EXPECT_EQ(kTitlePrefix + pages.back().title, WindowTitle());
  PressKeys({VK_LEFT});
  EXPECT_EQ(kTitlePrefix + pages[5].title, WindowTitle());
  PressKeys({VK_CONTROL, VK_LEFT});
  EXPECT_EQ(kTitlePrefix + pages[3].title, WindowTitle()) << "the previous file's first page";
  PressKeys({VK_CONTROL, VK_RIGHT});
  EXPECT_EQ(kTitlePrefix + pages[4].title, WindowTitle());
  PressKeys({VK_BACK});
  EXPECT_EQ(kTitlePrefix + pages[3].title, WindowTitle());

  // Enter: the picture view on that page, at its own size and place.
  PressKeys({VK_RETURN});
  EXPECT_FALSE(GridShown());
  EXPECT_EQ(kTitlePrefix + pages[3].title, WindowTitle());
  const RECT back = WindowRect();
  EXPECT_EQ(pictureWindow.left, back.left);
  EXPECT_EQ(pictureWindow.top, back.top);
  RECT clientRect;
  GetClientRect(gShell.window, &clientRect);
  EXPECT_EQ(384, clientRect.right) << "the border screen at its own size";
  // Space in the picture view pages on from there, as ever.
  PressKeys({VK_SPACE});
  EXPECT_EQ(kTitlePrefix + pages[4].title, WindowTitle());
  // G again, then Escape and G each go back on the selected page.
  PressKeys({'G'});
  PressKeys({VK_RIGHT});
  PressKeys({VK_ESCAPE});
  EXPECT_FALSE(GridShown());
  EXPECT_EQ(kTitlePrefix + pages[5].title, WindowTitle());
  PressKeys({'G'});
  PressKeys({VK_RIGHT});
  PressKeys({'G'});
  EXPECT_FALSE(GridShown());
  EXPECT_EQ(kTitlePrefix + pages[6].title, WindowTitle());
  EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                           MakeScreen(61), 1));
}

// The collection with a zip that holds a zip among its pictures: the inner
// zip's pages stand where it stands, each named by both members.
class GridNestedZipTest : public GridCollectionTest {
 protected:
  void SetUp() override {
    GridCollectionTest::SetUp();
    wintest::WriteBytes(
        folder_ / "Zynaps & Co. (Vol 2).zip",
        MakeZip(
            {{"Zynaps.scr", MakeScreen(73)},
             {"Inner pack.zip", MakeZip({{"b.scr", MakeScreen(72)}, {"a.scr", MakeScreen(71)}})}}));
  }

  std::vector<Page> NestedPages() {
    std::vector<Page> pages = Pages();
    pages.push_back(
        {"Zynaps & Co. (Vol 2).zip: Inner pack.zip: a.scr", CellOf(MakeScreen(71), "a.scr")});
    pages.push_back(
        {"Zynaps & Co. (Vol 2).zip: Inner pack.zip: b.scr", CellOf(MakeScreen(72), "a.scr")});
    pages.push_back({"Zynaps & Co. (Vol 2).zip: Zynaps.scr", CellOf(MakeScreen(73), "a.scr")});
    return pages;
  }
};

TEST_F(GridNestedZipTest, AZipInsideAZipGivesItsPagesInTurnAndEnterOpensOne) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Jet Set.tap");
  PumpUntilFilled();
  const std::vector<Page> pages = NestedPages();
  const size_t first = 6;  // the tape's page, top-left
  ASSERT_EQ("Jet Set.tap", pages[first].title);
  PressKeys({'G'});
  ASSERT_TRUE(GridShown());
  const GridShape shape = ExpectedShape(int64_t(pages.size()));
  SIZE size;
  const std::vector<uint32_t> client = Client(&size);
  const int wanted = int(pages.size() - first);
  const int shown = CellsShown(shape) < wanted ? CellsShown(shape) : wanted;
  for (int place = 0; place < shown; ++place)
    EXPECT_EQ(0, WrongCellPixels(client, size, shape, place, pages[first + place].cell))
        << pages[first + place].title << " at " << place;
  for (size_t i = first + 1; i < pages.size(); ++i) {
    PressKeys({VK_RIGHT});
    EXPECT_EQ(kTitlePrefix + pages[i].title, WindowTitle()) << i;
  }
  // The inner zip's second page in the picture view, and Backspace from it
  // to its first, as paging takes them.
  PressKeys({VK_LEFT});
  PressKeys({VK_RETURN});
  EXPECT_FALSE(GridShown());
  EXPECT_EQ(kTitlePrefix + pages[first + 2].title, WindowTitle());
  EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                           MakeScreen(72), 1));
  PressKeys({VK_BACK});
  EXPECT_EQ(kTitlePrefix + pages[first + 1].title, WindowTitle());
}

TEST_F(GridTest, GDoesNothingWithoutAPicture) {
  Start("");
  PressKeys({'G'});
  EXPECT_FALSE(GridShown());
}

// A folder of many screens, named as a collection names them.
class GridFolderTest : public GridTest {
 protected:
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      char name[64];
      wsprintfA(name, "Screen %03d [%c].scr", i, 'a' + i % 26);
      wintest::WriteBytes(folder_ / name, MakeScreen(uint8_t(i)));
    }
  }

  static std::string Name(int i) {
    char name[64];
    wsprintfA(name, "Screen %03d [%c].scr", i, 'a' + i % 26);
    return name;
  }
};

TEST_F(GridFolderTest, ArrowsPagesHomeAndEndMoveTheSelectionAndTheViewByRows) {
  constexpr int kCount = 150;
  Fill(kCount);
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / Name(10));
  PumpUntilFilled();
  PressKeys({'G'});
  const GridShape shape = ExpectedShape(INT32_MAX);
  ExpectClientOf(shape);
  const int cols = shape.cols, shown = CellsShown(shape);
  struct Step {
    std::initializer_list<WORD> keys;
    int selected, top;
  };
  const Step steps[] = {
      {{VK_RIGHT}, 11, 10},
      {{VK_DOWN}, 11 + cols, 10},
      {{VK_LEFT}, 10 + cols, 10},
      {{VK_SPACE}, 11 + cols, 10},
      {{VK_BACK}, 10 + cols, 10},
      {{VK_UP}, 10, 10},
      {{VK_UP}, 10 - cols, 10 - cols},  // the previous row comes into view
      {{VK_NEXT}, 10 - cols + shown, 10 - cols + shown},
      {{VK_PRIOR}, 10 - cols, 10 - cols},
      {{VK_HOME}, 0, 0},
      {{VK_UP}, 0, 0},
      {{VK_END}, kCount - 1, kCount - shown},
      {{VK_NEXT}, kCount - 1, kCount - shown},
      {{VK_HOME}, 0, 0},
      {{VK_PRIOR}, 0, 0},
  };
  for (const Step& s : steps) {
    PressKeys(s.keys);
    EXPECT_EQ(kTitlePrefix + Name(s.selected), WindowTitle()) << "after key " << *s.keys.begin();
    // The view's top-left cell is that page's picture.
    SIZE size;
    const std::vector<uint32_t> client = Client(&size);
    EXPECT_EQ(0,
              WrongCellPixels(client, size, shape, 0, CellOf(MakeScreen(uint8_t(s.top)), "a.scr")))
        << "top-left after key " << *s.keys.begin();
  }
  EXPECT_LE(GridCellBytes(), kCellMemoryBytes);
  // A click selects; a double click opens the page in the picture view.
  const CellOrigin at = CellOriginAt(shape, 1);
  SendMessageA(gShell.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x + 10, at.y + 10));
  SendMessageA(gShell.window, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 10, at.y + 10));
  PumpUntilFilled();
  EXPECT_EQ(kTitlePrefix + Name(1), WindowTitle());
  SendMessageA(gShell.window, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x + 10, at.y + 10));
  PumpUntilFilled();
  EXPECT_FALSE(GridShown());
  EXPECT_TRUE(IsWindow(gShell.window)) << "the double click opened, not quit";
  EXPECT_EQ(kTitlePrefix + Name(1), WindowTitle());
}

std::vector<uint32_t> ClipboardPixels() {
  std::vector<uint32_t> pixels;
  if (!OpenClipboard(nullptr)) return pixels;
  if (HBITMAP b = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)))
    pixels = shelltest::BitmapPixels(b, 256, 192);
  CloseClipboard();
  return pixels;
}

TEST_F(GridFolderTest, TheWheelScrollsCopyTakesTheSelectedPageAndADropLeavesTheGrid) {
  Fill(60);
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / Name(0));
  PumpUntilFilled();
  PressKeys({'G'});
  const int cols = ExpectedShape(INT32_MAX).cols;
  // Towards the user: a row on, the selection with it.
  SendMessageA(gShell.window, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0);
  PumpUntilFilled();
  EXPECT_EQ(kTitlePrefix + Name(cols), WindowTitle());
  // With Ctrl, away from the user: the stored zoom for the picture view.
  SendMessageA(gShell.window, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, WHEEL_DELTA), 0);
  PumpUntilFilled();
  EXPECT_EQ(2, gViewer.settings.Zoom);
  EXPECT_TRUE(GridShown());
  ExpectClientOf(ExpectedShape(INT32_MAX));

  PressKeys({VK_RIGHT});
  Command(IDM_COPY);
  EXPECT_TRUE(GridShown());
  EXPECT_EQ(kTitlePrefix + Name(cols + 1), WindowTitle());
  EXPECT_EQ(0, shelltest::CountWrongPixels(ClipboardPixels(), MakeScreen(uint8_t(cols + 1)), 1))
      << "the selected page's picture";

  HDROP drop = shelltest::MakeDrop({folder_ / Name(5)});
  SendMessageA(gShell.window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  PumpUntilFilled();
  EXPECT_FALSE(GridShown());
  EXPECT_EQ(kTitlePrefix + Name(5), WindowTitle());
  RECT client;
  GetClientRect(gShell.window, &client);
  EXPECT_EQ(512, client.right) << "the picture view at the zoom chosen in the grid";
}

TEST_F(GridFolderTest, AFileAddedWhileTheGridShowsTakesItsPlace) {
  Fill(3);
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / Name(0));
  PumpUntilFilled();
  PressKeys({'G'});
  ExpectClientOf(ExpectedShape(3));
  // A name that sorts between the first two.
  wintest::WriteBytes(folder_ / "Screen 000a.scr", MakeScreen(200));
  const DWORD start = GetTickCount();
  RECT client = {};
  while (GetTickCount() - start < 10000) {
    PumpFor(50);
    GetClientRect(gShell.window, &client);
    if (client.right == 4 + 260 * ExpectedShape(4).cols && GridFillIdle()) break;
  }
  PumpUntilFilled();
  const GridShape shape = ExpectedShape(4);
  ExpectClientOf(shape);
  SIZE size;
  const std::vector<uint32_t> pixels = Client(&size);
  EXPECT_EQ(0, WrongCellPixels(pixels, size, shape, 1, CellOf(MakeScreen(200), "a.scr")));
  EXPECT_EQ(0, WrongCellPixels(pixels, size, shape, 2, CellOf(MakeScreen(1), "a.scr")));
  PressKeys({VK_RIGHT});
  EXPECT_EQ(std::string(kTitlePrefix) + "Screen 000a.scr", WindowTitle());
}

TEST_F(GridFolderTest, TheGridLiesInTheWorkAreaAndLeavesTheStoredSettingsAsTheyWere) {
  Fill(60);
  const RECT work = WorkArea();
  ViewerSettings stored = kDefaultSettings;
  stored.X = work.right - 300;  // the picture fits there; the grid does not
  stored.Y = work.bottom - 250;
  shelltest::StoreSettings(stored);
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / Name(0));
  PumpUntilFilled();
  const ViewerSettings before = gViewer.settings;
  PressKeys({'G'});
  const RECT grid = WindowRect();
  EXPECT_GE(grid.left, work.left);
  EXPECT_GE(grid.top, work.top);
  EXPECT_LE(grid.right, work.right);
  EXPECT_LE(grid.bottom, work.bottom);
  // A drag in the grid moves the window, not the stored place; palette and
  // zoom change the settings as in the picture view.
  SendMessageA(gShell.window, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  SendMessageA(gShell.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  SendMessageA(gShell.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(90, 95));
  PumpFor(50);
  EXPECT_EQ(grid.left - 10, WindowRect().left);
  EXPECT_EQ(before.X, gViewer.settings.X);
  EXPECT_EQ(before.Y, gViewer.settings.Y);
  EXPECT_EQ(before.Width, gViewer.settings.Width);
  EXPECT_EQ(before.Height, gViewer.settings.Height);
  Command(IDM_PALETTE_2);
  PumpUntilFilled();
  SIZE size;
  const GridShape shape = ExpectedShape(INT32_MAX);
  EXPECT_EQ(0, WrongCellPixels(Client(&size), size, shape, 0, CellOf(MakeScreen(0), "a.scr", 2)))
      << "the cells in the new palette";
  Command(IDM_ZOOM_2);
  EXPECT_TRUE(GridShown());
  ExpectClientOf(shape);
  // Stopped while the grid shows: what is stored is the picture view's.
  Stop();
  stored.Palette = 2;
  stored.Zoom = 2;
  stored.Width = 512;
  stored.Height = 384;
  const std::vector<uint8_t> bytes = shelltest::StoredSettings();
  ASSERT_EQ(sizeof stored, bytes.size());
  EXPECT_EQ(0, std::memcmp(&stored, bytes.data(), sizeof stored))
      << "the place stored, the palette and zoom chosen, the picture view's size for it";
}

}  // namespace
