// Flash, as a user meets it: flashing cells swap ink and paper on screen, the
// choice is kept in a value of its own, and "Sets" stays as it always was.
#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

void StoreFlash(DWORD type, const std::vector<uint8_t>& bytes) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key));
  EXPECT_EQ(ERROR_SUCCESS,
            RegSetValueExA(key, kFlashValue, 0, type, bytes.data(), DWORD(bytes.size())));
  RegCloseKey(key);
}

// The stored Flash value as a number, or -1 when there is none or it is no REG_DWORD.
long StoredFlash() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD type = 0, value = 0, size = sizeof value;
  const LONG result =
      RegQueryValueExA(key, kFlashValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_DWORD && size == 4 ? long(value) : -1;
}

// The picture with the flashing cells in their second phase.
Picture SwappedPicture(const std::vector<uint8_t>& screen, int palette, int zoom) {
  Picture p = ExpectedPicture(screen, palette, zoom);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x)
      p.pixels[size_t(y) * p.width + x] =
          PaletteRgb(palette, ref::SwappedPixelColour(screen.data(), x / zoom, y / zoom));
  }
  return p;
}

// Seen on screen at some moment within the time: flashing takes turns.
testing::AssertionResult ShowsAtSomeMoment(HWND window, const Picture& want) {
  return ShowsPicture(window, want, 3000);
}

// Stays as it is for a second, sampled a few times a phase.
testing::AssertionResult KeepsShowing(HWND window, const Picture& want) {
  for (int i = 0; i < 12; ++i) {
    const std::string difference = Difference(CaptureClient(window), want);
    if (!difference.empty())
      return testing::AssertionFailure() << "at sample " << i << ": " << difference;
    Sleep(90);
  }
  return testing::AssertionSuccess();
}

using FlashTest = ViewerTest;

TEST_F(FlashTest, FlashingCellsTakeTurnsInEachPaletteAndTheChoiceIsKeptApart) {
  wintest::TempFolder folder;
  // The test card flashes in its last column; a random screen in about half its cells.
  const std::vector<uint8_t> screen = ref::RandomScreen(41);
  const std::string path = PutFile(folder, "Flash & Fire (1986)[a].scr", screen);
  const Record record = RecordAt(80, 60, 1, 2);
  StoreSettings(record);
  StoreFlash(REG_DWORD, {1, 0, 0, 0});
  {
    Viewer viewer(path);
    ASSERT_VIEWER_STARTED(viewer);
    HWND window = viewer.window();
    for (int palette : {1, 2, 3}) {
      const WORD key = WORD('0' + palette);
      ASSERT_TRUE(Press(window, {VK_MENU, key}));
      EXPECT_TRUE(ShowsAtSomeMoment(window, ExpectedPicture(screen, palette, 2))) << palette;
      EXPECT_TRUE(ShowsAtSomeMoment(window, SwappedPicture(screen, palette, 2))) << palette;
    }
    // F stops it, on the still picture.
    ASSERT_TRUE(Press(window, {'F'}));
    EXPECT_TRUE(ShowsAtSomeMoment(window, ExpectedPicture(screen, 3, 2)));
    EXPECT_TRUE(KeepsShowing(window, ExpectedPicture(screen, 3, 2)));
    ASSERT_TRUE(Press(window, {VK_MENU, 'X'}));
    DWORD code = 99;
    ASSERT_TRUE(viewer.WaitForExit(&code));
    EXPECT_EQ(0u, code);
  }
  EXPECT_EQ(0, StoredFlash());
  Record expected = record;
  expected.palette = 3;
  EXPECT_EQ(BytesOf(expected), StoredSettings()) << "Sets keeps its 28 bytes";
}

TEST_F(FlashTest, OffOrUnreadableChoiceShowsTheStillPictureAndStoresNothingNew) {
  wintest::TempFolder folder;
  const std::vector<uint8_t> screen = ref::RandomScreen(42);
  const std::string path = PutFile(folder, "R-Type (1988)(Activision)[t +2].scr", screen);
  struct Case {
    const char* what;
    bool store;
    DWORD type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no value", false, 0, {}},
      {"0", true, REG_DWORD, {0, 0, 0, 0}},
      {"2", true, REG_DWORD, {2, 0, 0, 0}},
      {"a string", true, REG_SZ, {'1', 0}},
      {"binary 1", true, REG_BINARY, {1, 0, 0, 0}},
      {"two bytes", true, REG_BINARY, {1, 0}},
  };
  for (const Case& c : cases) {
    DeleteSettings();
    StoreSettings(RecordAt(80, 60));
    if (c.store) StoreFlash(c.type, c.bytes);
    Viewer viewer(path);
    ASSERT_VIEWER_STARTED(viewer);
    EXPECT_TRUE(ShowsPicture(viewer.window(), ExpectedPicture(screen, 1, 1))) << c.what;
    EXPECT_TRUE(KeepsShowing(viewer.window(), ExpectedPicture(screen, 1, 1))) << c.what;
    ASSERT_TRUE(Press(viewer.window(), {VK_MENU, 'X'}));
    DWORD code = 99;
    ASSERT_TRUE(viewer.WaitForExit(&code)) << c.what;
    // Flash was not chosen in the run: what was stored stays, and nothing is added.
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key));
    DWORD type = 0;
    std::vector<uint8_t> stored(64);
    DWORD size = DWORD(stored.size());
    const LONG result = RegQueryValueExA(key, kFlashValue, nullptr, &type, stored.data(), &size);
    RegCloseKey(key);
    if (!c.store) {
      EXPECT_EQ(ERROR_FILE_NOT_FOUND, result) << c.what;
    } else {
      stored.resize(size);
      EXPECT_EQ(c.type, type) << c.what;
      EXPECT_EQ(c.bytes, stored) << c.what;
    }
    EXPECT_EQ(BytesOf(RecordAt(80, 60)), StoredSettings()) << c.what;
  }
}

TEST_F(FlashTest, FTurnsItOnAndTheNextRunFlashesStraightAway) {
  const std::vector<uint8_t>& card = card_;  // flashing cells in its last column
  StoreSettings(RecordAt(80, 60));
  {
    Viewer viewer(SamplePath("testcard.scr"));
    ASSERT_VIEWER_STARTED(viewer);
    EXPECT_TRUE(KeepsShowing(viewer.window(), ExpectedPicture(card, 1, 1)));
    ASSERT_TRUE(Press(viewer.window(), {'F'}));
    EXPECT_TRUE(ShowsAtSomeMoment(viewer.window(), SwappedPicture(card, 1, 1)));
    ASSERT_TRUE(Press(viewer.window(), {VK_MENU, 'X'}));
    DWORD code = 99;
    ASSERT_TRUE(viewer.WaitForExit(&code));
  }
  EXPECT_EQ(1, StoredFlash());
  EXPECT_EQ(BytesOf(RecordAt(80, 60)), StoredSettings()) << "Sets keeps its 28 bytes";
  Viewer again(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(again);
  EXPECT_TRUE(ShowsAtSomeMoment(again.window(), SwappedPicture(card, 1, 1)));
  EXPECT_TRUE(ShowsAtSomeMoment(again.window(), ExpectedPicture(card, 1, 1)));
}

}  // namespace
}  // namespace e2e
