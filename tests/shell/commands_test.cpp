// The commands in process: Copy, Save through the real dialog, the contact and
// About entries, Next and Prev, and what is refused while nothing is loaded.
#include "tests/shell/viewer_fixture.h"

#include <commdlg.h>

#include <algorithm>
#include <functional>

#include "core/neighbour.h"
#include "core/palettes.h"
#include "core/win32/win32_io.h"
#include "shell/late_bound.h"
#include "shell/maker.h"
#include "shell/menu_ids.h"
#include "shell/png_image.h"

namespace {

using shelltest::ViewerTest;

constexpr int kFileNameEdit = 0x480;   // edt1 of the common file dialogs
constexpr int kFileNameCombo = 0x47C;  // cmb13, where the dialog uses a combo box
constexpr int kFileTypeCombo = 0x470;  // cmb1, the list of file types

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

// The texts of a dialog's static controls, one after another.
std::string StaticTexts(HWND dialog) {
  std::string texts;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = {}, text[1024] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (_stricmp(cls, "Static") != 0) continue;
    GetWindowTextA(c, text, sizeof text);
    texts += text;
  }
  return texts;
}

// Answers the file dialog with a name, and an overwrite question with Yes; a
// message box that follows is read and closed.
struct FileDialogAnswer {
  std::string name;
  std::string suggested;
  bool answered = false;
  bool asked = false;
  int type = 0;           // the file type to choose, counted from 1; 0 leaves it
  std::string typeShown;  // the type the dialog offered first
  std::string message;    // the text of a message box after the dialog
  HWND messageOwner = nullptr;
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
    if (me->answered) {
      if (GetDlgItem(w, kFileNameEdit) || GetDlgItem(w, kFileNameCombo)) return TRUE;
      me->message = StaticTexts(w);
      me->messageOwner = GetWindow(w, GW_OWNER);
      PostMessageA(w, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    if (HWND types = GetDlgItem(w, kFileTypeCombo)) {
      char shown[128] = {};
      GetWindowTextA(types, shown, sizeof shown);
      me->typeShown = shown;
      if (me->type) {
        SendMessageA(types, CB_SETCURSEL, WPARAM(me->type - 1), 0);
        // What a choice in the list sends; Wine's dialog takes the type at the second.
        for (WORD code : {CBN_SELCHANGE, CBN_SELENDOK})
          SendMessageA(w, WM_COMMAND, MAKEWPARAM(kFileTypeCombo, code), LPARAM(types));
      }
    }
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
  const std::string unixPid = wintest::FindOwnUnixProcess();
  ASSERT_TRUE(!wintest::HasUnixProcesses() || !unixPid.empty()) << "this process, under Wine";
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

TEST_F(ViewerTest, SaveSuggestsTheArchiveNameCutAtItsFirstDot) {
  wintest::TempFolder dir;
  struct Case {
    const char* file;
    const char* suggested;
  } cases[] = {
      {"Skool Daze [b].scr", "Skool Daze [b].bmp"},
      {"Manic Miner (1983)(Bug-Byte)[a].scr", "Manic Miner (1983)(Bug-Byte)[a].bmp"},
      {"R-Type (1988)(Activision)[t +2].scr", "R-Type (1988)(Activision)[t +2].bmp"},
      {"Jet Set Willy & Co.v2.scr", "Jet Set Willy & Co.bmp"},
      {"Knight Lore+.$c", "Knight Lore+.bmp"},
  };
  Start(shelltest::TestCardPath());
  for (const Case& c : cases) {
    const std::vector<uint8_t> screen = ref::RandomScreen(81);
    const std::string path = dir / c.file;
    wintest::WriteBytes(path, path.back() == 'c' ? wintest::Hobeta(screen) : screen);
    // Each after another picture, whose name a refused title would keep.
    SendMessageA(gShell.window, WM_DROPFILES, WPARAM(shelltest::MakeDrop({path})), 0);
    shelltest::Pump();
    if (gShell.refreshRequested) RefreshStep();
    EXPECT_EQ(std::string(" Mirn - ") + c.file, WindowTitle());
    FileDialogAnswer answer;
    answer.name = dir / "saved.bmp";
    Command(IDM_SAVE);
    EXPECT_TRUE(answer.answered) << c.file;
    EXPECT_EQ(c.suggested, answer.suggested) << c.file;
  }
}

// What the viewer asked of the file dialogs, each answered with a cancel.
struct DialogRequest {
  bool save;
  OPENFILENAMEW record;
  std::string filter;  // up to and with its double terminator
  std::string file;
  std::string defaultExtension;
};

std::vector<DialogRequest> gDialogRequests;

// The filter's units as bytes: a unit past 0x7F would show as '?'.
std::string FilterText(const wchar_t* filter) {
  if (!filter) return "<none>";
  const wchar_t* end = filter;
  while (end[0] || end[1]) ++end;
  std::string text;
  for (const wchar_t* p = filter; p != end + 2; ++p) text += *p < 0x80 ? char(*p) : '?';
  return text;
}

BOOL RecordDialog(bool save, OPENFILENAMEW* dialog) {
  gDialogRequests.push_back({save, *dialog, FilterText(dialog->lpstrFilter),
                             dialog->lpstrFile ? wintest::Utf8(dialog->lpstrFile) : "<none>",
                             dialog->lpstrDefExt ? wintest::Utf8(dialog->lpstrDefExt) : "<none>"});
  return FALSE;
}
BOOL WINAPI RecordOpenDialog(OPENFILENAMEW* dialog) {
  return RecordDialog(false, dialog);
}
BOOL WINAPI RecordSaveDialog(OPENFILENAMEW* dialog) {
  return RecordDialog(true, dialog);
}

// Puts the recorders in place of the dialogs for as long as it lives.
struct DialogRecorder {
  DialogRecorder() {
    gDialogRequests.clear();
    SetFileDialogsForTests(RecordOpenDialog, RecordSaveDialog);
  }
  ~DialogRecorder() { SetFileDialogsForTests(nullptr, nullptr); }
};

TEST_F(ViewerTest, DialogRecordsHoldTheirOwnFiltersFlagsAndExtensionWhicheverCameFirst) {
  Start(shelltest::TestCardPath());
  DialogRecorder recorder;
  // One record serves both dialogs: each must set what the other changes.
  for (int id : {IDM_OPEN, IDM_SAVE, IDM_OPEN, IDM_SAVE}) Command(id);
  // The screen files' type first and "All Files" last; between them the further
  // forms and the containers, as the tables give them.
  constexpr char kOpenFilter[] =
      "ZX Screen Files (*.scr;*.$c)\0*.scr;*.$c\0"
      "Other screen forms (*.mlt;*.mc;*.atr;*.53c;*.mc4;*.ifl;*.bsc;*.bmc4;*.3;*.rgb;*.bsp;*.img;"
      "*.hlr;*.hrg;*.mg8;*.mg4;*.mg2;*.mg1;*.stl;*.chr$;*.ch$;*.sxg;*.nxi;*.sl2)\0"
      "*.mlt;*.mc;*.atr;*.53c;*.mc4;*.ifl;*.bsc;*.bmc4;*.3;*.rgb;*.bsp;*.img;"
      "*.hlr;*.hrg;*.mg8;*.mg4;*.mg2;*.mg1;*.stl;*.chr$;*.ch$;*.sxg;*.nxi;*.sl2\0"
      "Tapes, disks and snapshots "
      "(*.tap;*.tzx;*.pzx;*.trd;*.scl;*.dsk;*.sna;*.z80;*.szx;*.sp;*.rzx;*.zip;*.gz)\0"
      "*.tap;*.tzx;*.pzx;*.trd;*.scl;*.dsk;*.sna;*.z80;*.szx;*.sp;*.rzx;*.zip;*.gz\0All "
      "Files\0*.*\0";
  constexpr char kSaveFilter[] = "Bitmaps (*.bmp)\0*.bmp\0PNG images (*.png)\0*.png\0";
  ASSERT_EQ(4u, gDialogRequests.size());
  for (size_t i = 0; i < gDialogRequests.size(); ++i) {
    const DialogRequest& r = gDialogRequests[i];
    SCOPED_TRACE(std::to_string(i) + (r.save ? ": Save" : ": Open"));
    EXPECT_EQ(i % 2 == 1, r.save);
    EXPECT_EQ(gShell.window, r.record.hwndOwner);
    EXPECT_EQ(32768u, r.record.nMaxFile) << "the longest path the system takes";
    EXPECT_EQ(1u, r.record.nFilterIndex) << "each starts on its first type";
    if (r.save) {
      EXPECT_EQ(std::string(kSaveFilter, sizeof kSaveFilter), r.filter);
      EXPECT_EQ(DWORD(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT), r.record.Flags);
      EXPECT_EQ("bmp", r.defaultExtension);
      EXPECT_EQ("testcard.bmp", r.file);
    } else {
      EXPECT_EQ(std::string(kOpenFilter, sizeof kOpenFilter), r.filter);
      EXPECT_EQ(DWORD(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST), r.record.Flags);
      EXPECT_EQ("<none>", r.defaultExtension);
      EXPECT_EQ("", r.file) << "Open suggests no name";
    }
  }
  // Both were cancelled: nothing changed.
  EXPECT_EQ(" Mirn - testcard.scr", WindowTitle());
  EXPECT_EQ(shelltest::TestCardPath(), gViewer.currentPath);
}

// What the viewer asked the shell to open.
struct Launch {
  HWND window;
  std::string verb, file, parameters, folder;
  int show;
};

std::vector<Launch> gLaunches;

std::string TextOrNone(const wchar_t* text) {
  return text ? wintest::Utf8(text) : "<none>";
}

HINSTANCE WINAPI RecordLaunch(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                              LPCWSTR folder, INT show) {
  gLaunches.push_back({window, TextOrNone(verb), TextOrNone(file), TextOrNone(parameters),
                       TextOrNone(folder), show});
  return reinterpret_cast<HINSTANCE>(intptr_t(33));  // above 32: launched
}

TEST_F(ViewerTest, TheLoopLaunchesThePendingTargetOnceWithTheDefaultAction) {
  wintest::TempFolder dir;  // no guide here: the one beside the program is opened
  wintest::CurrentDirectory here(dir.path());
  Start(shelltest::TestCardPath());
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  *std::strrchr(program, '\\') = 0;
  const std::string guide = std::string(program) + "\\mirn.txt";
  struct Case {
    int id;
    std::string target;  // empty: nothing to launch
  } cases[] = {
      {IDM_VERSION, guide},
      {IDM_CREDIT, guide},
      {IDM_MAIL_1, "mailto:" MIRN_MAIL_1},
      {IDM_MAIL_2, "mailto:" MIRN_MAIL_2},
      {IDM_WEB, "http://" MIRN_WEB_ADDRESS},
      {IDM_NODE_1, ""},
      {IDM_ZOOM_2, ""},
  };
  SetShellExecuteForTests(RecordLaunch);
  for (const Case& c : cases) {
    gLaunches.clear();
    PostMessageA(gShell.window, WM_COMMAND, c.id, 0);
    shelltest::Pump();
    // A second pass of the loop after it launches nothing more.
    PostMessageA(gShell.window, WM_NULL, 0, 0);
    shelltest::Pump();
    EXPECT_EQ(nullptr, gShell.shellTarget) << c.id;
    if (c.target.empty()) {
      EXPECT_EQ(0u, gLaunches.size()) << c.id;
      continue;
    }
    ASSERT_EQ(1u, gLaunches.size()) << c.id;
    const Launch& l = gLaunches[0];
    EXPECT_EQ(c.target, l.file) << c.id;
    EXPECT_EQ(gShell.window, l.window) << c.id;
    EXPECT_EQ("<none>", l.verb) << c.id << ": the default action";
    EXPECT_EQ("<none>", l.parameters) << c.id;
    EXPECT_EQ("<none>", l.folder) << c.id;
    EXPECT_EQ(SW_SHOWNORMAL, l.show) << c.id;
  }
  SetShellExecuteForTests(nullptr);
}

std::vector<std::string> FolderNames(const std::string& dir);

bool IsPng(const std::vector<uint8_t>& file) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return file.size() > 8 && std::memcmp(file.data(), kSignature, 8) == 0;
}

std::vector<uint8_t> PngOfImage() {
  void* bytes = nullptr;
  DWORD size = 0;
  if (!EncodeImagePng(gViewer.image.bytes, &bytes, &size)) return {};
  std::vector<uint8_t> png(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
  FreePngBytes(bytes);
  return png;
}

TEST_F(ViewerTest, SaveWritesAPngForThePngTypeOrANameEndingInPng) {
  wintest::TempFolder dir;
  Start(shelltest::TestCardPath());
  Command(IDM_PALETTE_2);
  Command(IDM_ZOOM_3);
  const std::vector<uint8_t> png = PngOfImage();
  ASSERT_TRUE(IsPng(png));
  struct Case {
    const char* typed;
    int type;
    const char* written;
    bool isPng;
  } cases[] = {
      {"chosen type", 2, "chosen type.png", true},
      {"typed name.png", 0, "typed name.png", true},
      {"typed under png.PNG", 2, "typed under png.PNG", true},
      {"Jet Set Willy (1984)(Software Projects)[a].bmp", 2,
       "Jet Set Willy (1984)(Software Projects)[a].bmp", false},
      {"plain", 0, "plain.bmp", false},
  };
  for (const Case& c : cases) {
    FileDialogAnswer answer;
    answer.name = dir / c.typed;
    answer.type = c.type;
    Command(IDM_SAVE);
    EXPECT_TRUE(answer.answered) << c.typed;
    EXPECT_EQ("Bitmaps (*.bmp)", answer.typeShown) << "the first type stays the default";
    EXPECT_EQ("", answer.message) << c.typed;
    const std::vector<uint8_t> file = wintest::ReadBytes(dir / c.written);
    EXPECT_FALSE(file.empty()) << c.typed << ": "
                               << testing::PrintToString(FolderNames(dir.path()));
    if (c.isPng) {
      EXPECT_EQ(png, file) << c.typed;
    } else {
      ASSERT_EQ(size_t(kImageBytes), file.size()) << c.typed;
      EXPECT_EQ(0, std::memcmp(file.data(), gViewer.image.bytes, kImageBytes)) << c.typed;
    }
  }
}

TEST_F(ViewerTest, FailedPngSaveLeavesTheOldFileWholeAndSaysSo) {
  wintest::TempFolder dir;
  const std::string target = dir / "Head over Heels (1987)(Ocean).png";
  const std::vector<uint8_t> old(300, 'o');
  ASSERT_TRUE(wintest::WriteBytes(target, old));
  Start(shelltest::TestCardPath());
  HANDLE other = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, other);
  FileDialogAnswer answer;
  answer.name = target;
  Command(IDM_SAVE);
  CloseHandle(other);
  EXPECT_TRUE(answer.asked);
  EXPECT_NE(std::string::npos, answer.message.find("Head over Heels (1987)(Ocean).png"))
      << answer.message;
  EXPECT_EQ(old, wintest::ReadBytes(target));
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

std::string SystemText(DWORD error) {
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  return text;
}

// Without its line breaks: a message box may show them as it likes.
std::string Flat(std::string s) {
  s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }),
          s.end());
  return s;
}

TEST_F(ViewerTest, FailedSaveSaysWhichFileAndWhyAndLeavesTheOldFileWhole) {
  wintest::TempFolder dir;
  const std::vector<uint8_t> old(1000, 'o');
  const std::string target = dir / "Skool Daze [b] (1984)(Microsphere).bmp";
  ASSERT_TRUE(wintest::WriteBytes(target, old));
  Start(shelltest::TestCardPath());

  struct Case {
    const char* what;
    std::function<HANDLE()> spoil;  // gives a handle to close afterwards, or null
    std::vector<DWORD> reasons;     // any of these is a right answer
  } cases[] = {
      {"held open by another program",
       [&] {
         return CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
       },
       {ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}},
      {"read-only",
       [&] {
         SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY);
         return HANDLE(nullptr);
       },
       {ERROR_ACCESS_DENIED}},
  };
  for (const Case& c : cases) {
    HANDLE other = c.spoil();
    ASSERT_NE(INVALID_HANDLE_VALUE, other) << c.what;
    FileDialogAnswer answer;
    answer.name = target;
    Command(IDM_SAVE);
    EXPECT_TRUE(answer.answered) << c.what;
    if (other) CloseHandle(other);
    EXPECT_EQ(old, wintest::ReadBytes(target)) << c.what;
    EXPECT_EQ(std::vector<std::string>{PathLastComponent(target.c_str())}, FolderNames(dir.path()))
        << c.what << ": " << testing::PrintToString(FolderNames(dir.path()));
    const std::string shown = Flat(answer.message);
    EXPECT_NE(std::string::npos, shown.find(target)) << c.what << ": " << answer.message;
    bool reasonShown = false;
    for (DWORD r : c.reasons) reasonShown |= shown.find(Flat(SystemText(r))) != std::string::npos;
    EXPECT_TRUE(reasonShown) << c.what << ": " << answer.message;
    EXPECT_EQ(gShell.window, answer.messageOwner) << c.what;
  }
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);

  // A good save says nothing.
  FileDialogAnswer answer;
  answer.name = target;
  Command(IDM_SAVE);
  EXPECT_TRUE(answer.asked);
  EXPECT_EQ("", answer.message);
  EXPECT_EQ(size_t(kImageBytes), wintest::ReadBytes(target).size());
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
      {IDM_NEXT, "C.$c", &c},   {IDM_NEXT, "C.$c", &c},  // the last file stays
      {IDM_PREV, "b.scr", &b},  {IDM_PREV, "A.SCR", &a},  {IDM_PREV, "A.SCR", &a},
      {IDM_FIRST, "A.SCR", &a}, {IDM_LAST, "C.$c", &c},   {IDM_LAST, "C.$c", &c},  // at the ends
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
  EXPECT_NE(DWORD(ERROR_SUCCESS), GetLastError()) << "a failure has a reason to show";
  EXPECT_EQ(old, wintest::ReadBytes(target));
  EXPECT_EQ(std::vector<std::string>{"old.bmp"}, FolderNames(dir.path()));

  // A folder that does not exist.
  EXPECT_FALSE(ReplaceFileContents((dir / "missing\\new.bmp").c_str(), block, page));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(std::vector<std::string>{"old.bmp"}, FolderNames(dir.path()));
  VirtualFree(block, 0, MEM_RELEASE);

  // Leftovers of earlier failed saves, of this program and of older copies of
  // it, do not stand in the way, and are not touched.
  std::vector<std::string> names = {"old.bmp"};
  for (const char* n : {"~mr0", "~mr1", "~mr2", "~mr3", "~mr4", "~mr5", "~mr6", "~mr7", "~mr8",
                        "~mr9", "~mra", "old.bmp~mr0"}) {
    wintest::WriteBytes(dir / n, {'x'});
    names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  const std::vector<uint8_t> fresh(kImageBytes, 'f');
  EXPECT_TRUE(ReplaceFileContents(target.c_str(), fresh.data(), DWORD(fresh.size())));
  EXPECT_EQ(fresh, wintest::ReadBytes(target));
  EXPECT_EQ(names, FolderNames(dir.path()));
  EXPECT_EQ(std::vector<uint8_t>{'x'}, wintest::ReadBytes(dir / "~mra"));
}

TEST(SaveFile, ReplacingKeepsTheTargetsAttributes) {
  wintest::TempFolder dir;
  const std::string target = dir / "R-Type (1988)(Activision)[t +2].bmp";
  ASSERT_TRUE(wintest::WriteBytes(target, {'o'}));
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  const std::vector<uint8_t> fresh(kImageBytes, 'f');
  EXPECT_TRUE(ReplaceFileContents(target.c_str(), fresh.data(), DWORD(fresh.size())));
  EXPECT_EQ(fresh, wintest::ReadBytes(target));
  EXPECT_TRUE(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(SaveFile, LongestNameInADriveRootStillTakesTheFile) {
  // C:\\ and a name of 252 characters is a path of 255: the new file beside it
  // must not be named after it, or its name would pass the limit of a name.
  const std::string target = "C:\\" + std::string(248, 'n') + ".bmp";
  ASSERT_EQ(255u, target.size());
  const std::vector<uint8_t> bytes(kImageBytes, 'b');
  EXPECT_TRUE(ReplaceFileContents(target.c_str(), bytes.data(), DWORD(bytes.size())))
      << GetLastError();
  EXPECT_EQ(bytes, wintest::ReadBytes(target));
  DeleteFileA(target.c_str());
  for (const std::string& n : FolderNames("C:\\"))
    EXPECT_NE(0u, n.rfind("~mr", 0)) << "left behind: " << n;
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
