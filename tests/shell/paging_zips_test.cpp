// Zips and gzip files in the real window: each member that holds a screen is a
// page, shown whether paged to, opened, dropped or given at start-up; an
// archive that holds no screen, or lies, is passed by. The title names a zip's
// member after the archive, and Save suggests the member's own name.
#include "tests/shell/real_input.h"

#include <commdlg.h>

#include "viewer/save_name.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

using shelltest::ViewerTest;

std::string gAnswer;
std::string gSuggested;  // what the last dialog was handed as its file name

BOOL WINAPI Answer(OPENFILENAMEW* dialog) {
  gSuggested = shelltest::DialogFile(dialog);
  if (gAnswer.empty()) return FALSE;
  return shelltest::AnswerDialog(dialog, gAnswer);
}

BOOL WINAPI AnswerBmp(OPENFILENAMEW* dialog) {
  dialog->nFilterIndex = kSaveAsBmp;
  return Answer(dialog);
}

struct DialogHooks {
  DialogHooks() { SetFileDialogsForTests(Answer, AnswerBmp); }
  ~DialogHooks() { SetFileDialogsForTests(nullptr, nullptr); }
  DialogHooks(const DialogHooks&) = delete;
  DialogHooks& operator=(const DialogHooks&) = delete;
};

Bytes GameTape(uint8_t seed) {
  return MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                  MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(seed),
                  MakeFillerBlock(30000, seed)});
}

// A folder as a collection keeps it: screens, zipped tapes, a gzip file, and
// archives that hold no screen or lie, whose names sort between the others.
class PagingZipsTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    wintest::WriteBytes(folder_ / "Atic Atac (1983)(Ultimate).scr", MakeScreen(1));
    wintest::WriteBytes(folder_ / "Batty (1987)(Hit-Pak)[a].zip",
                        MakeZip({{"Batty.nfo", Bytes(300, 'n')},
                                 {"Batty (1987)(Hit-Pak)/Batty.tap", GameTape(2)}}));
    wintest::WriteBytes(folder_ / "Bounder & Friends (1986).zip",
                        MakeZip({{"readme.txt", Bytes(100, 'r')}}));
    wintest::WriteBytes(folder_ / "Cobra (1986)(Ocean).scr.gz", MakeGzip("", MakeScreen(3)));
    Bytes lying = MakeZip({{"Deathchase.scr", MakeScreen(9), false}});
    lying[30 + std::strlen("Deathchase.scr") + 100] ^= 0xFF;  // inside the stored screen
    wintest::WriteBytes(folder_ / "Deathchase (1983)(Micromega).zip", lying);
    wintest::WriteBytes(folder_ / "Exolon (1987)(Hewson).v2.zip",
                        MakeZip({{"Exolon.scr", MakeScreen(4), false}}, "Hewson, 1987"));
    wintest::WriteBytes(folder_ / "Zynaps.zip",
                        MakeZip({{"Inner.zip", MakeZip({{"z.scr", MakeScreen(8)}})}}));
  }

  void Settle() {
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
  }

  void Key(WORD key) {
    PostMessageA(gShell.window, WM_KEYDOWN, key, 1);
    PostMessageA(gShell.window, WM_KEYUP, key, 0xC0000001);
    Settle();
  }

  bool Shows(const char* name, uint8_t seed) {
    return WindowTitle() == std::string(kTitlePrefix) + name &&
           shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                       MakeScreen(seed), 1) == 0;
  }

  wintest::TempFolder folder_;
};

const char kBatty[] = "Batty (1987)(Hit-Pak)[a].zip: Batty (1987)(Hit-Pak)/Batty.tap";
const char kExolon[] = "Exolon (1987)(Hewson).v2.zip: Exolon.scr";
// A zip inside the zip: its page is named by both members.
const char kZynaps[] = "Zynaps.zip: Inner.zip: z.scr";

TEST_F(PagingZipsTest, NextPrevFirstAndLastPageThroughEachArchivesMembers) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Atic Atac (1983)(Ultimate).scr");
  ASSERT_TRUE(Shows("Atic Atac (1983)(Ultimate).scr", 1)) << WindowTitle();
  const struct {
    WORD key;
    const char* name;
    uint8_t seed;
  } steps[] = {
      {VK_SPACE, kBatty, 2},                        // its tape's screen, past its readme
      {VK_SPACE, "Cobra (1986)(Ocean).scr.gz", 3},  // past the zip of text
      {VK_SPACE, kExolon, 4},                       // past the zip that lies
      {VK_SPACE, kZynaps, 8},                       // a zip in a zip, one level deep
      {VK_SPACE, kZynaps, 8},                       // the folder's last page
      {VK_BACK, kExolon, 4},
      {VK_BACK, "Cobra (1986)(Ocean).scr.gz", 3},
      {VK_BACK, kBatty, 2},
      {VK_END, kZynaps, 8},
      {VK_HOME, "Atic Atac (1983)(Ultimate).scr", 1},
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_TRUE(Shows(s.name, s.seed)) << "should show " << s.name << ", shows " << WindowTitle();
  }
}

TEST_F(PagingZipsTest, AStartOpenOrDropOfAnArchiveShowsItsScreenAndPagesOnFromIt) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Batty (1987)(Hit-Pak)[a].zip");
  ASSERT_TRUE(Shows(kBatty, 2)) << WindowTitle();
  Key(VK_SPACE);
  EXPECT_TRUE(Shows("Cobra (1986)(Ocean).scr.gz", 3)) << WindowTitle();

  DialogHooks hooks;
  gAnswer = folder_ / "Exolon (1987)(Hewson).v2.zip";
  Command(IDM_OPEN);
  EXPECT_TRUE(Shows(kExolon, 4)) << WindowTitle();
  Key(VK_BACK);
  EXPECT_TRUE(Shows("Cobra (1986)(Ocean).scr.gz", 3)) << WindowTitle();

  SendMessageA(gShell.window, WM_DROPFILES,
               WPARAM(shelltest::MakeDrop({folder_ / "Batty (1987)(Hit-Pak)[a].zip"})), 0);
  Settle();
  EXPECT_TRUE(Shows(kBatty, 2)) << WindowTitle();

  // An archive holding no screen, opened or dropped, leaves the picture alone.
  gAnswer = folder_ / "Bounder & Friends (1986).zip";
  Command(IDM_OPEN);
  EXPECT_TRUE(Shows(kBatty, 2)) << WindowTitle();
  SendMessageA(gShell.window, WM_DROPFILES,
               WPARAM(shelltest::MakeDrop({folder_ / "Deathchase (1983)(Micromega).zip"})), 0);
  Settle();
  EXPECT_TRUE(Shows(kBatty, 2)) << WindowTitle();
}

TEST_F(PagingZipsTest, SaveSuggestsTheMembersOwnNameAndWritesItsScreen) {
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Batty (1987)(Hit-Pak)[a].zip");
  ASSERT_TRUE(Shows(kBatty, 2));
  DialogHooks hooks;
  gAnswer = folder_ / "saved.bmp";
  Command(IDM_SAVE);
  EXPECT_EQ("Batty.bmp", gSuggested);
  EXPECT_EQ(size_t(24694), wintest::ReadBytes(gAnswer).size());
  // A zip inside the zip: its own member's name, not the inner zip's.
  gAnswer = folder_ / "Zynaps.zip";
  Command(IDM_OPEN);
  ASSERT_TRUE(Shows(kZynaps, 8)) << WindowTitle();
  gAnswer = folder_ / "saved z.bmp";
  Command(IDM_SAVE);
  EXPECT_EQ("z.bmp", gSuggested);
}

// A tape of screens, each after a header of its own, as a loader holds them.
Bytes TapeOfScreens(std::initializer_list<uint8_t> seeds) {
  std::vector<Bytes> blocks;
  for (uint8_t seed : seeds) {
    blocks.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
    blocks.push_back(MakeScreenBlock(seed));
  }
  return MakeTap(blocks);
}

TEST_F(PagingZipsTest, AZippedTapesPagesShowTheirCountOnceItsEndIsReadWhicheverWayTheyCame) {
  wintest::WriteBytes(folder_ / "Dizzy & Friends (1987).zip",
                      MakeZip({{"Dizzy.nfo", Bytes(200, 'n')},
                               {"Dizzy (1987)/Side A.tap", TapeOfScreens({21, 22, 23})},
                               {"Dizzy (1987)/Side B.tap", TapeOfScreens({24, 25})}}));
  const std::string a = "Dizzy & Friends (1987).zip: Dizzy (1987)/Side A.tap";
  const std::string b = "Dizzy & Friends (1987).zip: Dizzy (1987)/Side B.tap";
  wintest::CurrentDirectory here(folder_.path());
  Start(folder_ / "Exolon (1987)(Hewson).v2.zip");
  ASSERT_TRUE(Shows(kExolon, 4)) << WindowTitle();
  const struct {
    std::initializer_list<WORD> keys;
    std::string title;
    uint8_t seed;
  } steps[] = {
      {{VK_BACK}, b + " 2/2", 25},  // into the tape at its last page: its end is read
      {{VK_BACK}, b + " 1/2", 24},
      {{VK_BACK}, a + " 3/3", 23},
      {{VK_BACK}, a + " 2/3", 22},
      {{VK_BACK}, a + " 1/3", 21},
      {{VK_SPACE}, a + " 2/3", 22},
      {{VK_SPACE}, a + " 3/3", 23},
      {{VK_SPACE}, b, 24},  // another member: the count of the one before is not its own
      {{VK_SPACE}, b + " 2/2", 25},
      {{VK_SPACE}, kExolon, 4},
      {{VK_CONTROL, VK_LEFT}, a, 21},  // the zip's first page: its tape not yet read through
      {{VK_SPACE}, a + " 2", 22},
      {{VK_SPACE}, a + " 3/3", 23},
      {{VK_BACK}, a + " 2/3", 22},
      {{VK_LEFT}, a + " 1/3", 21},
      {{VK_CONTROL, VK_RIGHT}, kExolon, 4},
  };
  for (const auto& s : steps) {
    shelltest::PressKeys(s.keys);
    EXPECT_TRUE(Shows(s.title.c_str(), s.seed))
        << "should show " << s.title << ", shows " << WindowTitle();
  }
}

}  // namespace
