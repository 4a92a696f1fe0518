// The viewer on a display scaled to 150 % and 200 %: the client area is still
// exactly the picture, at each zoom.
#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

// The display's scale for the programs started while it lives, as the display
// settings store it for the user; the value from before comes back afterwards,
// whatever the test did.
class DisplayScale {
 public:
  explicit DisplayScale(DWORD dpi) {
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD type = 0, size = sizeof old_;
    had_ = RegQueryValueExA(key_, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
    set_ = RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                          sizeof dpi) == ERROR_SUCCESS;
  }
  ~DisplayScale() {
    if (!key_) return;
    if (had_) {
      RegSetValueExA(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    } else {
      RegDeleteValueA(key_, kValue);
    }
    RegCloseKey(key_);
  }
  DisplayScale(const DisplayScale&) = delete;
  DisplayScale& operator=(const DisplayScale&) = delete;

  bool set() const { return set_; }

 private:
  static constexpr char kKey[] = "Control Panel\\Desktop";
  static constexpr char kValue[] = "LogPixels";
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false, set_ = false;
};

// The height of the viewer's context menu, opened with Alt. Its text is in the
// menu font, whose size follows the scale the viewer started at.
LONG MenuHeight(const Viewer& viewer) {
  if (!Press(viewer.window(), {VK_MENU})) return -1;
  HWND menu = nullptr;
  if (!WaitFor([&] { return (menu = viewer.Find("#32768")) != nullptr; })) return -1;
  const RECT r = WindowRectOf(menu);
  CloseMenu(viewer);
  return r.bottom - r.top;
}

class ScaleTest : public ViewerTest, public testing::WithParamInterface<UINT> {};

// Wine reads the scale when a program starts: no restart of anything is needed,
// and programs already running keep theirs.
TEST_P(ScaleTest, TheClientAreaIsExactlyThePictureAtEachZoom) {
  const UINT dpi = GetParam();
  StoreSettings(RecordAt(50, 40));
  LONG unscaledMenu = 0;
  {
    Viewer unscaled(SamplePath("testcard.scr"));
    ASSERT_VIEWER_STARTED(unscaled);
    unscaledMenu = MenuHeight(unscaled);
    ASSERT_GT(unscaledMenu, 0) << "no menu opened";
  }
  DisplayScale scale(dpi);
  ASSERT_TRUE(scale.set());
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  // This program's view of the viewer's DPI is of no use: Wine keeps the first it saw.
  const LONG scaledMenu = MenuHeight(viewer);
  ASSERT_GT(scaledMenu, unscaledMenu) << "the viewer did not start at the scale";

  for (int zoom : {1, 2}) {
    if (zoom == 2) {
      ASSERT_TRUE(Press(window, {VK_CONTROL, '2'}));
      WaitFor([&] { return ClientSizeOf(window).cx == 512; });
    }
    const SIZE client = ClientSizeOf(window);
    EXPECT_EQ(256 * zoom, client.cx) << "zoom " << zoom;
    EXPECT_EQ(192 * zoom, client.cy) << "zoom " << zoom;
    const RECT outer = WindowRectOf(window);
    EXPECT_EQ(outer.right - outer.left - client.cx, outer.bottom - outer.top - client.cy)
        << "the same frame on every side at zoom " << zoom;
    EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 1, zoom))) << "zoom " << zoom;
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, ScaleTest, testing::Values(144u, 192u),
                         [](const testing::TestParamInfo<UINT>& info) {
                           return "Dpi" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace e2e
