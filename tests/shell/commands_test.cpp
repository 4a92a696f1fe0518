// The commands in process: Copy, Save through the real dialog, the contact and
// About entries, Next and Prev, and what is refused while nothing is loaded.
#include "tests/shell/viewer_fixture.h"

#include <commdlg.h>

#include <algorithm>

#include "core/palettes.h"
#include "core/win32_io.h"
#include "shell/maker.h"
#include "shell/menu_ids.h"

namespace {

using shelltest::ViewerTest;

constexpr int kFileNameEdit = 0x480;   // edt1 of the common file dialogs
constexpr int kFileNameCombo = 0x47C;  // cmb13, where the dialog uses a combo box

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<clipboard busy>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(h))) text = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

std::vector<uint32_t> ClipboardPixels() {
  std::vector<uint32_t> pixels;
  if (!OpenClipboard(nullptr)) return pixels;
  if (HBITMAP b = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP)))
    pixels = shelltest::BitmapPixels(b, 256, 192);
  CloseClipboard();
  return pixels;
}

// Answers the file dialog with a name, and an overwrite question with Yes.
struct FileDialogAnswer {
  std::string name;
  std::string suggested;
  bool answered = false;
  bool asked = false;
  std::vector<std::string> typeList;
  shelltest::ModalAction action{[this] {
    EnumThreadWindows(GetCurrentThreadId(), &FileDialogAnswer::Visit, LPARAM(this));
    return false;
  }};

  static BOOL CALLBACK Visit(HWND w, LPARAM self) {
    auto* me = reinterpret_cast<FileDialogAnswer*>(self);
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    if (GetDlgItem(w, IDYES)) {  // "replace it?"
      me->asked = true;
      PostMessageA(w, WM_COMMAND, IDYES, 0);
      return TRUE;
    }
    if (me->answered) return TRUE;
    int field = GetDlgItem(w, kFileNameEdit) ? kFileNameEdit : kFileNameCombo;
    char text[300] = {};
    GetDlgItemTextA(w, field, text, sizeof text);
    me->suggested = text;
    SetDlgItemTextA(w, field, me->name.c_str());
    PostMessageA(w, WM_COMMAND, IDOK, 0);
    me->answered = true;
    return TRUE;
  }
};

TEST_F(ViewerTest, CopyPutsThePictureOnTheClipboardAndPaletteChangesLeaveItAlone) {
  Start(shelltest::TestCardPath());
  const std::vector<uint8_t> card = shelltest::TestCard();
  Command(IDM_ZOOM_3);
  Command(IDM_PALETTE_2);
  Command(IDM_COPY);
  EXPECT_EQ(0, shelltest::CountWrongPixels(ClipboardPixels(), card, 2))
      << "256 x 192 whatever the zoom";
  Command(IDM_PALETTE_1);
  EXPECT_EQ(0, shelltest::CountWrongPixels(ClipboardPixels(), card, 2));
  EXPECT_EQ(
      0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), card, 1));
}

// Holds the clipboard open from another thread, as another program would.
class ClipboardHolder {
 public:
  ClipboardHolder() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
    WaitForSingleObject(ready_, 5000);
  }
  ~ClipboardHolder() {
    SetEvent(release_);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
    CloseHandle(ready_);
    CloseHandle(release_);
  }
  bool holding = false;

 private:
  static DWORD WINAPI Run(LPVOID p) {
    auto* me = static_cast<ClipboardHolder*>(p);
    HWND owner =
        CreateWindowA("STATIC", "holder", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    me->holding = OpenClipboard(owner) != 0;
    SetEvent(me->ready_);
    WaitForSingleObject(me->release_, 10000);
    if (me->holding) CloseClipboard();
    DestroyWindow(owner);
    return 0;
  }
  HANDLE ready_, release_, thread_;
};

TEST_F(ViewerTest, ClipboardHeldElsewhereLeaksNothingAndTheNextCopyWorks) {
  Start(shelltest::TestCardPath());
  const std::vector<uint8_t> card = shelltest::TestCard();
  const DWORD gdiBefore = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  // Under Wine, whose GDI count is always zero, a bitmap left behind by each of
  // 300 Copies shows in the data size of this process instead.
  const std::string unixPid = wintest::FindUnixProcess("mirn_shell_tests.exe");
  const long dataBefore = wintest::UnixDataKb(unixPid);
  {
    ClipboardHolder holder;
    ASSERT_TRUE(holder.holding);
    const DWORD sequence = GetClipboardSequenceNumber();
    for (int i = 0; i < 300; ++i) {
      SendMessageA(gShell.window, WM_COMMAND, IDM_COPY, 0);
      SendMessageA(gShell.window, WM_COMMAND, IDM_NODE_1, 0);
    }
    EXPECT_EQ(sequence, GetClipboardSequenceNumber());
  }
  EXPECT_EQ(gdiBefore, GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  if (dataBefore >= 0) {
    EXPECT_LE(wintest::UnixDataKb(unixPid), dataBefore + 8192);
  }
  Command(IDM_COPY);
  EXPECT_EQ(0, shelltest::CountWrongPixels(ClipboardPixels(), card, 1));
}

TEST_F(ViewerTest, ContactEntriesLeaveTheBareAddressAndTheRightShellTarget) {
  Start(shelltest::TestCardPath());
  struct Case {
    int id;
    std::string clipboard;
    const char* target;
  } cases[] = {
      {IDM_MAIL_1, MIRN_MAIL_1, "mailto:" MIRN_MAIL_1},
      {IDM_MAIL_2, MIRN_MAIL_2, "mailto:" MIRN_MAIL_2},
      {IDM_WEB, MIRN_WEB_ADDRESS, "http://" MIRN_WEB_ADDRESS},
      {IDM_NODE_1, MIRN_NODE_1, nullptr},
      {IDM_NODE_2, MIRN_NODE_2, nullptr},
  };
  for (const Case& c : cases) {
    gShell.shellTarget = nullptr;
    // Sent straight to the window: the loop step would launch the target.
    SendMessageA(gShell.window, WM_COMMAND, c.id, 0);
    EXPECT_EQ(c.clipboard, ClipboardText()) << c.id;
    if (c.target)
      EXPECT_STREQ(c.target, gShell.shellTarget) << c.id;
    else
      EXPECT_EQ(nullptr, gShell.shellTarget) << c.id;
    EXPECT_FALSE(gShell.refreshRequested);
  }
  gShell.shellTarget = nullptr;
}

TEST_F(ViewerTest, AboutOpensTheGuideFromTheCurrentFolderElseBesideTheProgram) {
  wintest::TempFolder dir;
  wintest::CurrentDirectory here(dir.path());
  Start("");
  for (int id : {IDM_VERSION, IDM_CREDIT}) {
    gShell.shellTarget = nullptr;
    SendMessageA(gShell.window, WM_COMMAND, id, 0);
    char program[MAX_PATH];
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    *std::strrchr(program, '\\') = 0;
    ASSERT_NE(nullptr, gShell.shellTarget);
    EXPECT_EQ(std::string(program) + "\\mirn.txt", gShell.shellTarget) << id;

    wintest::WriteBytes(dir / "mirn.txt", {'h', 'i'});
    gShell.shellTarget = nullptr;
    SendMessageA(gShell.window, WM_COMMAND, id, 0);
    EXPECT_STREQ("mirn.txt", gShell.shellTarget) << id;
    DeleteFileA((dir / "mirn.txt").c_str());
  }
  gShell.shellTarget = nullptr;
}

TEST_F(ViewerTest, NothingLoadedRefusesSaveCopyNextAndPrev) {
  Start("");
  const DWORD sequence = GetClipboardSequenceNumber();
  shelltest::DialogWatch watch;
  for (int id : {IDM_SAVE, IDM_COPY, IDM_NEXT, IDM_PREV, IDM_FIRST, IDM_LAST}) Command(id);
  EXPECT_FALSE(IsWatchingFolder()) << "nothing was listed";
  EXPECT_FALSE(watch.opened);
  EXPECT_EQ(sequence, GetClipboardSequenceNumber());
  EXPECT_EQ(" Mirn - (none)", WindowTitle());
  EXPECT_STREQ("", gViewer.currentPath);
}

TEST_F(ViewerTest, SaveWritesTheImageThroughTheDialogWithBmpAddedToABareName) {
  wintest::TempFolder dir;
  Start(shelltest::TestCardPath());
  Command(IDM_PALETTE_3);
  Command(IDM_ZOOM_2);
  {
    FileDialogAnswer answer;
    answer.name = dir / "picture";
    Command(IDM_SAVE);
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ("testcard.bmp", answer.suggested);
  }
  const std::vector<uint8_t> saved = wintest::ReadBytes(dir / "picture.bmp");
  ASSERT_EQ(size_t(kImageBytes), saved.size());
  EXPECT_EQ(0, std::memcmp(saved.data(), gViewer.image.bytes, kImageBytes));
  EXPECT_EQ(0, std::memcmp(saved.data() + 54, kPaletteTables[2], 64));

  // Replacing an existing file, after the question; the new palette is in it.
  Command(IDM_PALETTE_1);
  {
    FileDialogAnswer answer;
    answer.name = dir / "picture.bmp";
    Command(IDM_SAVE);
    EXPECT_TRUE(answer.asked);
  }
  const std::vector<uint8_t> again = wintest::ReadBytes(dir / "picture.bmp");
  ASSERT_EQ(size_t(kImageBytes), again.size());
  EXPECT_EQ(0, std::memcmp(again.data() + 54, kPaletteTables[0], 64));
  EXPECT_EQ(0, std::memcmp(again.data() + 118, saved.data() + 118, kPixelBytes));
}

// The files of a folder, by name.
std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA e;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &e);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (e.cFileName[0] != '.') names.push_back(e.cFileName);
  } while (FindNextFileA(h, &e));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ViewerTest, FailedSaveLeavesTheOldFileWholeAndNothingBehind) {
  wintest::TempFolder dir;
  const std::vector<uint8_t> old(1000, 'o');
  ASSERT_TRUE(wintest::WriteBytes(dir / "old.bmp", old));
  Start(shelltest::TestCardPath());

  // Held open by another program: it cannot be replaced.
  HANDLE other = CreateFileA((dir / "old.bmp").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  {
    FileDialogAnswer answer;
    answer.name = dir / "old.bmp";
    Command(IDM_SAVE);
    EXPECT_TRUE(answer.answered);
  }
  CloseHandle(other);
  EXPECT_EQ(old, wintest::ReadBytes(dir / "old.bmp"));
  EXPECT_EQ(std::vector<std::string>{"old.bmp"}, FolderNames(dir.path()));

  // Read-only: the same.
  SetFileAttributesA((dir / "old.bmp").c_str(), FILE_ATTRIBUTE_READONLY);
  {
    FileDialogAnswer answer;
    answer.name = dir / "old.bmp";
    Command(IDM_SAVE);
  }
  EXPECT_EQ(old, wintest::ReadBytes(dir / "old.bmp"));
  EXPECT_EQ(std::vector<std::string>{"old.bmp"}, FolderNames(dir.path()));
}

TEST_F(ViewerTest, NextAndPrevPageThroughTheCurrentFolderAndBeepAtTheEnds) {
  wintest::TempFolder dir;
  const std::vector<uint8_t> a = ref::RandomScreen(1), b = ref::RandomScreen(2),
                             c = ref::RandomScreen(3);
  wintest::WriteBytes(dir / "A.SCR", a);
  wintest::WriteBytes(dir / "b.scr", b);
  wintest::WriteBytes(dir / "C.$c", wintest::Hobeta(c));
  wintest::WriteBytes(dir / "x.scr", std::vector<uint8_t>(100, 1));
  wintest::CurrentDirectory here(dir.path());
  // Loaded from its full path, as a drop or the command line gives it.
  Start(dir / "b.scr");
  // As a system that hides extensions gives the title: Next and Prev go by the
  // file's own name all the same.
  std::strcpy(gViewer.title + kTitlePrefixChars, "b");
  struct Step {
    int command;
    const char* title;
    const std::vector<uint8_t>* picture;
  } steps[] = {
      {IDM_NEXT, "C.$c", &c},  {IDM_NEXT, "C.$c", &c},  // the last file stays
      {IDM_PREV, "b.scr", &b}, {IDM_PREV, "A.SCR", &a}, {IDM_PREV, "A.SCR", &a},
      {IDM_FIRST, "A.SCR", &a}, {IDM_LAST, "C.$c", &c},  {IDM_LAST, "C.$c", &c},  // at the ends
      {IDM_PREV, "b.scr", &b},  {IDM_FIRST, "A.SCR", &a},
  };
  for (const Step& s : steps) {
    Command(s.command);
    EXPECT_EQ(std::string(" Mirn - ") + s.title, WindowTitle());
    EXPECT_EQ(0, shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192),
                                             *s.picture, 1))
        << s.title;
  }
  EXPECT_STREQ("A.SCR", gViewer.currentPath) << "a neighbour is loaded by its bare name";
  EXPECT_TRUE(IsWatchingFolder());
  Stop();
  EXPECT_FALSE(IsWatchingFolder()) << "the watch ends with the viewer";
}

TEST(SaveFile, FailedWritesKeepTheOldFileAndLeaveNothingBehind) {
  wintest::TempFolder dir;
  const std::string target = dir / "old.bmp";
  const std::vector<uint8_t> old(1000, 'o');
  ASSERT_TRUE(wintest::WriteBytes(target, old));

  // Bytes whose second page cannot be read: the write stops partway.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const DWORD page = system.dwPageSize;
  auto* block = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(nullptr, block);
  std::memset(block, 'n', page);
  DWORD was;
  ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &was));
  EXPECT_FALSE(ReplaceFileContents(target.c_str(), block, 2 * page));
  EXPECT_EQ(old, wintest::ReadBytes(target));
  EXPECT_EQ(std::vector<std::string>{"old.bmp"}, FolderNames(dir.path()));

  // A folder that does not exist.
  EXPECT_FALSE(ReplaceFileContents((dir / "missing\\new.bmp").c_str(), block, page));
  EXPECT_EQ(std::vector<std::string>{"old.bmp"}, FolderNames(dir.path()));
  VirtualFree(block, 0, MEM_RELEASE);

  // Leftovers of an earlier failed save do not stand in the way.
  for (char d : {'0', '1'}) wintest::WriteBytes(target + "~mr" + d, {'x'});
  const std::vector<uint8_t> fresh(kImageBytes, 'f');
  EXPECT_TRUE(ReplaceFileContents(target.c_str(), fresh.data(), DWORD(fresh.size())));
  EXPECT_EQ(fresh, wintest::ReadBytes(target));
}

TEST(SaveFile, FolderOfMoreThan246CharactersStillTakesTheFile) {
  wintest::TempFolder dir;
  const std::string folder = dir.path() + "\\" + std::string(248 - dir.path().size(), 'f');
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder.size();
  const std::string target = folder + "\\a.bmp";  // 255 characters
  ASSERT_EQ(255u, target.size());
  const std::vector<uint8_t> bytes(kImageBytes, 'b');
  EXPECT_TRUE(ReplaceFileContents(target.c_str(), bytes.data(), DWORD(bytes.size())));
  EXPECT_EQ(bytes, wintest::ReadBytes(target));
  EXPECT_EQ(std::vector<std::string>{"a.bmp"}, FolderNames(folder));
}

}  // namespace
