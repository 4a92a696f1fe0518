// The pages of a zip: its members by whole name, folders and all, each
// member's own pages in turn, those that hold no screen or are damaged passed
// over, stepped forward and back across the members.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/containers/read_window.h"
#include "core/zip_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/host_command.h"
#include "tests/support/zip_fixtures.h"

namespace {

Bytes TwoScreenTape(uint8_t first, uint8_t second) {
  return MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                  MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(first),
                  MakeTapeHeader(kTapeCode, "hiscores", 6912, 16384), MakeScreenBlock(second)});
}

Bytes Damaged(Bytes zip, const std::string& name) {
  // Inside the stored bytes of the first member: its CRC no longer matches.
  zip[30 + name.size() + 100] ^= 0xFF;
  return zip;
}

// An art pack as it is kept: folders, a readme, a zipped tape of two screens,
// a member of a name no screen has, and the directory in no particular order.
Bytes ArtPack() {
  return MakeZip({{"readme.txt", Bytes(300, 'r')},
                  {"pics/03 Moon.scr", MakeScreen(3)},
                  {"pics/01 Sun & Co.scr", MakeScreen(1)},
                  {"Batty (1987)/Batty.tap", TwoScreenTape(21, 22)},
                  {"notes [v1.2].doc", Bytes(3000, 'n')},
                  {"PICS/02 star.v2.scr", MakeScreen(2)},
                  {"A.scr", MakeScreen(5)}});
}

// Directory places of ArtPack's members.
constexpr uint32_t kMoon = 1, kSun = 2, kBatty = 3, kStar = 5, kA = 6;

struct Collected {
  std::vector<uint8_t> seeds;
  std::vector<uint32_t> members, numbers;
};

bool Collect(void* context, const FilePage& page) {
  auto* collected = static_cast<Collected*>(context);
  collected->seeds.push_back(page.body[0]);
  collected->members.push_back(page.screen.member);
  collected->numbers.push_back(page.number);
  return true;
}

TEST(ZipPages, MembersGoByWholeNameEachWithItsOwnPagesInTurn) {
  const Bytes zip = ArtPack();
  MemoryBytes memory = {zip.data(), zip.size()};
  std::vector<uint8_t> scratch(kLargestScreenBody);
  Collected all;
  EXPECT_EQ(6u,
            WalkFilePages(MemorySource(&memory), "Art Pack.zip", scratch.data(), Collect, &all));
  EXPECT_EQ((std::vector<uint8_t>{5, 21, 22, 1, 2, 3}), all.seeds);
  EXPECT_EQ((std::vector<uint32_t>{kA, kBatty, kBatty, kSun, kStar, kMoon}), all.members);
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4, 5}), all.numbers);
}

struct Place {
  uint32_t member, page;
  uint8_t seed;
};

TEST(ZipPages, StepsGoThroughEveryPageForwardAndBackAndStopAtTheEnds) {
  const Bytes zip = Damaged(MakeZip({{"A.scr", MakeScreen(5), false},
                                     {"pics/01 Sun.scr", MakeScreen(1)},
                                     {"Batty/Batty.tap", TwoScreenTape(21, 22)},
                                     {"readme.txt", Bytes(300, 'r')},
                                     {"pics/02 Star.scr", MakeScreen(2)}}),
                            "A.scr");
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipDirectory directory;
  ASSERT_EQ(ContainerResult::kDone, ReadZipDirectory(source, &directory, nullptr));
  // The damaged A.scr gives no page; Batty's tape gives two.
  const std::vector<Place> order = {{2, 0, 21}, {2, 1, 22}, {1, 0, 1}, {4, 0, 2}};
  std::vector<uint8_t> body(kLargestScreenBody);
  for (int direction : {kNext, kPrev}) {
    std::vector<Place> walked;
    uint32_t member = kNoMember, page = 0;
    for (int i = 0; i < 10; ++i) {
      FileScreen screen = {};
      page = StepZipPage(source, directory, member, page, direction, CompareNamesAsciiNoCase,
                         nullptr, body.data(), &screen);
      if (page == kNoPage) break;
      member = screen.member;
      walked.push_back({member, page, body[0]});
    }
    std::vector<Place> expected = order;
    if (direction == kPrev) expected.assign(order.rbegin(), order.rend());
    ASSERT_EQ(expected.size(), walked.size()) << direction;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(expected[i].member, walked[i].member) << direction << " " << i;
      EXPECT_EQ(expected[i].page, walked[i].page) << direction << " " << i;
      EXPECT_EQ(expected[i].seed, walked[i].seed) << direction << " " << i;
    }
  }
  ReleaseZipDirectory(&directory);
}

TEST(ZipPages, AZipsFirstAndLastPagesAreReadWithItsDirectory) {
  const Bytes zip = ArtPack();
  MemoryBytes memory = {zip.data(), zip.size()};
  std::vector<uint8_t> body(kLargestScreenBody);
  struct Case {
    uint32_t from;
    bool backward;
    uint32_t page, member;
    uint8_t seed;
  } cases[] = {{0, false, 0, kA, 5}, {kNoPage, true, 0, kMoon, 3}, {1, false, kNoPage, 0, 0}};
  for (const Case& c : cases) {
    FileScreen screen = {};
    const uint32_t page = ReadFilePage(MemorySource(&memory), "Art Pack.zip", c.from, c.backward,
                                       nullptr, body.data(), &screen);
    EXPECT_EQ(c.page, page) << c.from;
    if (page == kNoPage) continue;
    EXPECT_EQ(c.member, screen.member) << c.from;
    EXPECT_EQ(c.seed, body[0]) << c.from;
  }
}

TEST(ZipPages, EqualNamesGoInTheDirectorysOrderBothWays) {
  const Bytes zip = MakeZip({{"x.scr", MakeScreen(1)},
                             {"b.scr", MakeScreen(2)},
                             {"X.SCR", MakeScreen(3)},
                             {"x.Scr", MakeScreen(4)}});
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipDirectory directory;
  ASSERT_EQ(ContainerResult::kDone, ReadZipDirectory(source, &directory, nullptr));
  const struct {
    uint32_t from;
    int direction;
    uint32_t nearest;
  } cases[] = {
      {kNoMember, kNext, 1}, {1, kNext, 0}, {0, kNext, 2}, {2, kNext, 3}, {3, kNext, kNoMember},
      {kNoMember, kPrev, 3}, {3, kPrev, 2}, {2, kPrev, 0}, {0, kPrev, 1}, {1, kPrev, kNoMember},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.nearest,
              NearestZipMember(source, directory, c.from, c.direction, CompareNamesAsciiNoCase))
        << c.from << " " << c.direction;
  ReleaseZipDirectory(&directory);
}

TEST(ZipPages, OnlyReadableMembersOfAScreensNameAndSizeArePages) {
  const Bytes zip = ArtPack();
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipDirectory directory;
  ASSERT_EQ(ContainerResult::kDone, ReadZipDirectory(source, &directory, nullptr));
  const bool expected[] = {false, true, true, true, false, true, true};
  ASSERT_EQ(sizeof expected / sizeof expected[0], directory.count);
  for (size_t i = 0; i < directory.count; ++i)
    EXPECT_EQ(expected[i], IsZipPageMember(source, directory.entries[i])) << i;
  ReleaseZipDirectory(&directory);
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

// An art pack as Debian's zip makes it from a folder: a readme, pictures in a
// folder, a zipped tape of two screens and a damaged picture, stored so that
// one changed byte makes its CRC wrong.
Bytes ArtPackFromInfoZip() {
  const std::string folder = ref::ScratchFolder() + "art pack/";
  namespace fs = std::filesystem;
  fs::create_directories(folder + "Pics (1987)");
  const struct {
    std::string name;
    Bytes bytes;
  } files[] = {{"readme & notes.txt", Bytes(300, 'r')},
               {"Pics (1987)/03 Moon.scr", MakeScreen(3)},
               {"Pics (1987)/01 Sun [a].scr", MakeScreen(1)},
               {"Batty.v2.tap", TwoScreenTape(21, 22)},
               {"Damaged.scr", MakeScreen(9)}};
  for (const auto& f : files) {
    std::ofstream out(folder + f.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
  }
  ref::RunCommand("cd " + Quoted(folder) + " && rm -f out.zip && zip -q -X -9 -r out.zip " +
                  Quoted("readme & notes.txt") + " " + Quoted("Pics (1987)") + " " +
                  Quoted("Batty.v2.tap") + " && zip -q -X -0 out.zip Damaged.scr 2>&1");
  std::ifstream in(folder + "out.zip", std::ios::binary);
  Bytes zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const Bytes damaged = MakeScreen(9);
  const auto at = std::search(zip.begin(), zip.end(), damaged.begin(), damaged.begin() + 64);
  if (at != zip.end()) at[100] ^= 0xFF;
  return zip;
}

TEST(ZipPages, AnArtPackFromDebiansZipPagesByNamePastItsReadmeAndDamagedMember) {
  const Bytes zip = ArtPackFromInfoZip();
  ASSERT_GT(zip.size(), 100u) << "Debian's zip made no archive";
  MemoryBytes memory = {zip.data(), zip.size()};
  std::vector<uint8_t> scratch(kLargestScreenBody);
  Collected all;
  WalkFilePages(MemorySource(&memory), "Art Pack.zip", scratch.data(), Collect, &all);
  // Batty.v2.tap, Damaged.scr (no page), Pics (1987)/01 Sun, /03 Moon.
  EXPECT_EQ((std::vector<uint8_t>{21, 22, 1, 3}), all.seeds);
}

// Debian's zip names members in UTF-8 without the flag: they page by their
// letters (byte order here, where no system comparison is given), not by what
// code page 437 would make of their bytes (惑星, Планета, Ελλάδα).
TEST(ZipPages, ADebiansZipOfThreeAlphabetsPagesByTheirLetters) {
  const std::string folder = ref::ScratchFolder() + "three alphabets/";
  namespace fs = std::filesystem;
  fs::remove_all(folder);
  fs::create_directories(folder);
  const struct {
    std::string name;
    uint8_t seed;
  } files[] = {
      {"Планета (1987).scr", 1}, {"Ελλάδα & Co.scr", 2}, {"惑星 [a].scr", 3}, {"Zebra.v2.scr", 4}};
  std::string names;
  for (const auto& f : files) {
    const Bytes screen = MakeScreen(f.seed);
    std::ofstream out(folder + f.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(screen.data()), std::streamsize(screen.size()));
    names += " " + Quoted(f.name);
  }
  ref::RunCommand("cd " + Quoted(folder) + " && LC_ALL=C.UTF-8 zip -q -X out.zip" + names +
                  " 2>&1");
  std::ifstream in(folder + "out.zip", std::ios::binary);
  const Bytes zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(zip.size(), 100u) << "Debian's zip made no archive";
  MemoryBytes memory = {zip.data(), zip.size()};
  std::vector<uint8_t> scratch(kLargestScreenBody);
  Collected all;
  WalkFilePages(MemorySource(&memory), "Three Alphabets.zip", scratch.data(), Collect, &all);
  EXPECT_EQ((std::vector<uint8_t>{4, 2, 1, 3}), all.seeds);
}

}  // namespace
