// Bad input and faults: stored settings of any shape, awkward paths, files that
// change under the viewer. Each must leave a working viewer with the right picture.
#include "tests/shell/viewer_fixture.h"

#include <shellapi.h>
#include <shlobj.h>

#include <climits>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "shell/menu_ids.h"

namespace {

using shelltest::ViewerTest;

void StoreRaw(DWORD type, const std::vector<uint8_t>& bytes) {
  HKEY key;
  RegCreateKeyA(HKEY_CURRENT_USER, kSettingsKey, &key);
  RegSetValueExA(key, kSettingsValue, 0, type, bytes.data(), DWORD(bytes.size()));
  RegCloseKey(key);
}

class SettingsFaultTest : public ViewerTest {
 protected:
  // The viewer opens visibly, on a monitor, at a zoom it can show, with the picture.
  void ExpectUsableWindow(const std::string& what) {
    Start(shelltest::TestCardPath());
    EXPECT_TRUE(IsWindowVisible(gShell.window)) << what;
    EXPECT_NE(nullptr, MonitorFromWindow(gShell.window, MONITOR_DEFAULTTONULL)) << what;
    const int zoom = ZoomFactorOf(gViewer.settings.Zoom);
    RECT client;
    GetClientRect(gShell.window, &client);
    EXPECT_EQ(256 * zoom, client.right) << what;
    EXPECT_EQ(192 * zoom, client.bottom) << what;
    const int palette = gViewer.settings.Palette == 1 || gViewer.settings.Palette == 2
                            ? gViewer.settings.Palette
                            : 3;
    EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                             card_, palette))
        << what;
    EXPECT_TRUE(gViewer.settings.ZOrder == kZOrderOnTop || gViewer.settings.ZOrder == kZOrderNormal)
        << what;
    // '+' still steps to a zoom the window shows.
    SendMessageA(gShell.window, WM_CHAR, '+', 0);
    ASSERT_TRUE(gShell.refreshRequested) << what;
    RefreshStep();
    GetClientRect(gShell.window, &client);
    EXPECT_EQ(256 * ZoomFactorOf(gViewer.settings.Zoom), client.right) << what;
    Stop();
    EXPECT_EQ(28u, shelltest::StoredSettings().size()) << what;
  }
  std::vector<uint8_t> card_ = shelltest::TestCard();
};

TEST_F(SettingsFaultTest, StoredValueOfEveryLengthAndOtherTypes) {
  // Bytes that make absurd fields wherever a record is cut.
  std::vector<uint8_t> pattern;
  for (int i = 0; i < 40; ++i)
    pattern.push_back(uint8_t(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0x7F : 0x80));
  for (size_t length = 0; length <= 40; ++length) {
    shelltest::DeleteSettings();
    StoreRaw(REG_BINARY, std::vector<uint8_t>(pattern.begin(), pattern.begin() + length));
    ExpectUsableWindow("binary of " + std::to_string(length) + " bytes");
  }
  const std::vector<uint8_t> text = {'9', '9', '9', '9', '9', '9', '9', '9', '9', 0};
  const std::vector<uint8_t> dword = {0x00, 0x00, 0x00, 0x80};
  struct Case {
    DWORD type;
    std::vector<uint8_t> bytes;
    const char* what;
  } cases[] = {{REG_SZ, text, "REG_SZ"},
               {REG_DWORD, dword, "REG_DWORD"},
               {REG_MULTI_SZ, {'a', 0, 0}, "REG_MULTI_SZ"}};
  for (const Case& c : cases) {
    shelltest::DeleteSettings();
    StoreRaw(c.type, c.bytes);
    ExpectUsableWindow(c.what);
  }
}

TEST_F(SettingsFaultTest, AbsurdFieldValues) {
  struct Case {
    ViewerSettings s;
    const char* what;
  } cases[] = {
      {{INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN}, "all INT_MIN"},
      {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX}, "all INT_MAX"},
      {{500, 100, 1, -2, 1, 0, 0}, "zero size"},
      {{500, 100, 2, -1, 2, -512, -384}, "negative size, on top"},
      {{0, 0, 0, 0, 0, 0, 0}, "all zero"},
      {{-20000, 30000, 9, 7, -4, 100000, 100000}, "far away and huge"},
  };
  for (const Case& c : cases) {
    shelltest::StoreSettings(c.s);
    ExpectUsableWindow(c.what);
  }
}

// A folder whose path, with a file name of the given length, is n characters.
std::string PathOfLength(const wintest::TempFolder& dir, size_t n) {
  const size_t name = n - dir.path().size() - 1;
  return dir.path() + "\\" + std::string(name - 4, 'p') + ".scr";
}

TEST_F(ViewerTest, AwkwardPathsFromTheCommandLineAndDrops) {
  wintest::TempFolder dir;
  const std::vector<uint8_t> screen = ref::RandomScreen(21);
  struct Case {
    std::string path;
    bool loads;
  } cases[] = {
      {dir / "with spaces in it.scr", true},
      {dir / "écran déjà vu.scr", true},   // accented letters of the ANSI code page
      {dir / "Экран заставки.scr", true},  // letters outside it
      {dir / "Игра [1] (x) & b.c.scr", true},
      {dir / ".begins with a dot.scr", true},
      {PathOfLength(dir, 255), true},
      {PathOfLength(dir, 256), true},  // past the 255 bytes of old
      {PathOfLength(dir, 290), true},  // past MAX_PATH
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(wintest::WriteBytes(c.path, screen)) << c.path;
    // Where a path would be cut to fit the block, a screen waits to be wrongly opened.
    if (!c.loads) {
      ASSERT_TRUE(wintest::WriteBytes(c.path.substr(0, kMaxPathChars), screen));
    }
    for (bool quoted : {true, false}) {
      Start(c.path, quoted);
      EXPECT_EQ(c.loads, gViewer.loadState == LoadState::kLoaded) << c.path.size() << " " << quoted;
      if (c.loads) {
        EXPECT_EQ(c.path, gViewer.currentPath);
        EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                                 screen, 1));
      }
      Stop();
    }
    Start(shelltest::TestCardPath());
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({c.path})), 0);
    EXPECT_EQ(c.loads ? c.path : shelltest::TestCardPath(), std::string(gViewer.currentPath))
        << c.path.size();
    Stop();
  }
}

TEST_F(ViewerTest, ChosenNeighbourDeletedOrLockedBeforeItLoadsChangesNothing) {
  wintest::TempFolder dir;
  wintest::CurrentDirectory here(dir.path());
  const std::vector<uint8_t> a = ref::RandomScreen(1);
  wintest::WriteBytes(dir / "a.scr", a);
  Start(dir / "a.scr");
  for (int fault = 0; fault < 3; ++fault) {
    wintest::WriteBytes(dir / "b.scr", ref::RandomScreen(2));
    char name[kPathBytes];
    ASSERT_TRUE(FindNeighbourFile(kNext, "a.scr", name));
    ASSERT_STREQ("b.scr", name);
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (fault == 0) DeleteFileA(name);
    if (fault == 1)
      lock = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (fault == 2) wintest::WriteBytes(name, std::vector<uint8_t>(6000, 1));  // shrank
    OpenScreenPath(name, true);
    EXPECT_FALSE(gShell.refreshRequested) << fault;
    EXPECT_EQ(dir / "a.scr", gViewer.currentPath) << fault;
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    DeleteFileA(name);
  }
  EXPECT_EQ(0,
            shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), a, 1));
}

TEST_F(ViewerTest, CurrentFolderDeletedWhileShowingAPicture) {
  wintest::TempFolder parent;
  const std::string folder = parent / "gone";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::vector<uint8_t> a = ref::RandomScreen(8);
  wintest::WriteBytes(folder + "\\a.scr", a);
  wintest::WriteBytes(folder + "\\b.scr", ref::RandomScreen(9));
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  SetCurrentDirectoryA(folder.c_str());
  Start(folder + "\\a.scr");
  wintest::TempFolder::RemoveTree(folder);
  for (int id : {IDM_NEXT, IDM_PREV, IDM_NEXT}) Command(id);
  EXPECT_EQ(" Mirn - a.scr", WindowTitle());
  EXPECT_EQ(0,
            shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), a, 1));
  Command(IDM_PALETTE_2);
  EXPECT_EQ(0,
            shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), a, 2));
  SetCurrentDirectoryA(saved);
}

}  // namespace
