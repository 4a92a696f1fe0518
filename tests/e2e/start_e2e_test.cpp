// The viewer as it comes up: its title, where its window is and how big, and
// the picture it puts on the screen, from the stored settings or the defaults.
#include <algorithm>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

struct StartCase {
  const char* name;
  bool stored;    // false: no value in the registry, so the defaults
  Record record;  // when stored
  const char* sample;
  int x, y, palette, zoom;
  bool onTop;
};

const StartCase kStartCases[] = {
    {"Defaults", false, {}, "testcard.scr", 500, 100, 1, 1, false},
    // The stored width and height are stale: the zoom decides the size.
    {"Zoom2Palette2", true, {40, 60, 2, kNormal, 2, 300, 200}, "testcard.scr", 40, 60, 2, 2, false},
    {"Zoom3Palette3OnTopHobeta", true, RecordAt(10, 30, 3, 3, kOnTop), "testcard.$c", 10, 30, 3, 3,
     true},
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class StartTest : public ViewerTest, public testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, ShowsThePictureAtTheStoredPlaceZoomAndPalette) {
  const StartCase& c = GetParam();
  if (c.stored) StoreSettings(c.record);
  const std::string path = SamplePath(c.sample);
  Viewer viewer(path);
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  const std::string title = TitleFor(path);
  WaitFor([&] { return TitleOf(window) == title; });
  EXPECT_EQ(title, TitleOf(window));
  const std::string placement = PlacementFor(c.x, c.y, c.zoom);
  WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
  EXPECT_EQ(placement, Placement(WindowRectOf(window)));
  const SIZE client = ClientSizeOf(window);
  EXPECT_EQ(256 * c.zoom, client.cx);
  EXPECT_EQ(192 * c.zoom, client.cy);
  EXPECT_EQ(c.onTop, IsTopmost(window));

  // A caption-less popup that takes dropped files.
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_NE(LONG(WS_CAPTION), style & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);

  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(card_, c.palette, c.zoom)));
}

INSTANTIATE_TEST_SUITE_P(Viewer, StartTest, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) {
                           return std::string(info.param.name);
                         });

using ArgumentTest = ViewerTest;

// "Open with" and a command prompt do not always put a path with spaces in quotes.
TEST_F(ArgumentTest, APathWithSpacesOpensQuotedOrNot) {
  wintest::TempFolder folder;
  ASSERT_TRUE(CreateDirectoryA((folder / "my screens").c_str(), nullptr));
  const std::string path = PutFile(folder, "my screens\\the card.scr", card_);
  StoreSettings(RecordAt(30, 20));
  for (bool quoted : {true, false}) {
    Viewer viewer(path, {}, quoted);
    ASSERT_VIEWER_STARTED(viewer);
    HWND window = viewer.window();
    WaitFor([&] { return TitleOf(window) == TitleFor(path); });
    EXPECT_EQ(TitleFor(path), TitleOf(window)) << (quoted ? "quoted" : "unquoted");
    EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 1, 1)))
        << (quoted ? "quoted" : "unquoted");
  }
}

struct PlaceCase {
  const char* name;
  int32_t x, y;
  int zoom;
  bool kept;  // partly on the screen: stored where it was, shown wholly on the screen
};

const PlaceCase kPlaceCases[] = {
    {"FarRightBelow", 5000, 5000, 1, false},
    {"FarLeft", -3000, 200, 2, false},
    {"FarAbove", 200, -3000, 1, false},
    {"ExtremesOfTheRange", INT32_MIN, INT32_MAX, 3, false},
    {"PartlyOffTheLeft", -100, 50, 1, true},
    {"PartlyOffTheBottomRight", 1200, 900, 1, true},
    {"NearTheRightEdgeAt3x", 1100, 100, 3, true},
    {"NearTheBottomEdgeAt3x", 100, 900, 3, true},
    {"NearTheTopLeftAt3x", -50, -40, 3, true},
    {"InsideAt2x", 200, 150, 2, true},
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

class PlaceTest : public ViewerTest, public testing::WithParamInterface<PlaceCase> {};

// The nearest place where the whole window lies on the work area.
int Nearest(int64_t pos, int size, LONG lo, LONG hi) {
  return int(std::max<int64_t>(lo, std::min<int64_t>(pos, hi - size)));
}

// A window is shown wholly on the work area, moved no more than it needs; only a
// window stored off every monitor has its stored place moved.
TEST_P(PlaceTest, AWindowIsShownWhollyOnTheWorkArea) {
  const PlaceCase& c = GetParam();
  StoreSettings(RecordAt(c.x, c.y, 1, c.zoom));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  const int width = 256 * c.zoom + 6, height = 192 * c.zoom + 6;
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  const int x = Nearest(c.x, width, work.left, work.right);
  const int y = Nearest(c.y, height, work.top, work.bottom);
  const std::string placement = PlacementFor(x, y, c.zoom);
  WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
  EXPECT_EQ(placement, Placement(WindowRectOf(window)));
  const RECT r = WindowRectOf(window);
  EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right &&
              r.bottom <= work.bottom)
      << Placement(r) << " is not inside the work area " << Placement(work);
  ASSERT_TRUE(Press(window, {VK_MENU, 'X'}));
  DWORD code = 1;
  ASSERT_TRUE(viewer.WaitForExit(&code));
  const Record stored = c.kept ? RecordAt(c.x, c.y, 1, c.zoom) : RecordAt(x, y, 1, c.zoom);
  EXPECT_EQ(BytesOf(stored), StoredSettings()) << "moved only by a drag, or when off every monitor";
}

// Zoom 3 and a picture of 384 x 304 grow the window from its stored place; it
// stays on the work area, and comes back to that place at zoom 1.
TEST_F(ViewerTest, AWindowThatGrowsStaysOnTheWorkArea) {
  wintest::TempFolder dir;
  std::vector<uint8_t> border(11136);
  for (size_t i = 0; i < border.size(); ++i) border[i] = uint8_t(i * 13 + 5);
  const std::string bsc = PutFile(dir, "Border [1] & b.bsc", border);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  const int storedX = work.right - 300, storedY = work.bottom - 250;
  StoreSettings(RecordAt(storedX, storedY, 1, 1));
  Viewer viewer(bsc);
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  struct Step {
    WORD key;
    int zoom;
  } steps[] = {{'3', 3}, {'2', 2}, {'1', 1}, {'3', 3}};
  for (const Step& step : steps) {
    ASSERT_TRUE(Press(window, {VK_CONTROL, step.key}));
    const int width = 384 * step.zoom + 6, height = 304 * step.zoom + 6;
    // At zoom 3 a picture larger than the work area is shown at the largest zoom that fits.
    const bool fits = width <= work.right - work.left && height <= work.bottom - work.top;
    if (!fits) continue;
    const RECT want = {Nearest(storedX, width, work.left, work.right),
                       Nearest(storedY, height, work.top, work.bottom), 0, 0};
    const std::string placement =
        Placement(RECT{want.left, want.top, want.left + width, want.top + height});
    WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
    EXPECT_EQ(placement, Placement(WindowRectOf(window))) << "zoom " << step.zoom;
  }
  ASSERT_TRUE(Press(window, {VK_MENU, 'X'}));
  DWORD code = 1;
  ASSERT_TRUE(viewer.WaitForExit(&code));
  EXPECT_EQ(BytesOf(RecordAt(storedX, storedY, 1, 3)), StoredSettings());
}

INSTANTIATE_TEST_SUITE_P(Viewer, PlaceTest, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
