// The keyboard shortcuts of zoom, palette and Always on Top, pressed for real.
#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

constexpr int kX = 60, kY = 40;

// Waits for the window to take the place and size of a zoom, then checks it
// and the picture in the palette.
void ExpectView(HWND window, const std::vector<uint8_t>& card, int palette, int zoom,
                const std::string& after) {
  const std::string placement = PlacementFor(kX, kY, zoom);
  WaitFor([&] { return Placement(WindowRectOf(window)) == placement; });
  EXPECT_EQ(placement, Placement(WindowRectOf(window))) << after;
  const SIZE client = ClientSizeOf(window);
  EXPECT_EQ(256 * zoom, client.cx) << after;
  EXPECT_EQ(192 * zoom, client.cy) << after;
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(card, palette, zoom))) << after;
}

struct Shortcut {
  const char* name;
  WORD modifier, key;
  int palette, zoom;  // what the view is after the shortcut
};

// Each step starts where the one before left off; zoom and palette change
// independently of each other. The last step also shows that no menu took the
// keys after the Alt shortcuts.
const Shortcut kShortcuts[] = {
    {"Ctrl+2", VK_CONTROL, '2', 1, 2},       {"Alt+3", VK_MENU, '3', 3, 2},
    {"Ctrl+3", VK_CONTROL, '3', 3, 3},       {"Alt+2", VK_MENU, '2', 2, 3},
    {"Ctrl+1", VK_CONTROL, '1', 2, 1},       {"Alt+1", VK_MENU, '1', 1, 1},
    {"Ctrl+2 again", VK_CONTROL, '2', 1, 2},
};

using KeysTest = ViewerTest;

TEST_F(KeysTest, ZoomAndPaletteShortcutsResizeAndRecolourThePicture) {
  StoreSettings(RecordAt(kX, kY));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ExpectView(window, card_, 1, 1, "at the start");

  for (const Shortcut& s : kShortcuts) {
    ASSERT_TRUE(Press(window, {s.modifier, s.key})) << s.name;
    ExpectView(window, card_, s.palette, s.zoom, std::string("after ") + s.name);
    // Alt with another key is a shortcut, not the Alt that opens the menu.
    EXPECT_EQ(nullptr, viewer.Find("#32768")) << "a menu opened after " << s.name;
    if (HasFailure()) return;
  }
}

TEST_F(KeysTest, PlusAndMinusStepTheZoomRound) {
  StoreSettings(RecordAt(kX, kY, 2));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  const struct {
    wchar_t ch;
    int zoom;
  } steps[] = {{L'+', 2}, {L'+', 3}, {L'+', 1}, {L'-', 3}, {L'-', 2}, {L'-', 1}};
  for (const auto& step : steps) {
    const std::string after =
        std::string("after '") + char(step.ch) + "' to zoom " + std::to_string(step.zoom);
    ASSERT_TRUE(Type(window, step.ch)) << after;
    ExpectView(window, card_, 2, step.zoom, after);
    if (HasFailure()) return;
  }
}

TEST_F(KeysTest, CtrlTPutsTheWindowOnTopAndTakesItOffAgain) {
  StoreSettings(RecordAt(kX, kY));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_FALSE(IsTopmost(window));

  for (bool onTop : {true, false}) {
    ASSERT_TRUE(Press(window, {VK_CONTROL, 'T'}));
    EXPECT_TRUE(WaitFor([&] { return IsTopmost(window) == onTop; }))
        << "Ctrl+T did not make the window " << (onTop ? "topmost" : "normal");
    EXPECT_EQ(PlacementFor(kX, kY, 1), Placement(WindowRectOf(window)));
  }
}

}  // namespace
}  // namespace e2e
