// Names outside the ANSI code page in the real window: on the command line,
// dropped, chosen in the Open dialog, in the title, and paged among.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/win32/win32_io.h"
#include "shell/late_bound.h"
#include "shell/menu_ids.h"
#include "tests/shell/viewer_fixture.h"
#include "tests/support/zip_fixtures.h"

namespace {

using shelltest::ViewerTest;

std::string gAnswer;
std::string gSuggested;

BOOL WINAPI Answer(OPENFILENAMEW* dialog) {
  gSuggested = shelltest::DialogFile(dialog);
  if (gAnswer.empty()) return FALSE;
  return shelltest::AnswerDialog(dialog, gAnswer);
}

struct DialogHooks {
  DialogHooks() { SetFileDialogsForTests(Answer, Answer); }
  ~DialogHooks() { SetFileDialogsForTests(nullptr, nullptr); }
  DialogHooks(const DialogHooks&) = delete;
  DialogHooks& operator=(const DialogHooks&) = delete;
};

bool Shows(const std::vector<uint8_t>& screen) {
  return shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen,
                                     1) == 0;
}

struct Named {
  std::string folder, name;
};

// Every way a name reaches the viewer, for names and folders of the code page
// and outside it.
TEST_F(ViewerTest, NamesOutsideTheCodePageOpenFromEveryEntry) {
  wintest::TempFolder base;
  const Named cases[] = {
      {"plain", "Экран заставки.scr"},
      {"Папка [1] (x)", "b.scr"},
      {"Папка [1] (x)", "Ёлка & Co. (1987) [a].scr"},
      {"Dossier été", "Ωμέγα.v2.scr"},
      {"Dossier été", "écran.scr"},
  };
  int seed = 40;
  for (const Named& c : cases) {
    const std::string folder = base / c.folder;
    wintest::MakeFolder(folder);
    const std::string path = folder + "\\" + c.name;
    const std::vector<uint8_t> screen = ref::RandomScreen(++seed);
    ASSERT_TRUE(wintest::WriteBytes(path, screen)) << path;
    const std::string title = " Mirn - " + c.name;
    for (bool quoted : {true, false}) {
      if (!quoted && c.name.find(' ') != std::string::npos) continue;
      Start(path, quoted);
      EXPECT_EQ(path, gViewer.currentPath) << path;
      EXPECT_EQ(title, WindowTitle()) << path;
      EXPECT_TRUE(Shows(screen)) << path;
      Stop();
    }
    Start(shelltest::TestCardPath());
    SendMessageW(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({path})), 0);
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
    EXPECT_EQ(path, gViewer.currentPath) << "dropped " << path;
    EXPECT_EQ(title, WindowTitle()) << "dropped " << path;
    EXPECT_TRUE(Shows(screen)) << "dropped " << path;
    Stop();

    Start(shelltest::TestCardPath());
    {
      DialogHooks hooks;
      gAnswer = path;
      Command(IDM_OPEN);
    }
    EXPECT_EQ(path, gViewer.currentPath) << "opened " << path;
    EXPECT_EQ(title, WindowTitle()) << "opened " << path;
    EXPECT_TRUE(Shows(screen)) << "opened " << path;
    // The folder the picture came from is the one paged, and the one Open
    // starts in.
    char current[kPathBytes];
    ASSERT_TRUE(ReadCurrentFolder(current));
    EXPECT_EQ(folder, std::string(current));
    // Save suggests the title up to its first dot, in the same letters.
    {
      DialogHooks hooks;
      gAnswer.clear();
      Command(IDM_SAVE);
    }
    EXPECT_EQ(c.name.substr(0, c.name.find('.', 1)) + ".bmp", gSuggested);
    Stop();
  }
}

// Next, Prev, Home and End among Cyrillic names in a Cyrillic folder, started
// from the command line: the window shows each one, by the system's order.
TEST_F(ViewerTest, PagingAmongNamesOutsideTheCodePage) {
  wintest::TempFolder base;
  const std::string folder = base / "Сборник [2] (x) & y";
  ASSERT_TRUE(wintest::MakeFolder(folder));
  const std::vector<std::string> order = {"a.scr", "é.scr", "Альфа.scr", "Бета (2).scr",
                                          "Экран заставки.scr"};
  std::vector<std::vector<uint8_t>> screens;
  for (size_t i = 0; i < order.size(); ++i) {
    screens.push_back(ref::RandomScreen(int(70 + i)));
    ASSERT_TRUE(wintest::WriteBytes(folder + "\\" + order[i], screens.back()));
  }
  ASSERT_TRUE(wintest::WriteBytes(folder + "\\Вне.txt", std::vector<uint8_t>(10, 1)));
  Start(folder + "\\" + order[0]);
  for (size_t i = 1; i < order.size(); ++i) {
    Command(IDM_NEXT);
    EXPECT_EQ(" Mirn - " + order[i], WindowTitle());
    EXPECT_TRUE(Shows(screens[i])) << order[i];
  }
  for (size_t i = order.size() - 1; i-- > 0;) {
    Command(IDM_PREV);
    EXPECT_EQ(" Mirn - " + order[i], WindowTitle());
    EXPECT_TRUE(Shows(screens[i])) << order[i];
  }
  Command(IDM_LAST);
  EXPECT_EQ(" Mirn - " + order.back(), WindowTitle());
  Command(IDM_FIRST);
  EXPECT_EQ(" Mirn - " + order.front(), WindowTitle());
  EXPECT_EQ(order.front(), gViewer.currentPath) << "paged by its name in the current folder";
  char current[kPathBytes];
  ASSERT_TRUE(ReadCurrentFolder(current));
  EXPECT_EQ(folder, std::string(current));
}

// A zip named and kept in Cyrillic whose members are named in UTF-8 (bit 11 of
// their flags) and in code page 437: the title gives each member's name in
// its own letters, and paging goes through them in the system's order.
TEST_F(ViewerTest, ZipMembersNamedInUtf8AndCodePage437AreTitledAndPaged) {
  constexpr uint16_t kUtf8Name = 0x0800;
  wintest::TempFolder base;
  const std::string folder = base / "Архив [3] & z";
  ASSERT_TRUE(wintest::MakeFolder(folder));
  const std::vector<uint8_t> older = ref::RandomScreen(91), title = ref::RandomScreen(92);
  // 0x8E is "Ä" in code page 437; read as 1252 it would be "Ž".
  const std::string cp437Name = "\x8Eltere.scr";
  ASSERT_TRUE(wintest::WriteBytes(
      folder + "\\Сборник (1988).zip",
      MakeZip({{"Экраны/Заставка.scr", Bytes(title.begin(), title.end()), true, kUtf8Name},
               {"прочти.txt", Bytes(40, 'r'), true, kUtf8Name},
               {cp437Name, Bytes(older.begin(), older.end())}})));
  ASSERT_TRUE(wintest::WriteBytes(folder + "\\Ящик.scr", ref::RandomScreen(93)));
  Start(folder + "\\Сборник (1988).zip");
  EXPECT_EQ(" Mirn - Сборник (1988).zip: Ältere.scr", WindowTitle());
  EXPECT_TRUE(Shows(older));
  Command(IDM_NEXT);
  EXPECT_EQ(" Mirn - Сборник (1988).zip: Экраны/Заставка.scr", WindowTitle());
  EXPECT_TRUE(Shows(title));
  Command(IDM_NEXT);
  EXPECT_EQ(" Mirn - Ящик.scr", WindowTitle());
  Command(IDM_PREV);
  EXPECT_EQ(" Mirn - Сборник (1988).zip: Экраны/Заставка.scr", WindowTitle());
  EXPECT_TRUE(Shows(title));
}

// A name in the system's OEM code page, as an archiver of this system writes
// it: the first of these that the code page holds.
std::string OemNameOf(const std::vector<std::wstring>& candidates, std::string* utf8) {
  for (const std::wstring& name : candidates) {
    char oem[64];
    BOOL lost = FALSE;
    const int bytes = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, name.c_str(),
                                          int(name.size()), oem, sizeof oem, nullptr, &lost);
    if (bytes <= 0 || lost) continue;
    char text[256];
    const int made = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), int(name.size()), text,
                                         sizeof text, nullptr, nullptr);
    *utf8 = std::string(text, size_t(made));
    return std::string(oem, size_t(bytes));
  }
  return std::string();
}

// Members named by three archive makers, none with the UTF-8 flag: Debian's
// zip (UTF-8 itself), Info-ZIP on Windows ("?" for what its code page lacks,
// the name in its Unicode Path field) and an archiver of this system (its OEM
// code page). Each is titled, paged by and saved under its own letters.
TEST_F(ViewerTest, ZipMembersOfEveryArchiveMakerAreTitledPagedAndSavedByTheirLetters) {
  wintest::TempFolder folder;
  std::string oemName;
  const std::string oemBytes = OemNameOf({L"Заставка (1989).scr", L"Ältere (1985).scr"}, &oemName);
  ASSERT_FALSE(oemBytes.empty()) << "the OEM code page " << GetOEMCP() << " holds neither name";
  const std::string questionMarks = "?? (1990) [a].scr";
  struct Member {
    std::string name;  // as the viewer should give it
    std::vector<uint8_t> screen;
  };
  std::vector<Member> members = {{"Экраны/Планета (1987).scr", ref::RandomScreen(95)},
                                 {"惑星 (1990) [a].scr", ref::RandomScreen(96)},
                                 {oemName, ref::RandomScreen(97)}};
  const std::string zip = folder / "Сборник (1988).zip";
  ASSERT_TRUE(wintest::WriteBytes(
      zip, MakeZip({{members[0].name, Bytes(members[0].screen.begin(), members[0].screen.end())},
                    {questionMarks, Bytes(members[1].screen.begin(), members[1].screen.end()), true,
                     0, UnicodePathField(members[1].name, questionMarks)},
                    {oemBytes, Bytes(members[2].screen.begin(), members[2].screen.end())}})));
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    return CompareMemberNames(a.name.c_str(), b.name.c_str()) < 0;
  });
  DialogHooks hooks;
  gAnswer.clear();
  Start(zip);
  for (size_t i = 0; i < members.size(); ++i) {
    if (i > 0) Command(IDM_NEXT);
    const Member& m = members[i];
    EXPECT_EQ(" Mirn - Сборник (1988).zip: " + m.name, WindowTitle());
    EXPECT_TRUE(Shows(m.screen)) << m.name;
    Command(IDM_SAVE);
    const std::string base = m.name.substr(m.name.rfind('/') + 1);
    EXPECT_EQ(base.substr(0, base.find('.')) + ".bmp", gSuggested) << m.name;
  }
}

// The window lies wholly inside the work area whatever its stored place and
// size, and the stored place changes only by a drag.
TEST_F(ViewerTest, TheWindowIsKeptInsideTheWorkAreaAndItsPlaceIsKept) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  wintest::TempFolder dir;
  const std::string bsc = dir / "Border & Co [1].bsc";
  std::vector<uint8_t> border(11136);
  for (size_t i = 0; i < border.size(); ++i) border[i] = uint8_t(i * 7 + 3);
  ASSERT_TRUE(wintest::WriteBytes(bsc, border));
  const LONG w = work.right - work.left, h = work.bottom - work.top;
  struct Case {
    const char* what;
    int32_t x, y;
  } cases[] = {
      {"inside", work.left + 40, work.top + 30},
      {"near the right edge", work.right - 100, work.top + 30},
      {"near the bottom edge", work.left + 40, work.bottom - 50},
      {"near the bottom right corner", work.right - 20, work.bottom - 20},
      {"past the left edge", work.left - 120, work.top + h / 3},
      {"past the top edge", work.left + w / 3, work.top - 90},
  };
  for (const Case& c : cases) {
    for (bool large : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (large ? ", 384 x 304" : ", screen"));
      ViewerSettings stored = kDefaultSettings;
      stored.X = c.x, stored.Y = c.y;
      shelltest::StoreSettings(stored);
      Start(large ? bsc : shelltest::TestCardPath());
      for (int id : {IDM_ZOOM_1, IDM_ZOOM_3, IDM_ZOOM_2}) {
        Command(id);
        const RECT r = WindowRect();
        const LONG width = r.right - r.left, height = r.bottom - r.top;
        EXPECT_GE(r.left, work.left) << id;
        EXPECT_GE(r.top, work.top) << id;
        EXPECT_LE(r.right, work.right) << id;
        EXPECT_LE(r.bottom, work.bottom) << id;
        // Moved no more than needed: an edge it was kept off is met.
        const LONG wantX = c.x < work.left            ? work.left
                           : c.x + width > work.right ? work.right - width
                                                      : c.x;
        const LONG wantY = c.y < work.top               ? work.top
                           : c.y + height > work.bottom ? work.bottom - height
                                                        : c.y;
        EXPECT_EQ(wantX, r.left) << id;
        EXPECT_EQ(wantY, r.top) << id;
        EXPECT_EQ(c.x, gViewer.settings.X) << "the stored place is kept";
        EXPECT_EQ(c.y, gViewer.settings.Y) << "the stored place is kept";
      }
      // A drag moves the window from where it is shown; that is its new place.
      const RECT before = WindowRect();
      SendMessageA(gShell.window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
      SendMessageA(gShell.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 12));
      EXPECT_EQ(before.left - 3, gViewer.settings.X);
      EXPECT_EQ(before.top + 2, gViewer.settings.Y);
      EXPECT_EQ(before.left - 3, WindowRect().left);
      Stop();
      ViewerSettings saved;
      std::memcpy(&saved, shelltest::StoredSettings().data(), sizeof saved);
      EXPECT_EQ(before.left - 3, saved.X);
      EXPECT_EQ(before.top + 2, saved.Y);
    }
  }
}

}  // namespace
