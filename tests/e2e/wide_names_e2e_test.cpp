// The real program with names outside the ANSI code page: started on one,
// shown with its name in the title, paged among others, and one chosen in the
// real Open dialog.
#include "tests/e2e/dialog_support.h"

namespace e2e {
namespace {

using WideNamesTest = ViewerTest;

TEST_F(WideNamesTest, ACyrillicNameInACyrillicFolderIsShownAndPaged) {
  ASSERT_EQ(1252u, GetACP()) << "the ANSI failure would not show";
  wintest::TempFolder base;
  const std::string folder = base / "Папка [1] (x)";
  ASSERT_TRUE(wintest::MakeFolder(folder));
  const std::vector<uint8_t> first = ref::RandomScreen(81), second = ref::RandomScreen(82),
                             third = ref::RandomScreen(83);
  const std::string a = folder + "\\b.scr", b = folder + "\\Экран заставки.scr",
                    c = folder + "\\Яхта & Co. (1986).scr";
  ASSERT_TRUE(wintest::WriteBytes(a, first));
  ASSERT_TRUE(wintest::WriteBytes(b, second));
  ASSERT_TRUE(wintest::WriteBytes(c, third));

  StoreSettings(RecordAt(90, 70));
  Viewer viewer(b);
  ASSERT_VIEWER_STARTED(viewer);
  HWND window = viewer.window();
  const std::string title = " Mirn - Экран заставки.scr";
  WaitFor([&] { return TitleOf(window) == title; });
  EXPECT_EQ(title, TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(second, 1, 1)));

  ASSERT_TRUE(Press(window, {VK_SPACE}));
  WaitFor([&] { return TitleOf(window) == " Mirn - Яхта & Co. (1986).scr"; });
  EXPECT_EQ(" Mirn - Яхта & Co. (1986).scr", TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(third, 1, 1)));
  ASSERT_TRUE(Press(window, {VK_HOME}));
  WaitFor([&] { return TitleOf(window) == " Mirn - b.scr"; });
  EXPECT_EQ(" Mirn - b.scr", TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(first, 1, 1)));

  // The real Open dialog, given the Cyrillic name as a user types it.
  ASSERT_TRUE(Press(window, {VK_CONTROL, 'O'}));
  HWND dialog = WaitForDialog(viewer);
  ASSERT_NE(nullptr, dialog) << "Ctrl+O opened no dialog";
  ASSERT_TRUE(ChooseFile(dialog, "Экран заставки.scr"));
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog); })) << "the dialog stayed open";
  WaitFor([&] { return TitleOf(window) == title; });
  EXPECT_EQ(title, TitleOf(window));
  EXPECT_TRUE(ShowsPicture(window, ExpectedPicture(second, 1, 1)));
}

}  // namespace
}  // namespace e2e
