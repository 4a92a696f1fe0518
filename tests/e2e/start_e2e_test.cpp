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
  bool kept;  // partly on the screen: stays where it was stored
};

const PlaceCase kPlaceCases[] = {
    {"FarRightBelow", 5000, 5000, 1, false}, {"FarLeft", -3000, 200, 2, false},
    {"FarAbove", 200, -3000, 1, false},      {"ExtremesOfTheRange", INT32_MIN, INT32_MAX, 3, false},
    {"PartlyOffTheLeft", -100, 50, 1, true}, {"PartlyOffTheBottomRight", 1200, 900, 1, true},
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
  *os << c.name;
}

class PlaceTest : public ViewerTest, public testing::WithParamInterface<PlaceCase> {};

// A window saved on a monitor since unplugged must come back where it can be seen.
TEST_P(PlaceTest, AWindowStoredOffEveryMonitorComesOntoTheWorkArea) {
  const PlaceCase& c = GetParam();
  StoreSettings(RecordAt(c.x, c.y, 1, c.zoom));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  const int width = 256 * c.zoom + 6, height = 192 * c.zoom + 6;
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  // Not kept: the nearest place where the whole window is on the work area.
  auto nearest = [](int64_t pos, int size, LONG lo, LONG hi) {
    return int(std::max<int64_t>(lo, std::min<int64_t>(pos, hi - size)));
  };
  const int x = c.kept ? c.x : nearest(c.x, width, work.left, work.right);
  const int y = c.kept ? c.y : nearest(c.y, height, work.top, work.bottom);
  const std::string placement = PlacementFor(x, y, c.zoom);
  WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
  EXPECT_EQ(placement, Placement(WindowRectOf(window)));
  if (!c.kept) {
    const RECT r = WindowRectOf(window);
    EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                r.bottom <= work.bottom)
        << Placement(r) << " is not inside the work area " << Placement(work);
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, PlaceTest, testing::ValuesIn(kPlaceCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
