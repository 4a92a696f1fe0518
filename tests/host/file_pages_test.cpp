// The pages of a file: which screens a tape, disk, snapshot or screen file gives
// as pages, in what order, and the search for a page forward and back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/pages/file_pages.h"
#include "viewer/save_name.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/more_container_fixtures.h"

namespace {

DiskFileFixture DiskScreen(const char* name, uint8_t type, uint8_t seed) {
  return {name, type, 16384, MakeScreen(seed)};
}

DiskFileFixture DiskData(const char* name, uint8_t type, size_t length, uint8_t seed) {
  return {name, type, 24576, MakeFileBytes(length, seed)};
}

// A game's disk: a boot, data files, its info screen saved as data, its title
// and end screens as CODE: the CODE screens come first.
Bytes GameDisk() {
  return MakeTrd({DiskData("boot", 'B', 1200, 1), DiskData("level1", 'C', 9000, 2),
                  DiskScreen("title", 'C', 31), DiskData("music", 'C', 3000, 3),
                  DiskScreen("end", 'C', 32), DiskScreen("info", 'D', 30)});
}

Bytes TwoScreenTape() {
  return MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                  MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(41),
                  MakeFillerBlock(30000, 5), MakeTapeHeader(kTapeCode, "hiscores", 6912, 16384),
                  MakeScreenBlock(42)});
}

// The archivist's loading-screen block stands last, yet it is the first page.
Bytes TzxWithLoadingScreen() {
  return MakeTzx({MakeTzxStandard(MakeTapeBlock(kHeaderFlag, Bytes(17, 0))),
                  MakeTzxStandard(MakeScreenBlock(51)), MakeTzxLoadingScreen(MakeScreen(50))});
}

struct PagesCase {
  const char* what;
  std::string name;
  Bytes file;
  std::vector<uint8_t> seeds;  // each page's first byte, in page order
};

std::vector<PagesCase> MakePagesCases() {
  Bytes timex(12288, 0);
  timex[0] = 77;
  return {
      {"a disk: CODE screens in catalogue order, then the others",
       "Game (1987)[a].trd",
       GameDisk(),
       {31, 32, 30}},
      {"the same files on an SCL",
       "Game & Co. v1.2.scl",
       MakeScl({DiskData("boot", 'B', 1200, 1), DiskScreen("title", 'C', 31),
                DiskScreen("end", 'C', 32), DiskScreen("info", 'D', 30)}),
       {31, 32, 30}},
      {"a disk whose info screen comes first in the catalogue: every CODE screen first",
       "Info First.trd",
       MakeTrd({DiskScreen("info", 'D', 30), DiskData("boot", 'B', 1200, 1),
                DiskScreen("title", 'C', 31), DiskScreen("end", 'C', 32)}),
       {31, 32, 30}},
      {"a tape: its screens in tape order", "Two Screens (1985).tap", TwoScreenTape(), {41, 42}},
      {"a TZX: its loading-screen block first",
       "Exolon [v2].tzx",
       TzxWithLoadingScreen(),
       {50, 51}},
      {"a snapshot: one page", "Saved (48K).sna", MakeSna48(60), {60}},
      {"a screen file: one page", "Atic Atac (1983).scr", MakeScreen(61), {61}},
      {"a container name that holds no container: the file as a screen", "Odd.z80", timex, {77}},
      {"a disk of data only: no page", "Data.trd", MakeTrd({DiskData("code", 'C', 9000, 4)}), {}},
      {"a text file: no page", "readme.txt", Bytes(300, 'r'), {}},
  };
}

struct Collected {
  std::vector<uint8_t> seeds;
  std::vector<uint32_t> numbers;
  size_t stopAfter;
};

bool Collect(void* context, const FilePage& page) {
  auto* collected = static_cast<Collected*>(context);
  collected->seeds.push_back(page.body[0]);
  collected->numbers.push_back(page.number);
  return collected->seeds.size() < collected->stopAfter;
}

TEST(FilePages, EachFileGivesItsScreensInPageOrder) {
  for (const PagesCase& c : MakePagesCases()) {
    MemoryBytes memory = {c.file.data(), c.file.size()};
    const ByteSource source = MemorySource(&memory);
    std::vector<uint8_t> scratch(kLargestScreenBody);
    Collected all = {{}, {}, size_t(-1)};
    EXPECT_EQ(c.seeds.size(), WalkFilePages(source, c.name.c_str(), scratch.data(), Collect, &all))
        << c.what;
    EXPECT_EQ(c.seeds, all.seeds) << c.what;
    for (size_t i = 0; i < all.numbers.size(); ++i) EXPECT_EQ(i, all.numbers[i]) << c.what;
    EXPECT_EQ(c.seeds.size(), CountFilePages(source, c.name.c_str())) << c.what;
    // A walk stopped at the first page passes that page alone.
    Collected first = {{}, {}, 1};
    EXPECT_EQ(c.seeds.empty() ? 0u : 1u,
              WalkFilePages(source, c.name.c_str(), scratch.data(), Collect, &first))
        << c.what;
  }
}

TEST(FilePages, EachPageIsTheFirstPageOfItsScreenFile) {
  // Page 1 is the screen the viewer showed for the whole file before it had pages.
  for (const PagesCase& c : MakePagesCases()) {
    MemoryBytes memory = {c.file.data(), c.file.size()};
    const ByteSource source = MemorySource(&memory);
    std::vector<uint8_t> body(kLargestScreenBody);
    FileScreen first = {};
    const bool shown = ReadFirstScreen(source, c.name.c_str(), body.data(), &first);
    EXPECT_EQ(!c.seeds.empty(), shown) << c.what;
    if (shown) {
      EXPECT_EQ(c.seeds[0], body[0]) << c.what;
    }
  }
}

TEST(FilePages, AReadGoesForwardOrBackFromAPageAndTellsWhetherMoreFollow) {
  const Bytes disk = GameDisk();
  MemoryBytes memory = {disk.data(), disk.size()};
  const ByteSource source = MemorySource(&memory);
  std::vector<uint8_t> body(kLargestScreenBody);
  // count: the file's pages when the walk reached its end, 0 when a page after
  // the one read stopped it.
  struct Case {
    uint32_t from;
    bool backward;
    uint32_t page;
    uint8_t seed;
    uint32_t count;
  } cases[] = {
      {0, false, 0, 31, 0},      {1, false, 1, 32, 0},      {2, false, 2, 30, 3},
      {3, false, kNoPage, 0, 3}, {kNoPage, true, 2, 30, 3}, {1, true, 1, 32, 0},
      {0, true, 0, 31, 0},       {9, true, 2, 30, 3},       {kNoPage, false, kNoPage, 0, 3},
  };
  for (const Case& c : cases) {
    std::memset(body.data(), 0, body.size());
    FileScreen screen = {};
    uint32_t count = 99;
    const uint32_t page =
        ReadFilePage(source, "Game.trd", c.from, c.backward, nullptr, body.data(), &screen, &count);
    EXPECT_EQ(c.page, page) << c.from << (c.backward ? " back" : " on");
    EXPECT_EQ(c.count, count) << c.from << (c.backward ? " back" : " on");
    if (page == kNoPage) continue;
    EXPECT_EQ(c.seed, body[0]) << c.from;
    EXPECT_EQ(&kStandardScreen, screen.format);
    EXPECT_NE(nullptr, screen.container);
  }
  // A file of one page says so at its first read.
  const Bytes screenFile = MakeScreen(5);
  MemoryBytes one = {screenFile.data(), screenFile.size()};
  FileScreen screen = {};
  uint32_t count = 0;
  EXPECT_EQ(0u, ReadFilePage(MemorySource(&one), "One.scr", 0, false, nullptr, body.data(), &screen,
                             &count));
  EXPECT_EQ(1u, count);
  EXPECT_EQ(5, body[0]);
}

TEST(FilePages, OnlyTapesDisksAndArchivesMayHoldSeveralPages) {
  const struct {
    const char* name;
    bool several;
  } cases[] = {{"a.tap", true},  {"a.TZX", true},  {"a.pzx", true},  {"a.trd", true},
               {"a.scl", true},  {"a.dsk", true},  {"a.zip", true},  {"a.scr.gz", true},
               {"a.sna", false}, {"a.z80", false}, {"a.szx", false}, {"a.sp", false},
               {"a.rzx", false}, {"a.scr", false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.several, MayHoldSeveralPages(ContainerForName(c.name))) << c.name;
}

TEST(FilePages, AnAcceptorPassesOverThePagesItRefuses) {
  // A standard screen, a picture of 2 x 2 character cells (its header proves
  // its form) and another standard screen on one disk: a caller that shows
  // only standard screens passes over the middle one.
  Bytes cells = {'c', 'h', 'r', '$', 2, 2, 9};
  for (int i = 0; i < 4 * 9; ++i) cells.push_back(uint8_t(i * 5));
  const Bytes tape = MakeTrd(
      {DiskScreen("first", 'C', 70), {"cells", 'C', 24576, cells}, DiskScreen("last", 'C', 72)});
  MemoryBytes memory = {tape.data(), tape.size()};
  const ByteSource source = MemorySource(&memory);
  ASSERT_EQ(3u, CountFilePages(source, "Mixed.trd"));
  const PageAcceptor standardOnly = [](const FileScreen& s) {
    return s.format == &kStandardScreen;
  };
  std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen = {};
  struct Case {
    uint32_t from;
    bool backward;
    uint32_t page;
    uint8_t seed;
  } cases[] = {{1, false, 2, 72}, {1, true, 0, 70}, {kNoPage, true, 2, 72}, {3, false, kNoPage, 0}};
  for (const Case& c : cases) {
    const uint32_t page =
        ReadFilePage(source, "Mixed.trd", c.from, c.backward, standardOnly, body.data(), &screen);
    EXPECT_EQ(c.page, page) << c.from;
    if (page != kNoPage) {
      EXPECT_EQ(c.seed, body[0]) << c.from;
    }
  }
}

TEST(SaveName, APageOfSeveralIsNumberedAsTheConverterNumbersIt) {
  // The longest base that leaves the path block room for "-1.bmp".
  const std::string longest(kMaxPathChars - 6, 'g');
  struct Case {
    std::string title;
    uint32_t number;
    std::string suggestion;
  } cases[] = {
      {"Game.trd", 0, "Game.bmp"},
      {"Game.trd", 2, "Game-2.bmp"},
      {"Manic Miner (1983)(Bug-Byte)[a].tzx", 1, "Manic Miner (1983)(Bug-Byte)[a]-1.bmp"},
      {"my.game.tap", 12, "my-12.bmp"},
      {"noextension", 3, "noextension-3.bmp"},
      {"03 Moon.scr", 0, "03 Moon.bmp"},
      {longest + ".trd", 1, longest + "-1.bmp"},  // just fits the block
      // Too long: the base gives way, the number stays.
      {longest + "xyz.trd", 123, std::string(kMaxPathChars - 8, 'g') + "-123.bmp"},
      {"", 4, "-4.bmp"},
  };
  for (const Case& c : cases) {
    char out[kPathBytes];
    std::memset(out, 'x', sizeof out);
    SuggestPageSaveName(c.title.c_str(), c.number, out);
    EXPECT_EQ(c.suggestion, out) << c.title << " " << c.number;
    EXPECT_EQ(0, out[kPathBytes - 1]);
    EXPECT_LE(std::strlen(out), kMaxPathChars);
  }
}

}  // namespace
