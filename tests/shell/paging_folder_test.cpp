// Paging follows the picture: whichever way a picture came by its path (the
// start-up argument, Open, a drop), Next and Prev page through its own folder,
// not the folder the process happened to be in; a Save elsewhere moves nothing.
#include "tests/shell/viewer_fixture.h"

#include <commdlg.h>

#include "viewer/save_name.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/support/container_fixtures.h"

namespace {

using shelltest::ViewerTest;

// The dialogs answered without a dialog. Like the real ones, which move the
// current directory as the user browses, each leaves the process in the folder
// it was answered from.
std::string gAnswer;
std::string gBrowsedFolder;

BOOL WINAPI Answer(OPENFILENAMEW* dialog) {
  if (!gBrowsedFolder.empty()) SetCurrentDirectoryA(gBrowsedFolder.c_str());
  // No answer: the user cancelled.
  if (gAnswer.empty()) return FALSE;
  return shelltest::AnswerDialog(dialog, gAnswer);
}

BOOL WINAPI AnswerBmp(OPENFILENAMEW* dialog) {
  dialog->nFilterIndex = kSaveAsBmp;
  return Answer(dialog);
}

struct DialogHooks {
  DialogHooks() { SetFileDialogsForTests(Answer, AnswerBmp); }
  ~DialogHooks() {
    SetFileDialogsForTests(nullptr, nullptr);
    gBrowsedFolder.clear();
  }
  DialogHooks(const DialogHooks&) = delete;
  DialogHooks& operator=(const DialogHooks&) = delete;
};

std::string CurrentFolder() {
  char path[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, path);
  return path;
}

bool SameFolder(const std::string& a, const std::string& b) {
  auto trimmed = [](std::string s) {
    while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
  };
  return lstrcmpiA(trimmed(a).c_str(), trimmed(b).c_str()) == 0;
}

// Three folders of screens whose names interleave, each screen a pattern of its
// own: paging in the wrong folder shows the wrong name and the wrong picture.
// The pictures' folder holds a tape among its screens.
class PagingFolderTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    uint32_t seed = 300;
    auto put = [&seed](const wintest::TempFolder& folder, const char* name) {
      const std::vector<uint8_t> screen = ref::RandomScreen(++seed);
      wintest::WriteBytes(folder / name, screen);
      return screen;
    };
    a_ = put(pictures_, "Atic Atac (1983)(Ultimate).scr");
    b_ = put(pictures_, "Batty (1987)(Hit-Pak).scr");
    d_ = put(pictures_, "Dizzy (1987)(Codemasters).scr");
    c_ = MakeScreen(77);
    wintest::WriteBytes(
        pictures_ / "Cobra (1986)(Ocean).tap",
        MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(77)}));
    for (const wintest::TempFolder* folder : {&elsewhere_, &saves_}) {
      put(*folder, "Atic Atac II.scr");
      put(*folder, "Bc (1985)(Elsewhere).scr");
      put(*folder, "Batty II.scr");
      put(*folder, "Cobra II.scr");
    }
    put(elsewhere_, "Exolon (1987)(Hewson)[a].scr");
    x_ = wintest::ReadBytes(elsewhere_ / "Exolon (1987)(Hewson)[a].scr");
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

  void Drop(const std::string& path) {
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({path})), 0);
    Settle();
  }

  bool Shows(const char* name, const std::vector<uint8_t>& screen) {
    return WindowTitle() == std::string(kTitlePrefix) + name &&
           shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen,
                                       1) == 0;
  }

  // From Batty: forward through the tape to Dizzy and back to Atic Atac, all in
  // the pictures' folder; the current folder is that folder throughout.
  void ExpectPagingInThePicturesFolder(const std::string& how) {
    ASSERT_TRUE(Shows("Batty (1987)(Hit-Pak).scr", b_)) << how << ": " << WindowTitle();
    EXPECT_TRUE(SameFolder(pictures_.path(), CurrentFolder())) << how << ": " << CurrentFolder();
    const struct {
      WORD key;
      const char* name;
      const std::vector<uint8_t>* screen;
    } steps[] = {
        {VK_SPACE, "Cobra (1986)(Ocean).tap", &c_},
        {VK_SPACE, "Dizzy (1987)(Codemasters).scr", &d_},
        {VK_SPACE, "Dizzy (1987)(Codemasters).scr", &d_},
        {VK_BACK, "Cobra (1986)(Ocean).tap", &c_},
        {VK_BACK, "Batty (1987)(Hit-Pak).scr", &b_},
        {VK_BACK, "Atic Atac (1983)(Ultimate).scr", &a_},
        {VK_BACK, "Atic Atac (1983)(Ultimate).scr", &a_},
        {VK_SPACE, "Batty (1987)(Hit-Pak).scr", &b_},
    };
    for (const auto& s : steps) {
      Key(s.key);
      EXPECT_TRUE(Shows(s.name, *s.screen))
          << how << ": " << (s.key == VK_SPACE ? "Space" : "Backspace") << " should show " << s.name
          << ", shows " << WindowTitle();
    }
    EXPECT_TRUE(SameFolder(pictures_.path(), CurrentFolder())) << how << ": " << CurrentFolder();
  }

  wintest::TempFolder pictures_, elsewhere_, saves_;
  std::vector<uint8_t> a_, b_, c_, d_, x_;
};

TEST_F(PagingFolderTest, AFullPathStartPagesThePicturesFolderNotTheCurrentOne) {
  wintest::CurrentDirectory here(elsewhere_.path());
  Start(pictures_ / "Batty (1987)(Hit-Pak).scr");
  ExpectPagingInThePicturesFolder("full-path start");
}

TEST_F(PagingFolderTest, AnOpenFromAnotherFolderPagesThatFolder) {
  wintest::CurrentDirectory here(elsewhere_.path());
  Start(elsewhere_ / "Exolon (1987)(Hewson)[a].scr");
  ASSERT_TRUE(Shows("Exolon (1987)(Hewson)[a].scr", x_));
  DialogHooks hooks;
  // The dialog is left browsing a third folder.
  gBrowsedFolder = saves_.path();
  gAnswer = pictures_ / "Batty (1987)(Hit-Pak).scr";
  Command(IDM_OPEN);
  ExpectPagingInThePicturesFolder("Open");
}

TEST_F(PagingFolderTest, ADropFromAnotherFolderPagesThatFolder) {
  wintest::CurrentDirectory here(elsewhere_.path());
  Start(elsewhere_ / "Exolon (1987)(Hewson)[a].scr");
  ASSERT_TRUE(Shows("Exolon (1987)(Hewson)[a].scr", x_));
  Drop(pictures_ / "Batty (1987)(Hit-Pak).scr");
  ExpectPagingInThePicturesFolder("drop");
}

TEST_F(PagingFolderTest, ACancelledOpenOrAnOpenOfNoScreenLeavesPagingWhereItWas) {
  wintest::CurrentDirectory here(elsewhere_.path());
  Start(pictures_ / "Batty (1987)(Hit-Pak).scr");
  DialogHooks hooks;
  // Each time the dialog was left browsing the third folder.
  gBrowsedFolder = saves_.path();
  gAnswer.clear();
  Command(IDM_OPEN);
  ExpectPagingInThePicturesFolder("after a cancelled Open");
  // A file of the third folder that holds no screen, and a tape without one.
  wintest::WriteBytes(saves_ / "readme.txt", std::vector<uint8_t>(100, 'r'));
  wintest::WriteBytes(saves_ / "Deathchase (1983)(Micromega).tap", MakeTap(MakeLoader("Death")));
  for (const char* name : {"readme.txt", "Deathchase (1983)(Micromega).tap"}) {
    gAnswer = saves_ / name;
    Command(IDM_OPEN);
    ExpectPagingInThePicturesFolder(std::string("after an Open of ") + name);
  }
}

TEST_F(PagingFolderTest, ASaveIntoAThirdFolderDoesNotMovePaging) {
  wintest::CurrentDirectory here(elsewhere_.path());
  DialogHooks hooks;
  const struct {
    const char* how;
    bool dropped;
  } ways[] = {{"start then Save", false}, {"drop then Save", true}};
  for (const auto& w : ways) {
    if (w.dropped) {
      Start(elsewhere_ / "Exolon (1987)(Hewson)[a].scr");
      Drop(pictures_ / "Batty (1987)(Hit-Pak).scr");
    } else {
      Start(pictures_ / "Batty (1987)(Hit-Pak).scr");
    }
    ASSERT_TRUE(Shows("Batty (1987)(Hit-Pak).scr", b_)) << w.how;
    // The save dialog is left in the saves' folder, as the user browsed there.
    gBrowsedFolder = saves_.path();
    gAnswer = saves_ / "Batty (1987)(Hit-Pak).bmp";
    Command(IDM_SAVE);
    EXPECT_EQ(size_t(24694), wintest::ReadBytes(gAnswer).size()) << w.how;
    ExpectPagingInThePicturesFolder(w.how);
    // A second Save, from a neighbour loaded by its bare name.
    Key(VK_SPACE);
    ASSERT_TRUE(Shows("Cobra (1986)(Ocean).tap", c_)) << w.how;
    gAnswer = saves_ / "Cobra.bmp";
    Command(IDM_SAVE);
    EXPECT_EQ(size_t(24694), wintest::ReadBytes(gAnswer).size()) << w.how;
    Key(VK_BACK);
    ExpectPagingInThePicturesFolder(std::string(w.how) + ", a second Save");
    Stop();
  }
}

}  // namespace
