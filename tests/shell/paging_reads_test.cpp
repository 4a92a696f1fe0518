// Paging reads each file it tries once, and shows what that read gave: a file
// changed, emptied, deleted or locked right after its read still shows the
// screen that was read, and a press passes every file it could not read.
#include <functional>
#include <set>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "shell/menu_ids.h"
#include "tests/shell/viewer_fixture.h"
#include "tests/support/container_fixtures.h"

namespace {

using shelltest::ViewerTest;

// Every read of a screen file, by name; and something to do to a file right
// after its read, before the viewer goes on.
std::vector<std::string> gReads;
std::string gChangeAfterReading;
std::function<void()> gChange;

void NoteRead(const char* path, bool screen) {
  const std::string name = PathLastComponent(path);
  gReads.push_back(name);
  if (screen && name == gChangeAfterReading && gChange) {
    gChangeAfterReading.clear();
    gChange();
  }
}

class PagingReadsTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    for (const Named& f : files_) ASSERT_TRUE(wintest::WriteBytes(dir_ / f.name, f.bytes));
    SetScreenReadHookForTests(NoteRead);
  }
  void TearDown() override {
    SetScreenReadHookForTests(nullptr);
    gChange = nullptr;
    gChangeAfterReading.clear();
    ViewerTest::TearDown();
  }

  void StartOn(const char* name) {
    Start(dir_ / name);
    gReads.clear();
  }

  // The reads one command made.
  std::vector<std::string> Reads(int id) {
    gReads.clear();
    Command(id);
    return gReads;
  }

  bool Shows(const std::string& name, const std::vector<uint8_t>& screen) {
    return WindowTitle() == kTitlePrefix + name &&
           shelltest::CountWrongPixels(shelltest::BitmapPixels(gShell.display, 256, 192), screen,
                                       1) == 0;
  }

  struct Named {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  wintest::TempFolder dir_;
  const std::vector<uint8_t> atic_ = ref::RandomScreen(51), batty_ = ref::RandomScreen(52),
                             dizzy_ = ref::RandomScreen(54);
  const Bytes cobra_ = MakeScreen(53);
  const std::vector<Named> files_ = {
      {"Atic Atac (1983)(Ultimate).scr", atic_},
      {"Batty & Co.v1.2.scr", batty_},
      {"Cobra [a] (1986)(Ocean).tap", MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                                               MakeTapeBlock(kDataFlag, cobra_)})},
      {"Dizzy II.$c", wintest::Hobeta(dizzy_)},
  };
};

TEST_F(PagingReadsTest, EachPressReadsTheFileItShowsOnce) {
  wintest::CurrentDirectory here(dir_.path());
  StartOn("Atic Atac (1983)(Ultimate).scr");
  using List = std::vector<std::string>;
  const struct {
    int id;
    const char* shows;
    const std::vector<uint8_t>* screen;
  } steps[] = {
      {IDM_NEXT, "Batty & Co.v1.2.scr", &batty_},
      {IDM_NEXT, "Cobra [a] (1986)(Ocean).tap", &cobra_},
      {IDM_NEXT, "Dizzy II.$c", &dizzy_},
      {IDM_PREV, "Cobra [a] (1986)(Ocean).tap", &cobra_},
      {IDM_FIRST, "Atic Atac (1983)(Ultimate).scr", &atic_},
      {IDM_LAST, "Dizzy II.$c", &dizzy_},
      {IDM_PREV, "Cobra [a] (1986)(Ocean).tap", &cobra_},
      {IDM_PREV, "Batty & Co.v1.2.scr", &batty_},
  };
  // Twice: a press reads alike whether it listed the folder or kept a listing.
  for (int round = 0; round < 2; ++round) {
    for (const auto& s : steps) {
      EXPECT_EQ(List{s.shows}, Reads(s.id)) << s.shows << ", round " << round;
      EXPECT_TRUE(Shows(s.shows, *s.screen)) << WindowTitle();
    }
    Command(IDM_FIRST);
  }
  // A press at the end of the folder reads nothing and changes nothing.
  Command(IDM_LAST);
  EXPECT_EQ(List{}, Reads(IDM_NEXT));
  EXPECT_TRUE(Shows("Dizzy II.$c", dizzy_));

  // A file that cannot be read is passed over, and the press reads on.
  HANDLE held = CreateFileA((dir_ / "Cobra [a] (1986)(Ocean).tap").c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, held);
  EXPECT_EQ((List{"Cobra [a] (1986)(Ocean).tap", "Batty & Co.v1.2.scr"}), Reads(IDM_PREV));
  EXPECT_TRUE(Shows("Batty & Co.v1.2.scr", batty_));
  EXPECT_EQ((List{"Cobra [a] (1986)(Ocean).tap", "Dizzy II.$c"}), Reads(IDM_NEXT));
  EXPECT_TRUE(Shows("Dizzy II.$c", dizzy_));
  CloseHandle(held);
}

TEST_F(PagingReadsTest, AFileChangedRightAfterItsReadShowsTheScreenThatWasRead) {
  const std::string batty = dir_ / "Batty & Co.v1.2.scr";
  const std::vector<uint8_t> other = ref::RandomScreen(99);
  HANDLE lock = INVALID_HANDLE_VALUE;
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"replaced by another screen", [&] { wintest::WriteBytes(batty, other); }},
      {"cut short", [&] { wintest::WriteBytes(batty, std::vector<uint8_t>(6000, 1)); }},
      {"emptied", [&] { wintest::WriteBytes(batty, {}); }},
      {"deleted", [&] { DeleteFileA(batty.c_str()); }},
      {"locked",
       [&] {
         lock = CreateFileA(batty.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
       }},
  };
  wintest::CurrentDirectory here(dir_.path());
  for (const auto& c : cases) {
    ASSERT_TRUE(wintest::WriteBytes(batty, batty_)) << c.what;
    StartOn("Atic Atac (1983)(Ultimate).scr");
    gChangeAfterReading = "Batty & Co.v1.2.scr";
    gChange = c.change;
    EXPECT_EQ(std::vector<std::string>{"Batty & Co.v1.2.scr"}, Reads(IDM_NEXT)) << c.what;
    EXPECT_TRUE(gChangeAfterReading.empty()) << c.what << ": the change was not made";
    EXPECT_TRUE(Shows("Batty & Co.v1.2.scr", batty_)) << c.what << ": " << WindowTitle();
    EXPECT_STREQ("Batty & Co.v1.2.scr", gViewer.currentPath) << c.what;
    // Paging goes on from the file shown, whatever became of it.
    Command(IDM_NEXT);
    EXPECT_TRUE(Shows("Cobra [a] (1986)(Ocean).tap", cobra_)) << c.what << ": " << WindowTitle();
    Command(IDM_PREV);
    const bool readable = std::string(c.what) == "replaced by another screen";
    EXPECT_TRUE(readable ? Shows("Batty & Co.v1.2.scr", other)
                         : Shows("Atic Atac (1983)(Ultimate).scr", atic_))
        << c.what << ": " << WindowTitle();
    if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
    lock = INVALID_HANDLE_VALUE;
    Stop();
  }
}

}  // namespace
