// Started without a picture: the viewer offers its menu by itself, and what
// needs a picture does nothing until one is open.
#include "tests/e2e/dialog_support.h"

namespace e2e {
namespace {

// The argument the viewer gets, made in the folder it runs in.
struct EmptyCase {
  const char* name;
  std::string (*argument)(const wintest::TempFolder& folder);
};

void PrintTo(const EmptyCase& c, std::ostream* os) {
  *os << c.name;
}

const EmptyCase kEmptyCases[] = {
    {"NoArgument", [](const wintest::TempFolder&) { return std::string(); }},
    {"NotAScreen",
     [](const wintest::TempFolder& folder) {
       return PutFile(folder, "short.scr", std::vector<uint8_t>(6000, 0x11));
     }},
    {"MissingFile", [](const wintest::TempFolder& folder) { return folder / "gone.scr"; }},
    // Too long for a path: never cut short into the name of the screen there.
    {"OverlongPath",
     [](const wintest::TempFolder& folder) {
       const std::string path = folder / (std::string(300, 'a') + ".scr");
       const std::string cut = path.substr(0, 255);
       PutFile(folder, cut.substr(folder.path().size() + 1), ref::RandomScreen(55));
       return path;
     }},
};

class EmptyStartTest : public ViewerTest, public testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyStartTest, OffersTheMenuAndLeavesSaveCopyAndPagingAlone) {
  wintest::TempFolder folder;  // screens that Next and Prev could take
  PutFile(folder, "a.scr", ref::RandomScreen(51));
  PutFile(folder, "b.scr", ref::RandomScreen(52));
  StoreSettings(RecordAt(210, 150));
  Viewer viewer(GetParam().argument(folder), folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();

  HWND menu = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (menu = viewer.Find("#32768")) != nullptr; }))
      << "the menu did not open by itself";
  const POINT at = TopLeftOf(menu);
  EXPECT_EQ(210 + 8, at.x);
  EXPECT_EQ(150 + 8, at.y);
  EXPECT_EQ(kEmptyTitle, TitleOf(window));
  ASSERT_TRUE(CloseMenu(viewer));

  const DWORD clipboard = GetClipboardSequenceNumber();
  const struct {
    const char* name;
    WORD modifier, key;
  } keys[] = {{"Ctrl+S", VK_CONTROL, 'S'},
              {"Ctrl+C", VK_CONTROL, 'C'},
              {"Space", 0, VK_SPACE},
              {"Backspace", 0, VK_BACK}};
  for (const auto& k : keys) {
    ASSERT_TRUE(k.modifier ? Press(window, {k.modifier, k.key}) : Press(window, {k.key})) << k.name;
  }
  // A zoom change after the keys: once it shows, they have all been handled, and
  // a dialog opened by one of them would have taken it instead.
  ASSERT_TRUE(Press(window, {VK_CONTROL, '2'}));
  EXPECT_TRUE(WaitFor([&] { return ClientSizeOf(window).cx == 512; }))
      << "the keys did not reach the viewer, or a dialog took them";
  EXPECT_EQ(PlacementFor(210, 150, 2), Placement(WindowRectOf(window)));
  EXPECT_EQ(nullptr, viewer.Find("#32770")) << "a dialog opened";
  EXPECT_EQ(clipboard, GetClipboardSequenceNumber()) << "the clipboard changed";
  EXPECT_EQ(kEmptyTitle, TitleOf(window));
  EXPECT_EQ(nullptr, viewer.Find("#32768")) << "a menu opened again";
}

INSTANTIATE_TEST_SUITE_P(Viewer, EmptyStartTest, testing::ValuesIn(kEmptyCases),
                         [](const testing::TestParamInfo<EmptyCase>& info) {
                           return std::string(info.param.name);
                         });

using EmptyMenuTest = ViewerTest;

TEST_F(EmptyMenuTest, OpenShowsTheChosenFileAndThenPagingWorks) {
  wintest::TempFolder folder;
  const std::string first = PutFile(folder, "a.scr", ref::RandomScreen(53));
  const std::vector<uint8_t> second = ref::RandomScreen(54);
  const std::string next = PutFile(folder, "b.scr", second);
  StoreSettings(RecordAt(210, 150));
  Viewer viewer("", folder.path());
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  ASSERT_TRUE(WaitFor([&] { return viewer.Find("#32768") != nullptr; }));
  ASSERT_TRUE(CloseMenu(viewer));

  ASSERT_TRUE(Press(window, {VK_CONTROL, 'O'}));
  HWND dialog = WaitForDialog(viewer);
  ASSERT_NE(nullptr, dialog) << "Ctrl+O opened no dialog";
  ASSERT_TRUE(ChooseFile(dialog, first));
  WaitFor([&] { return TitleOf(window) == TitleFor(first); });
  EXPECT_EQ(TitleFor(first), TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(ref::RandomScreen(53), 1, 1)));

  ASSERT_TRUE(Press(window, {VK_SPACE}));
  WaitFor([&] { return TitleOf(window) == TitleFor(next); });
  EXPECT_EQ(TitleFor(next), TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(second, 1, 1)));
}

// Started by mistake: Exit in the menu that opened by itself ends the viewer.
TEST_F(EmptyMenuTest, ExitInTheOfferedMenuEndsTheViewer) {
  StoreSettings(RecordAt(210, 150, 2));
  Viewer viewer("");
  ASSERT_VIEWER_STARTED(viewer);
  ASSERT_TRUE(WaitFor([&] { return viewer.Find("#32768") != nullptr; }));
  ASSERT_TRUE(Press(viewer.window(), {'E'}));
  DWORD code = 1;
  ASSERT_TRUE(viewer.WaitForExit(&code)) << "the viewer is still running";
  EXPECT_EQ(0u, code);
  EXPECT_EQ(BytesOf(RecordAt(210, 150, 2)), StoredSettings());
}

}  // namespace
}  // namespace e2e
