// While the folder's watch reports no change, the kept listing remembers which
// files a press read and found to give no page: Next, Prev and the grid pass
// them without reading them again; a file changed since is read again.
#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "shell/menu_ids.h"
#include "tests/shell/viewer_fixture.h"
#include "tests/support/container_fixtures.h"

namespace {

using shelltest::ViewerTest;

std::vector<std::string> gReads;

void NoteRead(const char* path, bool) {
  gReads.push_back(PathLastComponent(path));
}

// A tape of data alone: named as a tape, it is read, and gives no page.
Bytes DataTape(uint8_t seed) {
  return MakeTap({MakeTapeHeader(kTapeCode, "data", 3000, 32768), MakeFillerBlock(3000, seed)});
}

class ListingRemembersTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    wintest::WriteBytes(dir_ / "Atic Atac (1983).scr", MakeScreen(1));
    for (int i = 1; i <= 4; ++i)
      wintest::WriteBytes(dir_ / ("Data [" + std::to_string(i) + "] & Co.tap"),
                          DataTape(uint8_t(i)));
    wintest::WriteBytes(dir_ / "Zynaps.scr", MakeScreen(9));
    // A folder's time that recent would make every press list it again.
    Sleep(DWORD(kSettledWriteTime / 10000) + 200);
    SetScreenReadHookForTests(NoteRead);
  }
  void TearDown() override {
    SetScreenReadHookForTests(nullptr);
    ViewerTest::TearDown();
  }

  std::vector<std::string> Reads(int id) {
    gReads.clear();
    Command(id);
    return gReads;
  }

  wintest::TempFolder dir_;
};

TEST_F(ListingRemembersTest, FilesThatGaveNoPageAreNotReadAgainUntilTheyChange) {
  wintest::CurrentDirectory here(dir_.path());
  Start(dir_ / "Atic Atac (1983).scr");
  const std::vector<std::string> first = {"Data [1] & Co.tap", "Data [2] & Co.tap",
                                          "Data [3] & Co.tap", "Data [4] & Co.tap", "Zynaps.scr"};
  EXPECT_EQ(first, Reads(IDM_NEXT));
  EXPECT_EQ(kTitlePrefix + std::string("Zynaps.scr"), WindowTitle());
  EXPECT_EQ(std::vector<std::string>{"Atic Atac (1983).scr"}, Reads(IDM_PREV))
      << "the data tapes are passed unread";
  EXPECT_EQ(std::vector<std::string>{"Zynaps.scr"}, Reads(IDM_NEXT));
  EXPECT_EQ(std::vector<std::string>{"Atic Atac (1983).scr"}, Reads(IDM_FIRST));

  // A screen put on the third tape: the watch reports the change, and the
  // folder's files are read again.
  wintest::WriteBytes(dir_ / "Data [3] & Co.tap",
                      MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                               MakeScreenBlock(33)}));
  Sleep(200);
  const std::vector<std::string> again = Reads(IDM_NEXT);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ("Data [3] & Co.tap", again.back());
  EXPECT_EQ(kTitlePrefix + std::string("Data [3] & Co.tap"), WindowTitle());
}

}  // namespace
