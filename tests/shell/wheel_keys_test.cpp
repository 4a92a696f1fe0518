// Real input to the viewer in the foreground: the arrow and page keys page one
// screen a press, the wheel one screen a notch however the notch's deltas come,
// and Ctrl with the wheel zooms and is remembered as Ctrl+1 to Ctrl+3 are.
#include "tests/shell/real_input.h"

#include <initializer_list>

#include "shell/menu_ids.h"
#include "viewer/wheel.h"

namespace {

using shelltest::ViewerTest;

using shelltest::BringToTheFront;
using shelltest::KeyInput;
using shelltest::PressKeys;
using shelltest::WheelInput;

// Wheel turns with the pointer over the middle of the window, with Ctrl held
// when asked.
void TurnWheel(const std::vector<int>& deltas, bool withCtrl = false) {
  BringToTheFront();
  RECT r;
  GetWindowRect(gShell.window, &r);
  SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  std::vector<INPUT> inputs;
  if (withCtrl) inputs.push_back(KeyInput(VK_CONTROL, false));
  for (int d : deltas) inputs.push_back(WheelInput(d));
  if (withCtrl) inputs.push_back(KeyInput(VK_CONTROL, true));
  shelltest::SendRealInput(inputs);
}

int WrongPixels(const std::vector<uint8_t>& screen) {
  return shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen, 1);
}

// Five screens: Batty, Cobra, Dizzy, Exolon, Fairlight, each a pattern of its own.
class WheelKeysTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    const char* names[] = {"Batty (1987)(Hit-Pak).scr", "Cobra (1986)(Ocean).scr",
                           "Dizzy (1987)(Codemasters).scr", "Exolon (1987)(Hewson)[a].scr",
                           "Fairlight (1985)(The Edge).scr"};
    for (int i = 0; i < 5; ++i) {
      names_.push_back(names[i]);
      screens_.push_back(ref::RandomScreen(uint32_t(200 + i)));
      wintest::WriteBytes(dir_ / names[i], screens_.back());
    }
    // Not screens: passed by, whichever way the paging goes.
    wintest::WriteBytes(dir_ / "Cobra (1986)(Ocean).pok", std::vector<uint8_t>(300, 'p'));
    wintest::WriteBytes(dir_ / "readme.txt", std::vector<uint8_t>(100, 'r'));
  }

  // The screen on show, by its title and pixels: which of the five, or -1.
  int Shown() {
    for (size_t i = 0; i < names_.size(); ++i)
      if (WindowTitle() == std::string(kTitlePrefix) + names_[i])
        return WrongPixels(screens_[i]) == 0 ? int(i) : -2;
    return -1;
  }

  wintest::TempFolder dir_;
  std::vector<std::string> names_;
  std::vector<std::vector<uint8_t>> screens_;
};

TEST_F(WheelKeysTest, RightAndPageDownPageForwardLeftAndPageUpBackOneScreenAPress) {
  Start(dir_ / names_[2]);
  ASSERT_EQ(2, Shown());
  const struct {
    const char* name;
    WORD key;
    int after;
  } presses[] = {
      {"Right", VK_RIGHT, 3},
      {"Page Down", VK_NEXT, 4},
      {"Page Down at the end", VK_NEXT, 4},
      {"Left", VK_LEFT, 3},
      {"Page Up", VK_PRIOR, 2},
      {"Left", VK_LEFT, 1},
      {"Page Up", VK_PRIOR, 0},
      {"Left at the start", VK_LEFT, 0},
      {"Right", VK_RIGHT, 1},
      {"Page Down", VK_NEXT, 2},
  };
  for (const auto& p : presses) {
    PressKeys({p.key});
    EXPECT_EQ(p.after, Shown()) << p.name;
  }
  EXPECT_EQ(1, gViewer.settings.Zoom) << "paging keys do not zoom";
}

TEST_F(WheelKeysTest, EachWheelNotchIsOneStepTowardsTheUserForwardAwayBack) {
  Start(dir_ / names_[2]);
  ASSERT_EQ(2, Shown());
  const struct {
    const char* name;
    std::vector<int> deltas;
    int after;
  } turns[] = {
      {"one notch towards", {-kWheelNotch}, 3},
      {"one notch away", {kWheelNotch}, 2},
      {"away", {kWheelNotch}, 1},
      {"two notches towards in one turn", {-2 * kWheelNotch}, 3},
      {"three turns of 40 towards", {-40, -40, -40}, 4},
      {"three turns of 40 away", {40, 40, 40}, 3},
      {"two turns of 40: less than a notch", {40, 40}, 3},
      {"the third of the notch", {40}, 2},
      {"away at the start", {kWheelNotch, kWheelNotch, kWheelNotch}, 0},
      {"beyond the start", {kWheelNotch}, 0},
  };
  for (const auto& t : turns) {
    TurnWheel(t.deltas);
    EXPECT_EQ(t.after, Shown()) << t.name;
  }
  EXPECT_EQ(1, gViewer.settings.Zoom) << "the wheel alone does not zoom";
}

// The Zoom field of the stored "Sets", or 0 when there is none.
int StoredZoom() {
  const std::vector<uint8_t> stored = shelltest::StoredSettings();
  if (stored.size() != sizeof(ViewerSettings)) return 0;
  ViewerSettings s;
  std::memcpy(&s, stored.data(), sizeof s);
  return s.Zoom;
}

TEST_F(WheelKeysTest, CtrlWheelZoomsWithoutPagingAndIsStoredAsCtrlDigitsAre) {
  Start(dir_ / names_[1]);
  ASSERT_EQ(1, Shown());
  const RECT start = WindowRect();
  const struct {
    const char* name;
    std::vector<int> deltas;
    int zoom;
  } turns[] = {
      {"away enlarges", {kWheelNotch}, 2},
      {"away again", {kWheelNotch}, 3},
      {"away beyond 3", {kWheelNotch}, 3},
      {"towards shrinks", {-kWheelNotch}, 2},
      {"three turns of 40 towards", {-40, -40, -40}, 1},
      {"towards below 1", {-kWheelNotch}, 1},
      {"two notches away in one turn", {2 * kWheelNotch}, 3},
      {"two turns of 40 towards: less than a notch", {-40, -40}, 3},
  };
  for (const auto& t : turns) {
    TurnWheel(t.deltas, true);
    EXPECT_EQ(t.zoom, gViewer.settings.Zoom) << t.name;
    const RECT now = WindowRect();
    EXPECT_EQ(256 * t.zoom + 6, now.right - now.left) << t.name;
    EXPECT_EQ(192 * t.zoom + 6, now.bottom - now.top) << t.name;
    EXPECT_EQ(start.left, now.left) << t.name << ": the corner stays";
    EXPECT_EQ(start.top, now.top) << t.name;
    EXPECT_EQ(1, Shown()) << t.name << ": Ctrl+wheel does not page";
    EXPECT_TRUE(GetMenuState(gShell.menu, IDM_ZOOM_1 + t.zoom - 1, MF_BYCOMMAND) & MF_CHECKED)
        << t.name;
  }
  // Ctrl let go: the wheel pages again.
  TurnWheel({-kWheelNotch});
  EXPECT_EQ(2, Shown());
  EXPECT_EQ(3, gViewer.settings.Zoom);
  Stop();
  EXPECT_EQ(3, StoredZoom()) << "the wheel's zoom is stored";
}

TEST_F(WheelKeysTest, TheZoomStoredAtExitIsTheSameByCtrlWheelAsByCtrlDigit) {
  const struct {
    const char* name;
    bool byWheel;
    std::vector<int> deltas;
    WORD digit;
    int zoom;
  } cases[] = {
      {"Ctrl+2", false, {}, '2', 2},
      {"Ctrl+wheel one notch away", true, {kWheelNotch}, 0, 2},
      {"Ctrl+3", false, {}, '3', 3},
      {"Ctrl+wheel two notches away", true, {kWheelNotch, kWheelNotch}, 0, 3},
      {"Ctrl+1 after Ctrl+3", false, {}, '1', 1},
  };
  for (const auto& c : cases) {
    shelltest::DeleteSettings();
    Start(dir_ / names_[0]);
    if (c.digit == '1') PressKeys({VK_CONTROL, '3'});
    if (c.byWheel)
      TurnWheel(c.deltas, true);
    else
      PressKeys({VK_CONTROL, c.digit});
    EXPECT_EQ(c.zoom, gViewer.settings.Zoom) << c.name;
    EXPECT_EQ(0, Shown()) << c.name;
    Stop();
    EXPECT_EQ(c.zoom, StoredZoom()) << c.name;
    const std::vector<uint8_t> stored = shelltest::StoredSettings();
    ASSERT_EQ(sizeof(ViewerSettings), stored.size());
    ViewerSettings s;
    std::memcpy(&s, stored.data(), sizeof s);
    EXPECT_EQ(256 * c.zoom, s.Width) << c.name;
    EXPECT_EQ(192 * c.zoom, s.Height) << c.name;
  }
}

}  // namespace
