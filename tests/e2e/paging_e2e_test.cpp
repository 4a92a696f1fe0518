// Space and Backspace page through the screens of the current folder by name.
#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using PagingTest = ViewerTest;

const char* KeyName(WORD key) {
  switch (key) {
    case VK_SPACE:
      return "Space";
    case VK_BACK:
      return "Backspace";
    case VK_HOME:
      return "Home";
    case VK_END:
      return "End";
  }
  return "the start";
}

// Presses the key (none for 0), then waits for the screen's title and picture.
testing::AssertionResult StepShows(HWND window, WORD key, const std::string& title,
                                   const std::vector<uint8_t>& picture) {
  if (key && !Press(window, {key})) return testing::AssertionFailure() << "the key did not go in";
  WaitFor([&] { return TitleOf(window) == title; });
  if (TitleOf(window) != title)
    return testing::AssertionFailure()
           << "the title is \"" << TitleOf(window) << "\", not \"" << title << "\"";
  return ShowsPicture(window, ExpectedPicture(picture, 1, 1));
}

TEST_F(PagingTest, SpaceAndBackspaceStepThroughTheFolderByNameAndStopAtItsEnds) {
  wintest::TempFolder folder;
  // The screens, each its own picture. Case does not count in the order (in
  // byte order "B" would come first), and the name does not decide what is a screen.
  struct Screen {
    const char* name;
    std::vector<uint8_t> picture;
    bool hobeta;
  } screens[] = {
      {"a.scr", ref::RandomScreen(11), false},
      {"B.scr", ref::RandomScreen(12), false},
      {"c.$c", ref::RandomScreen(13), true},
      {"notes.txt", ref::RandomScreen(14), false},
  };
  for (const Screen& s : screens)
    PutFile(folder, s.name, s.hobeta ? wintest::Hobeta(s.picture) : s.picture);
  // Passed over: the wrong size, a dot name, and a Hobeta header that does not
  // give a screen's length twice.
  PutFile(folder, "aa.scr", std::vector<uint8_t>(100, 0x55));
  PutFile(folder, "b.scr.bak", std::vector<uint8_t>(6914, 0x55));
  PutFile(folder, ".hidden.scr", ref::RandomScreen(15));
  PutFile(folder, "bad.$c", wintest::Hobeta(ref::RandomScreen(16), 6912, 6000));
  PutFile(folder, "x.scr", std::vector<uint8_t>(100, 0xAA));

  StoreSettings(RecordAt(70, 50));
  Viewer viewer(folder / "a.scr", folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  // A step that stays put is proven by the step after it, which starts from
  // where the viewer is.
  const struct {
    WORD key;
    int shown;  // index into screens
  } steps[] = {
      {VK_BACK, 0},                                                // the first screen: no previous
      {VK_SPACE, 1}, {VK_SPACE, 2}, {VK_SPACE, 3}, {VK_SPACE, 3},  // the last screen: no next
      {VK_BACK, 2},  {VK_BACK, 1},  {VK_BACK, 0},  {VK_BACK, 0},  {VK_SPACE, 1},
  };
  int step = 0;
  for (const auto& s : steps) {
    const Screen& want = screens[s.shown];
    ASSERT_TRUE(StepShows(window, s.key, TitleFor(folder / want.name), want.picture))
        << "step " << ++step << " (" << KeyName(s.key) << " to " << want.name << ")";
  }
}

TEST_F(PagingTest, HomeAndEndShowTheFirstAndLastScreensAndStayThere) {
  wintest::TempFolder folder;
  struct Screen {
    const char* name;
    std::vector<uint8_t> picture;
    bool hobeta;
  } screens[] = {
      {"Atic Atac (1983)(Ultimate).scr", ref::RandomScreen(21), false},
      {"Knight Lore v1.2 & Co.$C", ref::RandomScreen(22), true},
      {"R-Type (1988)(Activision) +2.scr", ref::RandomScreen(23), false},
  };
  for (const Screen& s : screens)
    PutFile(folder, s.name, s.hobeta ? wintest::Hobeta(s.picture) : s.picture);
  // Passed over at either end: a dot name, a wrong size, a spoiled header.
  PutFile(folder, ".first.scr", ref::RandomScreen(24));
  PutFile(folder, "A & B.scr", std::vector<uint8_t>(100, 0x55));
  PutFile(folder, "Zx.$c", wintest::Hobeta(ref::RandomScreen(25), 6912, 6000));
  PutFile(folder, "zz.txt", std::vector<uint8_t>(6914, 0x55));

  StoreSettings(RecordAt(70, 50));
  Viewer viewer(folder / screens[1].name, folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  const struct {
    WORD key;
    int shown;
  } steps[] = {
      {VK_END, 2},   {VK_END, 2}, {VK_HOME, 0}, {VK_HOME, 0},
      {VK_SPACE, 1}, {VK_END, 2}, {VK_BACK, 1}, {VK_HOME, 0},
  };
  int step = 0;
  for (const auto& s : steps) {
    const Screen& want = screens[s.shown];
    ASSERT_TRUE(StepShows(window, s.key, TitleFor(folder / want.name), want.picture))
        << "step " << ++step << " (" << KeyName(s.key) << " to " << want.name << ")";
  }
}

// A folder straight under C:\, so that even a name of the longest length makes a
// path that Windows can open. Its files are removed by their bare names from
// inside it: their whole paths may be longer than a path may be.
class RootFolder {
 public:
  RootFolder() : path_("C:\\mirn" + std::to_string(GetCurrentProcessId())) {
    CreateDirectoryA(path_.c_str(), nullptr);
  }
  ~RootFolder() {
    {
      wintest::CurrentDirectory inside(path_);
      WIN32_FIND_DATAA e;
      HANDLE h = FindFirstFileA("*", &e);
      if (h != INVALID_HANDLE_VALUE) {
        do {
          if (!(e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA(e.cFileName);
        } while (FindNextFileA(h, &e));
        FindClose(h);
      }
    }
    RemoveDirectoryA(path_.c_str());
  }
  RootFolder(const RootFolder&) = delete;
  RootFolder& operator=(const RootFolder&) = delete;

  const std::string& path() const { return path_; }

  // Writes a file by its bare name, however long, and says whether it is there whole.
  bool Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    wintest::CurrentDirectory inside(path_);
    return wintest::WriteBytes(name, bytes) && wintest::ReadBytes(name) == bytes;
  }

 private:
  std::string path_;
};

constexpr size_t kLongestName = 255;  // characters, as Windows allows a name

// The longest name a file may have, in the way of the big collections. No
// brackets: comdlg32 would refuse the name for them before it looked at its length.
std::string LongestName() {
  const std::string extension = ".scr";
  std::string name = "Way of the Exploding Fist, The (1985)(Melbourne House) ";
  while (name.size() < kLongestName) name += "(side " + std::to_string(name.size() % 7) + ") ";
  name.resize(kLongestName - extension.size());
  return name + extension;
}

TEST_F(PagingTest, ArchiveNamesShowTheirOwnTitleAndPictureAtEveryStep) {
  RootFolder folder;
  // In the order of their first letters, so that any comparison of names without
  // regard to case puts them in this order.
  struct Screen {
    std::string name;
    std::vector<uint8_t> picture;
    bool hobeta;
  } screens[] = {
      {"Ant Attack (1983)(Quicksilva)[a2].scr", ref::RandomScreen(71), false},
      {"Jet Set Willy & Co.v2.scr", ref::RandomScreen(72), false},
      {"Knight Lore+.$c", ref::RandomScreen(73), true},
      {"Manic Miner (1983)(Bug-Byte)[a].scr", ref::RandomScreen(74), false},
      {"R-Type (1988)(Activision)[t +2].scr", ref::RandomScreen(75), false},
      {"Skool Daze [b].scr", ref::RandomScreen(76), false},
      {"Tir Na Nog (1984)(Gargoyle). v1.1 .side b.scr", ref::RandomScreen(77), false},
      {LongestName(), ref::RandomScreen(78), false},
  };
  ASSERT_EQ(kLongestName, screens[7].name.size());
  for (const Screen& s : screens)
    ASSERT_TRUE(folder.Put(s.name, s.hobeta ? wintest::Hobeta(s.picture) : s.picture)) << s.name;

  StoreSettings(RecordAt(40, 30));
  Viewer viewer(folder.path() + "\\" + screens[0].name, folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  // Step 0 is the start; the last two steps come back with Backspace.
  const struct {
    WORD key;
    int shown;
  } steps[] = {{0, 0},        {VK_SPACE, 1}, {VK_SPACE, 2}, {VK_SPACE, 3}, {VK_SPACE, 4},
               {VK_SPACE, 5}, {VK_SPACE, 6}, {VK_SPACE, 7}, {VK_BACK, 6},  {VK_BACK, 5}};
  for (const auto& s : steps) {
    const Screen& want = screens[s.shown];
    // The file's own name, whatever comdlg32 makes of it.
    ASSERT_TRUE(StepShows(window, s.key, " Mirn - " + want.name, want.picture))
        << KeyName(s.key) << " to \"" << want.name << "\"";
  }
}

}  // namespace
}  // namespace e2e
