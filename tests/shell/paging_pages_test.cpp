// The screens of a tape or a disk as pages in the real window, by real keys:
// Next and Prev page through a file and across into its neighbours, Home and
// End go to the folder's ends, Ctrl with the arrows and page keys skips a
// file's other pages; the title numbers each page once the file is counted,
// and Save suggests the page's own name.
#include "tests/shell/real_input.h"

#include <commdlg.h>

#include <initializer_list>

#include "core/neighbour.h"
#include "viewer/save_name.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/more_container_fixtures.h"

namespace {

using shelltest::ViewerTest;

using shelltest::PressKeys;

std::string gSuggested;

BOOL WINAPI NoteSuggestion(OPENFILENAMEW* dialog) {
  gSuggested = shelltest::DialogFile(dialog);
  return FALSE;
}

DiskFileFixture DiskScreen(const char* name, uint8_t type, uint8_t seed) {
  return {name, type, 16384, MakeScreen(seed)};
}

DiskFileFixture DiskData(const char* name, uint8_t type, size_t length, uint8_t seed) {
  return {name, type, 24576, MakeFileBytes(length, seed)};
}

// A folder of a screen, a disk of three screens among data files, a TZX of two
// (its loading-screen block first), a tape of one and another screen.
class PagingPagesTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    wintest::WriteBytes(folder_ / "Atic Atac (1983)(Ultimate).scr", MakeScreen(1));
    wintest::WriteBytes(folder_ / kDisk,
                        MakeTrd({DiskData("boot", 'B', 1200, 2), DiskScreen("title", 'C', 31),
                                 DiskData("level1", 'C', 9000, 3), DiskScreen("end", 'C', 32),
                                 DiskData("music", 'C', 3000, 4), DiskScreen("info", 'D', 33)}));
    wintest::WriteBytes(
        folder_ / kTzx,
        MakeTzx({MakeTzxStandard(MakeTapeBlock(kHeaderFlag, Bytes(17, 0))),
                 MakeTzxStandard(MakeScreenBlock(52)), MakeTzxLoadingScreen(MakeScreen(51))}));
    wintest::WriteBytes(folder_ / kTap, MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                                                 MakeScreenBlock(61), MakeFillerBlock(3000, 6)}));
    wintest::WriteBytes(folder_ / "Zynaps.scr", MakeScreen(9));
  }

  bool Shows(const std::string& title, uint8_t seed) {
    return WindowTitle() == kTitlePrefix + title &&
           shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                       MakeScreen(seed), 1) == 0;
  }

  struct Step {
    std::initializer_list<WORD> keys;
    std::string title;
    uint8_t seed;
  };

  void Walk(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      PressKeys(s.keys);
      EXPECT_TRUE(Shows(s.title, s.seed))
          << "should show " << s.title << " (" << int(s.seed) << "), shows " << WindowTitle();
    }
  }

  const std::string kDisk = "Game (1987)[a].trd";
  const std::string kTzx = "Jet Set & Co. v1.2.tzx";
  const std::string kTap = "Lone [b].tap";
  wintest::TempFolder folder_;
};

TEST_F(PagingPagesTest, NextAndPrevPageThroughEachFileAndAcrossIntoItsNeighbours) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Atic Atac (1983)(Ultimate).scr");
  ASSERT_TRUE(Shows("Atic Atac (1983)(Ultimate).scr", 1)) << WindowTitle();
  Walk({
      {{VK_SPACE}, kDisk + " 1/3", 31},  // CODE screens first, then the info screen
      {{VK_SPACE}, kDisk + " 2/3", 32},
      {{VK_RIGHT}, kDisk + " 3/3", 33},
      {{VK_NEXT}, kTzx + " 1/2", 51},  // the loading-screen block first
      {{VK_SPACE}, kTzx + " 2/2", 52},
      {{VK_SPACE}, kTap, 61},  // a tape of one screen keeps the plain title
      {{VK_SPACE}, "Zynaps.scr", 9},
      {{VK_SPACE}, "Zynaps.scr", 9},  // the end of the folder
      {{VK_BACK}, kTap, 61},
      {{VK_BACK}, kTzx + " 2/2", 52},  // into the previous file at its last page
      {{VK_LEFT}, kTzx + " 1/2", 51},
      {{VK_PRIOR}, kDisk + " 3/3", 33},
      {{VK_BACK}, kDisk + " 2/3", 32},
      {{VK_BACK}, kDisk + " 1/3", 31},
      {{VK_BACK}, "Atic Atac (1983)(Ultimate).scr", 1},
      {{VK_BACK}, "Atic Atac (1983)(Ultimate).scr", 1},  // the start of the folder
  });
}

TEST_F(PagingPagesTest, HomeEndAndCtrlKeysGoToTheFirstPageOfAFileOrTheFolderEnds) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / kDisk);
  ASSERT_TRUE(Shows(kDisk + " 1/3", 31)) << WindowTitle();
  Walk({
      {{VK_CONTROL, VK_RIGHT}, kTzx + " 1/2", 51},
      {{VK_SPACE}, kTzx + " 2/2", 52},
      {{VK_CONTROL, VK_LEFT}, kDisk + " 1/3", 31},  // the first page, not the last
      {{VK_SPACE}, kDisk + " 2/3", 32},
      {{VK_CONTROL, VK_NEXT}, kTzx + " 1/2", 51},  // skips the disk's last page
      {{VK_CONTROL, VK_PRIOR}, kDisk + " 1/3", 31},
      {{VK_CONTROL, VK_LEFT}, "Atic Atac (1983)(Ultimate).scr", 1},
      {{VK_CONTROL, VK_LEFT}, "Atic Atac (1983)(Ultimate).scr", 1},
      {{VK_END}, "Zynaps.scr", 9},
      {{VK_HOME}, "Atic Atac (1983)(Ultimate).scr", 1},
  });
  // A folder whose last file is a disk: End goes to its last page, and End on
  // it stays; Home on the first file's later page goes to its first.
  ASSERT_TRUE(DeleteFileA((folder_ / "Zynaps.scr").c_str()));
  ASSERT_TRUE(DeleteFileA((folder_ / kTap).c_str()));
  Walk({
      {{VK_END}, kTzx + " 2/2", 52},
      {{VK_END}, kTzx + " 2/2", 52},
      {{VK_BACK}, kTzx + " 1/2", 51},
      {{VK_END}, kTzx + " 2/2", 52},
  });
  ASSERT_TRUE(DeleteFileA((folder_ / "Atic Atac (1983)(Ultimate).scr").c_str()));
  Walk({
      {{VK_HOME}, kDisk + " 1/3", 31},
      {{VK_SPACE}, kDisk + " 2/3", 32},
      {{VK_HOME}, kDisk + " 1/3", 31},
  });
}

TEST_F(PagingPagesTest, FlashKeepsAnimatingWhilePaging) {
  // The disk's second screen flashes in every cell, its first in none.
  Bytes calm = MakeScreen(31), flashing = MakeScreen(32);
  for (size_t i = 6144; i < 6912; ++i) {
    calm[i] = 0x38;
    flashing[i] = 0x80 | 0x07;
  }
  wintest::WriteBytes(folder_ / kDisk,
                      MakeTrd({{"title", 'C', 16384, calm}, {"end", 'C', 16384, flashing}}));
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / kDisk);
  PressKeys({'F'});
  ASSERT_TRUE(gViewer.flash);
  EXPECT_FALSE(gViewer.hasFlashCells);
  EXPECT_EQ(nullptr, gShell.flashDisplay);
  PressKeys({VK_SPACE});
  EXPECT_EQ(kTitlePrefix + kDisk + " 2/2", WindowTitle());
  EXPECT_TRUE(gViewer.hasFlashCells);
  EXPECT_NE(nullptr, gShell.flashDisplay) << "the second page's cells flash";
  PressKeys({VK_BACK});
  EXPECT_EQ(kTitlePrefix + kDisk + " 1/2", WindowTitle());
  EXPECT_EQ(
      0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), calm, 1));
  EXPECT_EQ(nullptr, gShell.flashDisplay);
}

TEST_F(PagingPagesTest, SaveSuggestsEachPagesOwnName) {
  SetFileDialogsForTests(nullptr, NoteSuggestion);
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Atic Atac (1983)(Ultimate).scr");
  const struct {
    std::initializer_list<WORD> keys;
    const char* suggested;
  } cases[] = {
      {{}, "Atic Atac (1983)(Ultimate).bmp"}, {{VK_SPACE}, "Game (1987)[a]-1.bmp"},
      {{VK_SPACE}, "Game (1987)[a]-2.bmp"},   {{VK_SPACE}, "Game (1987)[a]-3.bmp"},
      {{VK_SPACE}, "Jet Set & Co-1.bmp"},     {{VK_SPACE}, "Jet Set & Co-2.bmp"},
      {{VK_SPACE}, "Lone [b].bmp"},  // one screen: today's name
  };
  for (const auto& c : cases) {
    if (c.keys.size()) PressKeys(c.keys);
    gSuggested.clear();
    Command(IDM_SAVE);
    EXPECT_EQ(c.suggested, gSuggested) << WindowTitle();
  }
  SetFileDialogsForTests(nullptr, nullptr);
}

TEST_F(PagingPagesTest, APressCountsTheFilesPagesOnceThePageIsShownAndReadsOnlyThen) {
  SetFileDialogsForTests(nullptr, NoteSuggestion);
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Atic Atac (1983)(Ultimate).scr");
  // The press reads the disk for its first page and walks it once for the count.
  std::vector<std::string> reads;
  static std::vector<std::string>* gReads;
  gReads = &reads;
  SetScreenReadHookForTests([](const char* path, bool) { gReads->push_back(path); });
  Command(IDM_NEXT);
  EXPECT_EQ(kTitlePrefix + kDisk + " 1/3", WindowTitle());
  EXPECT_EQ((std::vector<std::string>{kDisk, kDisk}), reads);
  reads.clear();
  Command(IDM_NEXT);
  EXPECT_EQ(kTitlePrefix + kDisk + " 2/3", WindowTitle());
  EXPECT_EQ(std::vector<std::string>{kDisk}, reads) << "a counted file is not walked again";
  SetScreenReadHookForTests(nullptr);
  gSuggested.clear();
  Command(IDM_SAVE);
  EXPECT_EQ("Game (1987)[a]-2.bmp", gSuggested);
  SetFileDialogsForTests(nullptr, nullptr);
}

// Sends the releases of keys while the file of the given name is read for the
// n-th time since armed, and holds that read until they are in the viewer's
// queue: a key that comes while a page is read, or while its file is counted.
struct ReleaseDuringRead {
  static ReleaseDuringRead* current;
  std::string file;
  int read;
  std::vector<INPUT> releases;
  int reads = 0;
  bool queued = false;

  ReleaseDuringRead(std::string name, int n, std::initializer_list<WORD> keys)
      : file(std::move(name)), read(n) {
    for (auto k = keys.end(); k != keys.begin();)
      releases.push_back(shelltest::KeyInput(*--k, true));
    current = this;
    SetScreenReadHookForTests(Hook);
  }
  ~ReleaseDuringRead() {
    SetScreenReadHookForTests(nullptr);
    current = nullptr;
  }
  ReleaseDuringRead(const ReleaseDuringRead&) = delete;
  ReleaseDuringRead& operator=(const ReleaseDuringRead&) = delete;

  static void Hook(const char* path, bool) {
    ReleaseDuringRead& me = *current;
    if (me.file != PathLastComponent(path) || ++me.reads != me.read) return;
    std::vector<INPUT> sent = me.releases;
    SendInput(UINT(sent.size()), sent.data(), sizeof(INPUT));
    // GetInputState, unlike GetQueueStatus, leaves the queue's marks of what
    // is new as the viewer would find them.
    const DWORD start = GetTickCount();
    while (!GetInputState() && GetTickCount() - start < shelltest::kInputMilliseconds) Sleep(1);
    me.queued = GetInputState() != 0;
  }
};

ReleaseDuringRead* ReleaseDuringRead::current;

TEST_F(PagingPagesTest, AFilesPageShowsItsCountWhenAKeyComesWhileItIsReadOrCounted) {
  wintest::CurrentDirectory here(folder_.path());
  const std::string kAtic = "Atic Atac (1983)(Ultimate).scr";
  const struct {
    const char* name;
    std::string from;
    std::initializer_list<WORD> keys;
    int read;  // 1: the page's own read, 2: the walk that counts its file
    std::string shown;
    uint8_t seed;
  } cases[] = {
      {"Space, released while the page is read", kAtic, {VK_SPACE}, 1, kDisk + " 1/3", 31},
      {"Space, released while the pages are counted", kAtic, {VK_SPACE}, 2, kDisk + " 1/3", 31},
      {"Right", kAtic, {VK_RIGHT}, 1, kDisk + " 1/3", 31},
      {"Ctrl+Right", kAtic, {VK_CONTROL, VK_RIGHT}, 1, kDisk + " 1/3", 31},
      {"Ctrl+Page Down", kAtic, {VK_CONTROL, VK_NEXT}, 1, kDisk + " 1/3", 31},
      {"Ctrl+Left", kTzx, {VK_CONTROL, VK_LEFT}, 1, kDisk + " 1/3", 31},
      {"Ctrl+Left, released while the pages are counted",
       kTzx,
       {VK_CONTROL, VK_LEFT},
       2,
       kDisk + " 1/3",
       31},
      {"Backspace, into the last page", kTzx, {VK_BACK}, 1, kDisk + " 3/3", 33},
  };
  for (const auto& c : cases) {
    Start(folder_ / c.from);
    shelltest::Pump();
    ReleaseDuringRead release(kDisk, c.read, c.keys);
    shelltest::BringToTheFront();
    std::vector<INPUT> presses = shelltest::KeyStrokes(c.keys, false);
    ASSERT_EQ(presses.size(), SendInput(UINT(presses.size()), presses.data(), sizeof(INPUT)));
    bool quit = false;
    EXPECT_TRUE(shelltest::PumpInputEnds(c.keys.size(), &quit)) << c.name;
    EXPECT_TRUE(release.queued) << c.name << ": the release came during the read";
    EXPECT_TRUE(shelltest::PumpUntil([&] { return Shows(c.shown, c.seed); }, nullptr, 5000))
        << c.name << ": shows " << WindowTitle();
    Stop();
  }
}

TEST_F(PagingPagesTest, AHeldKeyReadsEachFileItPassesOnceAndCountsTheOneItStopsAt) {
  wintest::TempFolder dir;
  const char* names[] = {"Ant Attack (1983).tap", "Batty [a].tap", "Cobra (Ocean).tap",
                         "Dizzy & Co.tap"};
  for (int i = 0; i < 4; ++i)
    wintest::WriteBytes(dir / names[i], MakeTap({MakeTapeHeader(kTapeCode, "first", 6912, 16384),
                                                 MakeScreenBlock(uint8_t(70 + 2 * i)),
                                                 MakeTapeHeader(kTapeCode, "second", 6912, 16384),
                                                 MakeScreenBlock(uint8_t(71 + 2 * i))}));
  // Each press is answered at once from the listing kept, as in a folder of a
  // collection, not in a row by the end of a listing it waited for.
  shelltest::SettleFolder(dir.path());
  wintest::CurrentDirectory here(dir.path());
  Start(dir / names[0]);
  shelltest::Pump();
  ASSERT_EQ(kTitlePrefix + std::string(names[0]) + " 1/2", WindowTitle());
  std::vector<std::string> reads;
  static std::vector<std::string>* gReads;
  gReads = &reads;
  SetScreenReadHookForTests([](const char* path, bool) { gReads->push_back(path); });
  // Ctrl held and Right held down: the key repeats twice before it comes up.
  const WORD right = VK_RIGHT;
  shelltest::SendRealInput({shelltest::KeyInput(VK_CONTROL, false),
                            shelltest::KeyInput(right, false), shelltest::KeyInput(right, false),
                            shelltest::KeyInput(right, false), shelltest::KeyInput(right, true),
                            shelltest::KeyInput(VK_CONTROL, true)});
  SetScreenReadHookForTests(nullptr);
  EXPECT_TRUE(Shows(std::string(names[3]) + " 1/2", 76)) << WindowTitle();
  EXPECT_EQ((std::vector<std::string>{names[1], names[2], names[3], names[3]}), reads)
      << "the files passed are read once, the last again for its count";
}

}  // namespace
