// Reading screen files for real, from a temporary folder.
#include <gtest/gtest.h>

#include <cstring>

#include "viewer/viewer_state.h"
#include "core/win32/win32_io.h"
#include "viewer/viewer_io.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace {

using wintest::TempFolder;

std::vector<uint8_t> Sized(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 13 + 1);
  return v;
}

TEST(ScreenFileWin, AcceptedAndRejectedFiles) {
  TempFolder dir;
  const std::vector<uint8_t> screen = ref::RandomScreen(11);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool accepted;
    uint32_t offset;
  } cases[] = {
      {"empty.scr", {}, false, 0},
      {"short.scr", Sized(6911), false, 0},
      {"raw.scr", screen, true, 0},
      {"notes.txt", Sized(6912), true, 0},
      {"noext", Sized(6912), true, 0},
      {"long.scr", Sized(6914), false, 0},
      {"good.$c", wintest::Hobeta(screen), true, 17},
      {"bad1.$c", wintest::Hobeta(screen, 6912, 0), false, 0},
      {"bad2.$c", wintest::Hobeta(screen, 0x001B, 0x001B), false, 0},
      {"bad3.$c", wintest::Hobeta(screen, 6913, 6912), false, 0},
      {"long.$c", Sized(6930), false, 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    ASSERT_TRUE(wintest::WriteBytes(path, c.bytes)) << c.name;
    // The probe's offset is now seen in the body it reads.
    static uint8_t body[kLargestScreenBody];
    FileScreen screen{};
    const bool accepted = ReadScreenFileInto(path.c_str(), body, &screen);
    EXPECT_EQ(c.accepted, accepted) << c.name;
    EXPECT_EQ(c.accepted, ProbeScreenFile(path.c_str())) << c.name;
    if (accepted) {
      EXPECT_EQ(0, std::memcmp(body, c.bytes.data() + c.offset, kScreenBytes)) << c.name;
    }
    // Nothing stays open on either answer: the file can be deleted at once.
    EXPECT_TRUE(DeleteFileA(path.c_str())) << c.name;
  }
}

TEST(ScreenFileWin, DirectoryAndMissingFileAreRejected) {
  TempFolder dir;
  EXPECT_FALSE(ProbeScreenFile(dir.path().c_str()));
  EXPECT_FALSE(ProbeScreenFile((dir / "missing.scr").c_str()));
  CreateDirectoryA((dir / "folder.scr").c_str(), nullptr);
  EXPECT_FALSE(ProbeScreenFile((dir / "folder.scr").c_str()));
}

TEST(ScreenFileWin, FileHeldOpenElsewhereIsRejectedWhateverItShares) {
  TempFolder dir;
  const std::string path = dir / "held.scr";
  ASSERT_TRUE(wintest::WriteBytes(path, Sized(6912)));
  const DWORD modes[] = {GENERIC_READ, GENERIC_WRITE};
  for (DWORD access : modes) {
    HANDLE other = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    EXPECT_FALSE(ProbeScreenFile(path.c_str())) << access;
    CloseHandle(other);
  }
  ASSERT_TRUE(ProbeScreenFile(path.c_str()));
}

TEST(ScreenFileWin, ReadTakesTheScreenBytesAndMarksTheViewerLoaded) {
  TempFolder dir;
  const std::vector<uint8_t> screen = ref::RandomScreen(5);
  for (const auto& file :
       {std::make_pair("a.scr", screen), std::make_pair("b.$c", wintest::Hobeta(screen))}) {
    ResetViewerState();
    ASSERT_TRUE(wintest::WriteBytes(dir / file.first, file.second));
    ASSERT_TRUE(ReadScreenFile((dir / file.first).c_str())) << file.first;
    EXPECT_EQ(LoadState::kLoaded, gViewer.loadState);
    ASSERT_TRUE(gViewer.hasPending);
    EXPECT_EQ(0, std::memcmp(screen.data(), gViewer.body, kScreenBytes)) << file.first;
    // The file is closed again.
    EXPECT_TRUE(DeleteFileA((dir / file.first).c_str()));
  }
}

TEST(ScreenFileWin, RejectedReadLeavesTheViewerStateUntouched) {
  TempFolder dir;
  ResetViewerState();
  const std::string good = dir / "good.scr";
  ASSERT_TRUE(wintest::WriteBytes(good, ref::RandomScreen(9)));
  ASSERT_TRUE(ReadScreenFile(good.c_str()));
  DecodeScreen();
  std::strcpy(gViewer.currentPath, good.c_str());
  std::strcpy(gViewer.title + kTitlePrefixChars, "good.scr");

  const std::string bad = dir / "bad.$c";
  ASSERT_TRUE(wintest::WriteBytes(bad, wintest::Hobeta(ref::RandomScreen(1), 6912, 1)));
  const ViewerState before = gViewer;
  EXPECT_FALSE(ReadScreenFile(bad.c_str()));
  EXPECT_FALSE(ReadScreenFile((dir / "missing").c_str()));
  EXPECT_EQ(0, std::memcmp(&before, &gViewer, sizeof gViewer));

  // Also from a fresh start: a rejected start-up file leaves nothing pending.
  ResetViewerState();
  EXPECT_FALSE(ReadScreenFile(bad.c_str()));
  EXPECT_EQ(LoadState::kNone, gViewer.loadState);
  EXPECT_FALSE(gViewer.hasPending);
}

}  // namespace
