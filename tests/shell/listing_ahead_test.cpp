// The folder listed on the listing thread while the picture is on show: presses
// before its end wait for it while the window goes on answering, presses after
// it are answered from it, and changes to the folder are still seen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/shell/viewer_fixture.h"

namespace {

using shelltest::ViewerTest;

// A job that holds the listing thread until it is let go, so that a listing
// started after it is sure to be still waiting.
struct Gate {
  BackgroundJob job{};
  HANDLE open = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Gate() {
    job.run = [](BackgroundJob* j) {
      WaitForSingleObject(reinterpret_cast<Gate*>(j)->open, 20000);
    };
    job.done = [](BackgroundJob*) {};
    // Its end goes to the listing thread's own queue, which nobody reads.
    StartBackgroundJob(&job, nullptr, WM_NULL);
  }
  ~Gate() {
    Open();
    CloseHandle(open);
  }
  void Open() { SetEvent(open); }
};

std::string NameOf(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "pic %04d [x].scr", i);
  return name;
}

// A folder of many screens, each picture its own, last written an hour ago.
struct Folder {
  wintest::TempFolder dir;
  std::vector<std::vector<uint8_t>> screens;
  explicit Folder(int count, int seed = 0) {
    for (int i = 0; i < count; ++i) {
      screens.push_back(ref::RandomScreen(seed + i % 50));
      wintest::WriteBytes(dir / NameOf(i), screens.back());
    }
    shelltest::SettleFolder(dir.path());
  }
};

bool Shows(const std::vector<uint8_t>& screen) {
  return shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen,
                                     1) == 0;
}

// Through the loop, as a menu choice or a key comes, without waiting for a listing.
void Send(int id) {
  PostMessageW(gShell.window, WM_COMMAND, id, 0);
  shelltest::Pump(nullptr, false);
}

TEST_F(ViewerTest, PressesBeforeTheListingEndsWaitForItAndAddUp) {
  Folder folder(2000);
  wintest::CurrentDirectory here(folder.dir.path());
  Gate gate;
  const uint32_t listings = FolderListingsMade();
  Start(folder.dir / NameOf(0));
  ASSERT_TRUE(IsListingFolderAhead()) << "the folder is listed once the picture is on show";
  // Five presses while it is listed: the window answers each at once, and every
  // other command too, while the picture stays.
  for (int i = 0; i < 5; ++i) Send(IDM_NEXT);
  EXPECT_EQ(" Mirn - " + NameOf(0), WindowTitle());
  Send(IDM_ZOOM_2);
  EXPECT_EQ(2, gViewer.settings.Zoom);
  Send(IDM_PALETTE_2);
  EXPECT_EQ(2, gViewer.settings.Palette);
  Send(IDM_ZOOM_1);
  Send(IDM_PALETTE_1);
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(gShell.window, WM_NULL, 0, 0, SMTO_NORMAL, 50, &answer));
  EXPECT_TRUE(IsListingFolderAhead());
  EXPECT_EQ(listings, FolderListingsMade());

  gate.Open();
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_FALSE(IsListingFolderAhead());
  EXPECT_EQ(" Mirn - " + NameOf(5), WindowTitle()) << "the five presses, one after another";
  EXPECT_TRUE(Shows(folder.screens[5]));
  EXPECT_EQ(listings + 1, FolderListingsMade()) << "the folder was listed once";
  EXPECT_TRUE(IsWatchingFolder()) << "the watch comes with the listing";
  EXPECT_GT(KeptListingBytes(), 0u);
  EXPECT_LT(KeptListingBytes(), size_t(4) << 20);
}

TEST_F(ViewerTest, PressesAfterTheListingAreAnsweredFromIt) {
  Folder folder(2000, 7);
  wintest::CurrentDirectory here(folder.dir.path());
  Start(folder.dir / NameOf(10));
  shelltest::Pump();
  ASSERT_FALSE(IsListingFolderAhead());
  const uint32_t listings = FolderListingsMade();
  struct Step {
    int id, shown;
  } steps[] = {{IDM_NEXT, 11}, {IDM_NEXT, 12}, {IDM_PREV, 11}, {IDM_LAST, 1999},
               {IDM_FIRST, 0}, {IDM_PREV, 0},  {IDM_NEXT, 1}};
  for (const Step& step : steps) {
    // Answered within the press itself: no listing runs, none is waited for.
    Send(step.id);
    EXPECT_FALSE(IsListingFolderAhead()) << step.id;
    EXPECT_EQ(" Mirn - " + NameOf(step.shown), WindowTitle()) << step.id;
    EXPECT_TRUE(Shows(folder.screens[size_t(step.shown)])) << step.id;
  }
  EXPECT_EQ(listings, FolderListingsMade()) << "no press listed the folder again";
}

TEST_F(ViewerTest, FilesAddedAndRemovedAfterTheListingAreSeen) {
  Folder folder(1000, 3);
  wintest::CurrentDirectory here(folder.dir.path());
  Start(folder.dir / NameOf(20));
  shelltest::Pump();
  ASSERT_FALSE(IsListingFolderAhead());
  const std::string added = "pic 0020b [x].scr";  // between 20 and 21
  const std::vector<uint8_t> screen = ref::RandomScreen(99);
  ASSERT_TRUE(wintest::WriteBytes(folder.dir / added, screen));
  ASSERT_TRUE(wintest::RemoveFile(folder.dir / NameOf(21)));
  shelltest::Pump();
  Send(IDM_NEXT);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_EQ(" Mirn - " + added, WindowTitle()) << "the added file";
  EXPECT_TRUE(Shows(screen));
  Send(IDM_NEXT);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_EQ(" Mirn - " + NameOf(22), WindowTitle()) << "the removed file is passed over";
  Send(IDM_PREV);
  shelltest::Pump();
  if (gShell.refreshRequested) RefreshStep();
  EXPECT_EQ(" Mirn - " + added, WindowTitle());
}

TEST_F(ViewerTest, ExitDuringAListingDoesNotWaitForIt) {
  Folder folder(500);
  wintest::CurrentDirectory here(folder.dir.path());
  Gate gate;
  Start(folder.dir / NameOf(0));
  ASSERT_TRUE(IsListingFolderAhead());
  Send(IDM_NEXT);
  SendMessageW(gShell.window, WM_COMMAND, IDM_EXIT, 0);
  int code = -1;
  EXPECT_TRUE(shelltest::Pump(&code, false)) << "the quit comes at once";
  EXPECT_EQ(0, code);
  Stop();
  EXPECT_FALSE(IsListingFolderAhead()) << "the listing is dropped, not waited for";
  EXPECT_FALSE(IsWatchingFolder());
}

std::string gAnswer;
BOOL WINAPI Answer(OPENFILENAMEW* dialog) {
  return shelltest::AnswerDialog(dialog, gAnswer);
}

TEST_F(ViewerTest, OpenOfAnotherFoldersPictureDropsTheListingOfTheOld) {
  Folder first(800, 1);
  wintest::TempFolder other;
  const std::vector<uint8_t> a = ref::RandomScreen(61), b = ref::RandomScreen(62);
  ASSERT_TRUE(wintest::WriteBytes(other / "Другой a.scr", a));
  ASSERT_TRUE(wintest::WriteBytes(other / "Другой b.scr", b));
  wintest::CurrentDirectory here(first.dir.path());
  Gate gate;
  Start(first.dir / NameOf(0));
  ASSERT_TRUE(IsListingFolderAhead());
  Send(IDM_NEXT);  // waits for the old folder's listing
  SetFileDialogsForTests(Answer, Answer);
  gAnswer = other / "Другой a.scr";
  Send(IDM_OPEN);
  SetFileDialogsForTests(nullptr, nullptr);
  EXPECT_EQ(" Mirn - Другой a.scr", WindowTitle());
  EXPECT_TRUE(IsListingFolderAhead()) << "the new folder is listed, after the old one's end";
  const uint32_t listings = FolderListingsMade();
  gate.Open();
  shelltest::Pump();
  EXPECT_EQ(listings + 1, FolderListingsMade()) << "the old folder's listing was dropped";
  EXPECT_EQ(" Mirn - Другой a.scr", WindowTitle()) << "the press in the old folder is forgotten";
  // A folder written a moment ago may be listed again for the press.
  Send(IDM_NEXT);
  shelltest::Pump();
  EXPECT_EQ(" Mirn - Другой b.scr", WindowTitle());
  EXPECT_TRUE(Shows(b));
}

// A folder gone before its listing could run: the listing finds nothing, the
// press that waited for it is answered by the rules of a press (here: nothing
// to page to), and the window goes on answering.
TEST_F(ViewerTest, AFolderThatCannotBeListedLeavesThePictureAndTheWindowAnswers) {
  wintest::TempFolder base;
  const std::string gone = base / "gone [1] & x";
  ASSERT_TRUE(wintest::MakeFolder(gone));
  const std::vector<uint8_t> a = ref::RandomScreen(5);
  ASSERT_TRUE(wintest::WriteBytes(gone + "\\a.scr", a));
  ASSERT_TRUE(wintest::WriteBytes(gone + "\\b.scr", a));
  wintest::CurrentDirectory here(gone);
  Gate gate;
  Start(gone + "\\a.scr");
  ASSERT_TRUE(IsListingFolderAhead());
  Send(IDM_NEXT);
  // The folder goes while its listing waits; the process must leave it first.
  ASSERT_TRUE(SetCurrentDirectoryW(wintest::Wide(base.path()).c_str()));
  ASSERT_TRUE(wintest::RemoveFile(gone + "\\a.scr"));
  ASSERT_TRUE(wintest::RemoveFile(gone + "\\b.scr"));
  ASSERT_TRUE(RemoveDirectoryW(wintest::Wide(gone).c_str())) << GetLastError();
  gate.Open();
  shelltest::Pump();
  EXPECT_FALSE(IsListingFolderAhead());
  EXPECT_EQ(" Mirn - a.scr", WindowTitle()) << "nothing to page to";
  EXPECT_TRUE(Shows(a));
  Send(IDM_NEXT);
  shelltest::Pump();
  EXPECT_EQ(" Mirn - a.scr", WindowTitle());
  Send(IDM_ZOOM_2);
  EXPECT_EQ(2, gViewer.settings.Zoom);
}

// A job started behind the listing: once its end has been dispatched, the
// listing's has been too. Its record stays until its end comes, whenever.
struct ListingEndWatch {
  BackgroundJob job{};
  volatile bool done = false;
  static ListingEndWatch* Start() {
    auto* watch = new ListingEndWatch;
    watch->job.run = [](BackgroundJob*) {};
    watch->job.done = [](BackgroundJob* j) { reinterpret_cast<ListingEndWatch*>(j)->done = true; };
    StartBackgroundJob(&watch->job, gShell.window, kJobDoneMessage);
    return watch;
  }
};

enum class Modal { kContextMenu, kOpenDialog, kSaveDialog, kMessageBox };

HWND OpenModalWindow(Modal modal) {
  return modal == Modal::kContextMenu ? shelltest::OpenMenuWindow()
                                      : shelltest::VisibleThreadWindow("#32770");
}

// Closes the menu or dialog; the Save dialog is given a name to save under.
void CloseModalWindow(Modal modal, HWND window, const std::string& saveAs) {
  if (modal == Modal::kContextMenu) {
    EndMenu();
    return;
  }
  if (modal == Modal::kSaveDialog) {
    constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
    const int field = GetDlgItem(window, kFileNameEdit) ? kFileNameEdit : kFileNameCombo;
    SetDlgItemTextW(window, field, wintest::Wide(saveAs).c_str());
  }
  PostMessageA(window, WM_COMMAND, modal == Modal::kOpenDialog ? IDCANCEL : IDOK, 0);
}

std::string gReadOnlyTarget;
BOOL WINAPI AnswerReadOnlyTarget(OPENFILENAMEW* dialog) {
  return shelltest::AnswerDialog(dialog, gReadOnlyTarget);
}

TEST_F(ViewerTest, PressesWaitingForTheListingAreAnsweredOnlyOnceAMenuOrDialogCloses) {
  const struct {
    const char* name;
    Modal modal;
  } cases[] = {
      {"the context menu", Modal::kContextMenu},
      {"the Open dialog", Modal::kOpenDialog},
      {"the Save dialog", Modal::kSaveDialog},
      {"the message box of a failed save", Modal::kMessageBox},
  };
  for (const auto& c : cases) {
    Folder folder(300, 11);
    wintest::CurrentDirectory here(folder.dir.path());
    const std::string saved = folder.dir / "Saved [1] & co.bmp";
    gReadOnlyTarget = folder.dir / "Kept [1].bmp";
    ASSERT_TRUE(wintest::WriteBytes(gReadOnlyTarget, std::vector<uint8_t>(100, 'k')));
    SetFileAttributesA(gReadOnlyTarget.c_str(), FILE_ATTRIBUTE_READONLY);
    Gate gate;
    Start(folder.dir / NameOf(0));
    ASSERT_TRUE(IsListingFolderAhead());
    Send(IDM_NEXT);
    Send(IDM_NEXT);
    ListingEndWatch* end = ListingEndWatch::Start();
    // Inside the loop: the listing is let go, its end dispatched there, and
    // what is on show then noted before the loop is closed.
    std::string insideShown;
    shelltest::ModalAction action([&] {
      HWND window = OpenModalWindow(c.modal);
      if (!window) return false;
      gate.Open();
      if (!end->done) return false;
      insideShown = PathLastComponent(gViewer.currentPath);
      CloseModalWindow(c.modal, window, saved);
      return true;
    });
    if (c.modal == Modal::kMessageBox) SetFileDialogsForTests(nullptr, AnswerReadOnlyTarget);
    if (c.modal == Modal::kContextMenu) {
      PostMessageW(gShell.window, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
      shelltest::Pump(nullptr, false);
    } else {
      Send(c.modal == Modal::kOpenDialog ? IDM_OPEN : IDM_SAVE);
    }
    SetFileDialogsForTests(nullptr, nullptr);
    EXPECT_TRUE(end->done) << c.name << ": the listing never ended inside it";
    EXPECT_EQ(NameOf(0), insideShown) << c.name << ": the presses were answered inside its loop";
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
    EXPECT_EQ(" Mirn - " + NameOf(2), WindowTitle()) << c.name << ": the presses, after it";
    EXPECT_TRUE(Shows(folder.screens[2])) << c.name;
    if (c.modal == Modal::kSaveDialog) {
      HBITMAP picture = static_cast<HBITMAP>(
          LoadImageW(nullptr, wintest::Wide(saved).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
      ASSERT_NE(nullptr, picture) << "nothing was saved";
      EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(picture, 256, 192),
                                               folder.screens[0], 1))
          << "the picture saved is the one on show when Save was chosen";
      DeleteObject(picture);
    }
    if (end->done) delete end;
    Stop();
    SetFileAttributesA(gReadOnlyTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

}  // namespace
