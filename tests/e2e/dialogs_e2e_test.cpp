// Open and Save through the real common dialogs: a name typed, OK pressed.
#include "tests/e2e/dialog_support.h"

namespace e2e {
namespace {

enum class Content { kRaw, kHobeta, kTooShort, kBadHobeta };

struct OpenCase {
  const char* name;
  const char* file;
  Content content;
  bool shown;  // else the viewer keeps what it showed
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

const OpenCase kOpenCases[] = {
    {"RawScreen", "picked.scr", Content::kRaw, true},
    {"HobetaScreen", "picked.$c", Content::kHobeta, true},
    {"ScreenOfAnyName", "picked.dat", Content::kRaw, true},
    {"TooShort", "short.scr", Content::kTooShort, false},
    {"HobetaOfTheWrongLength", "wrong.$c", Content::kBadHobeta, false},
};

class OpenTest : public ViewerTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, CtrlOOpensTheChosenScreenAndPassesOverOtherFiles) {
  const OpenCase& c = GetParam();
  wintest::TempFolder folder;
  const std::vector<uint8_t> screen = ref::RandomScreen(31);
  std::vector<uint8_t> bytes = screen;
  if (c.content == Content::kHobeta) bytes = wintest::Hobeta(screen);
  if (c.content == Content::kTooShort) bytes.resize(6000);
  if (c.content == Content::kBadHobeta) bytes = wintest::Hobeta(screen, 6912, 6929);
  const std::string path = PutFile(folder, c.file, bytes);

  StoreSettings(RecordAt(90, 70));
  const std::string card = SamplePath("testcard.scr");
  Viewer viewer(card);
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(WaitFor([&] { return TitleOf(window) == TitleFor(card); }));

  ASSERT_TRUE(Press(window, {VK_CONTROL, 'O'}));
  HWND dialog = WaitForDialog(viewer);
  ASSERT_NE(nullptr, dialog) << "Ctrl+O opened no dialog";
  EXPECT_EQ(window, GetWindow(dialog, GW_OWNER));
  ASSERT_TRUE(ChooseFile(dialog, path));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); })) << "the dialog stayed open";

  if (c.shown) {
    const std::string title = TitleFor(path);
    WaitFor([&] { return TitleOf(window) == title; });
    EXPECT_EQ(title, TitleOf(window));
    EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(screen, 1, 1)));
  } else {
    // Once a zoom change after the dialog shows, the choice has been dealt with.
    ASSERT_TRUE(Press(window, {VK_CONTROL, '2'}));
    EXPECT_TRUE(WaitFor([&] { return ClientSizeOf(window).cx == 512; }));
    EXPECT_EQ(TitleFor(card), TitleOf(window));
    EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 1, 2)));
  }
}

INSTANTIATE_TEST_SUITE_P(Viewer, OpenTest, testing::ValuesIn(kOpenCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                           return std::string(info.param.name);
                         });

using DialogTest = ViewerTest;

void OpenThenPage(bool typedWholePath) {
  wintest::TempFolder start, chosen;
  // Next after a.scr in the folder the viewer started in; it must not be taken.
  PutFile(start, "aa.scr", ref::RandomScreen(41));
  const std::string first = PutFile(chosen, "a.scr", ref::RandomScreen(42));
  const std::vector<uint8_t> second = ref::RandomScreen(43);
  const std::string next = PutFile(chosen, "b.scr", second);

  StoreSettings(RecordAt(90, 70));
  Viewer viewer(SamplePath("testcard.scr"), start.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(Press(window, {VK_CONTROL, 'O'}));
  HWND dialog = WaitForDialog(viewer);
  ASSERT_NE(nullptr, dialog) << "Ctrl+O opened no dialog";
  if (typedWholePath) {
    ASSERT_TRUE(ChooseFile(dialog, first));
  } else {
    ASSERT_TRUE(GoToFolder(dialog, chosen.path()));
    ASSERT_TRUE(ChooseFile(dialog, "a.scr"));
  }
  ASSERT_TRUE(WaitFor([&] { return TitleOf(window) == TitleFor(first); })) << TitleOf(window);

  ASSERT_TRUE(Press(window, {VK_SPACE}));
  WaitFor([&] { return TitleOf(window) == TitleFor(next); });
  EXPECT_EQ(TitleFor(next), TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(second, 1, 1)));
}

// Next and Prev page through the folder last chosen in a dialog, whether the user
// goes to the folder in the dialog and picks the file by its name, or types the
// file's whole path.
TEST_F(DialogTest, AfterOpenSpacePagesThroughTheChosenFolder) {
  for (bool typedWholePath : {false, true}) {
    SCOPED_TRACE(typedWholePath ? "whole path typed" : "folder browsed to");
    OpenThenPage(typedWholePath);
  }
}

struct SaveCase {
  const char* name;
  const char* typed;
  const char* saved;
  bool replacing;  // a file of that name is there before, and the user agrees to replace it
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

const SaveCase kSaveCases[] = {
    {"NameWithExtension", "shot.bmp", "shot.bmp", false},
    {"NameWithoutExtension", "shot", "shot.bmp", false},
    {"ReplacingAFile", "old.bmp", "old.bmp", true},
};

// Another dialog of the viewer than the one given: a question the dialog asks.
HWND WaitForOtherDialog(const Viewer& viewer, HWND dialog) {
  HWND other = nullptr;
  WaitFor([&] { return (other = viewer.Find("#32770", dialog)) != nullptr; });
  return other;
}

class SaveTest : public ViewerTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, CtrlSSavesThePictureAsABitmapInTheCurrentPaletteWhateverTheZoom) {
  const SaveCase& c = GetParam();
  wintest::TempFolder folder;
  if (c.replacing) PutFile(folder, c.saved, std::vector<uint8_t>(1000, 0x42));

  StoreSettings(RecordAt(100, 60, 3, 2));
  Viewer viewer(SamplePath("testcard.scr"));
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(ShowsPicture(window, ExpectedPicture(card_, 3, 2)));

  ASSERT_TRUE(Press(window, {VK_CONTROL, 'S'}));
  HWND dialog = WaitForDialog(viewer);
  ASSERT_NE(nullptr, dialog) << "Ctrl+S opened no dialog";
  EXPECT_EQ(window, GetWindow(dialog, GW_OWNER));
  // The screen's own name, with .bmp for its extension.
  EXPECT_TRUE(WaitFor([&] { return TextOf(FileNameBox(dialog)) == "testcard.bmp"; }))
      << "suggested: \"" << TextOf(FileNameBox(dialog)) << "\"";
  ASSERT_TRUE(ChooseFile(dialog, folder / c.typed));
  if (c.replacing) {
    HWND question = WaitForOtherDialog(viewer, dialog);
    ASSERT_NE(nullptr, question) << "no question before replacing the file";
    PostMessageA(question, WM_COMMAND, IDYES, 0);
  }
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); })) << "the dialog stayed open";

  const std::string saved = folder / c.saved;
  std::vector<uint8_t> bytes;
  // The Save flushes its file to the disk before giving it its name; on a busy
  // disk that alone can take seconds.
  constexpr DWORD kSaveCap = 15000;
  WaitFor([&] { return (bytes = wintest::ReadBytes(saved)).size() == size_t(ref::kImage); },
          kSaveCap);
  ASSERT_EQ(size_t(ref::kImage), bytes.size()) << saved;
  EXPECT_EQ('B', bytes[0]);
  EXPECT_EQ('M', bytes[1]);
  EXPECT_EQ(uint32_t(ref::kImage), LittleEndian32(bytes, 2)) << "the size in the file header";
  EXPECT_EQ(uint32_t(ref::kPixelOffset), LittleEndian32(bytes, 10)) << "where the pixels begin";
  EXPECT_EQ("", Difference(DecodeBmp(bytes), ExpectedPicture(card_, 3, 1)));

  // Nothing else is left in the folder once the Save is over: no half-written or
  // temporary file. The file takes its name before the Save returns: Wine's
  // ReplaceFile moves the old file aside and deletes it only after that.
  std::vector<std::string> names;
  auto listNames = [&] {
    names.clear();
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((folder / "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
      if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names == std::vector<std::string>{c.saved};
  };
  WaitFor(listNames, kSaveCap);
  EXPECT_EQ(std::vector<std::string>{c.saved}, names);

  // The viewer carries on with its picture.
  EXPECT_TRUE(viewer.Running());
  EXPECT_EQ(TitleFor(SamplePath("testcard.scr")), TitleOf(window));
}

INSTANTIATE_TEST_SUITE_P(Viewer, SaveTest, testing::ValuesIn(kSaveCases),
                         [](const testing::TestParamInfo<SaveCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
