// The pages of a zip: its members by whole name, folders and all, each
// member's own pages in turn, those that hold no screen or are damaged passed
// over, stepped forward and back across the members; a zip inside the zip
// paged by its own members; and what a step may cost: one inflate budget, and
// name comparisons of a binary search however many members give no page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/archives/packed_source.h"
#include "core/archives/read_window.h"
#include "core/little_endian.h"
#include "core/pages/zip_pages.h"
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
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CompareNamesAsciiNoCase, &pages));
  // The damaged A.scr gives no page; Batty's tape gives two.
  const std::vector<Place> order = {{2, 0, 21}, {2, 1, 22}, {1, 0, 1}, {4, 0, 2}};
  std::vector<uint8_t> body(kLargestScreenBody);
  for (int direction : {kNext, kPrev}) {
    std::vector<Place> walked;
    uint32_t member = kNoMember, page = 0;
    for (int i = 0; i < 10; ++i) {
      FileScreen screen = {};
      page = StepZipPage(source, pages, member, kNoMember, page, direction, nullptr, body.data(),
                         &screen);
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
  ReleaseZipPages(&pages);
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
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CompareNamesAsciiNoCase, &pages));
  const struct {
    uint32_t from;
    int direction;
    uint32_t nearest;
  } cases[] = {
      {kNoMember, kNext, 1}, {1, kNext, 0}, {0, kNext, 2}, {2, kNext, 3}, {3, kNext, kNoMember},
      {kNoMember, kPrev, 3}, {3, kPrev, 2}, {2, kPrev, 0}, {0, kPrev, 1}, {1, kPrev, kNoMember},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.nearest, NearestZipMember(source, pages, c.from, c.direction))
        << c.from << " " << c.direction;
  ReleaseZipPages(&pages);
}

TEST(ZipPages, OnlyReadableMembersOfAScreensNameAndSizeArePages) {
  const Bytes zip = ArtPack();
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipDirectory directory;
  ASSERT_EQ(ContainerResult::kDone, ReadZipDirectory(source, &directory, nullptr));
  const bool expected[] = {false, true, true, true, false, true, true};
  ASSERT_EQ(sizeof expected / sizeof expected[0], directory.count);
  for (size_t i = 0; i < directory.count; ++i) {
    ZipEntry entry;
    ASSERT_TRUE(ReadZipEntry(source, directory, i, &entry));
    EXPECT_EQ(expected[i], IsZipPageMember(source, entry)) << i;
  }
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

// ---- What a step costs --------------------------------------------------------

// A tape of about `bytes`, its blocks of zeros, and a screen after them.
Bytes PaddedTape(size_t bytes, uint8_t seed, bool screenAtEnd) {
  std::vector<Bytes> blocks;
  const size_t blockBytes = 60000;
  for (size_t made = 0; made + blockBytes + 8000 < bytes; made += blockBytes + 4)
    blocks.push_back(MakeTapeBlock(kDataFlag, Bytes(blockBytes, 0)));
  if (screenAtEnd) {
    blocks.push_back(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
    blocks.push_back(MakeScreenBlock(seed));
  }
  return MakeTap(blocks);
}

// The source's reads, counted, and the name comparisons the order asks for.
struct CountedZip {
  MemoryBytes memory;
  uint64_t reads;
};

size_t ReadCounted(void* context, uint64_t offset, void* out, size_t count) {
  auto* zip = static_cast<CountedZip*>(context);
  ++zip->reads;
  return MemorySource(&zip->memory).read(&zip->memory, offset, out, count);
}

uint64_t gComparisons = 0;

int CountedCompare(const char* a, const char* b) {
  ++gComparisons;
  return CompareNamesAsciiNoCase(a, b);
}

TEST(ZipPages, AStepDrawsOnOneBudgetAcrossEveryMemberItTries) {
  // Six tapes of almost 4 MiB that hold no screen, then a screen by name.
  std::vector<ZipMember> members;
  for (int i = 1; i <= 6; ++i)
    members.push_back({"Tapes/Tape " + std::to_string(i) + " (pad).tap",
                       PaddedTape((size_t(4) << 20) - 4096, uint8_t(i), false)});
  members.push_back({"Z & more.scr", MakeScreen(7)});
  const Bytes zip = MakeZip(members);
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CompareNamesAsciiNoCase, &pages));
  ASSERT_EQ(7u, pages.count);
  std::vector<uint8_t> body(kLargestScreenBody);
  struct Case {
    const char* label;
    uint32_t from;  // the tape the step leaves; kNoMember: the zip's first page
    uint32_t member;
  };
  const Case cases[] = {
      // Four tapes spend the budget: the screen after six is out of reach.
      {"the first page", kNoMember, kNoMember},
      {"from the fourth tape: two tapes, then the screen", 3, 6},
      {"from the last tape", 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FileScreen screen = {};
    const uint64_t before = BytesInflated();
    const uint32_t page = StepZipPage(source, pages, c.from, kNoMember, kNoPage, kNext, nullptr,
                                      body.data(), &screen);
    const uint64_t inflated = BytesInflated() - before;
    EXPECT_LE(inflated, kProbeInflateBytes + 1);
    if (c.member == kNoMember) {
      EXPECT_EQ(kNoPage, page);
      EXPECT_GT(inflated, kProbeInflateBytes - (uint64_t(4) << 20));
    } else {
      ASSERT_EQ(0u, page);
      EXPECT_EQ(c.member, screen.member);
      EXPECT_EQ(7, body[0]);
    }
    std::printf("[ figures  ] %s: %llu bytes inflated\n", c.label, (unsigned long long)inflated);
  }
  ReleaseZipPages(&pages);
}

TEST(ZipPages, MembersTooSmallForTheirKindArePassedOverFromTheDirectory) {
  // 4,096 one-byte tapes, named as a collection's numbered files, and a screen.
  std::vector<ZipMember> members;
  for (int i = 0; i < 4096; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05d.tap", i);
    members.push_back({name, Bytes(1, uint8_t(i)), false});
  }
  members.push_back({"pics/zz [a].scr", MakeScreen(9)});
  const Bytes zip = MakeZip(members);
  CountedZip counted = {{zip.data(), zip.size()}, 0};
  const ByteSource source = {zip.size(), ReadCounted, &counted};
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CompareNamesAsciiNoCase, &pages));
  EXPECT_EQ(1u, pages.count);
  const uint64_t directoryReads = counted.reads;
  std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen = {};
  ASSERT_EQ(0u, StepZipPage(source, pages, kNoMember, kNoMember, 0, kNext, nullptr, body.data(),
                            &screen));
  EXPECT_EQ(4096u, screen.member);
  EXPECT_EQ(9, body[0]);
  // No local header of a tape is read: the step reads the screen's member alone.
  EXPECT_LT(counted.reads - directoryReads, 16u);
  ReleaseZipPages(&pages);
}

TEST(ZipPages, AStepFindsItsMemberByBinarySearchHoweverManyGiveNoPage) {
  // 2,000 members named and sized as tapes that are none, between two
  // screens: all of them within one step's budget.
  std::vector<ZipMember> members = {{"0 first.scr", MakeScreen(1)}};
  const size_t count = 2000;
  for (size_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05zu.tap", (i * 2654435761u) % 100000);
    members.push_back({name, Bytes(7000, 0xFF)});
  }
  members.push_back({"zz last.scr", MakeScreen(2)});
  const Bytes zip = MakeZip(members);
  CountedZip counted = {{zip.data(), zip.size()}, 0};
  const ByteSource source = {zip.size(), ReadCounted, &counted};
  ZipPages pages;
  gComparisons = 0;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CountedCompare, &pages));
  ASSERT_EQ(count + 2, pages.count);
  // Out of order: sorted once, in n log n comparisons at most.
  EXPECT_LT(gComparisons, 2 * 11 * (count + 2));
  std::vector<uint8_t> body(kLargestScreenBody);
  struct Case {
    uint32_t from;
    int direction;
    uint8_t seed;
  };
  // Each step from a screen passes every tape over and reaches the other.
  const Case cases[] = {{0, kNext, 2}, {uint32_t(count + 1), kPrev, 1}};
  for (const Case& c : cases) {
    gComparisons = 0;
    counted.reads = 0;
    FileScreen screen = {};
    ASSERT_EQ(0u, StepZipPage(source, pages, c.from, kNoMember, 0, c.direction, nullptr,
                              body.data(), &screen))
        << c.direction;
    EXPECT_EQ(c.seed, body[0]);
    // One binary search; each member tried once, a few reads each.
    EXPECT_LE(gComparisons, 12u) << c.direction;
    EXPECT_LT(counted.reads, 16 * count) << c.direction;
  }
  ReleaseZipPages(&pages);
}

TEST(ZipPages, AZipLargerThanSixteenMegabytesIsPagedByItsDirectory) {
  std::vector<ZipMember> members;
  for (int i = 0; i < 2500; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "Art (19%02d)/Pic %04d.scr", 80 + i % 20, i);
    members.push_back({name, MakeScreen(uint8_t(i)), false});
  }
  const Bytes zip = MakeZip(members);
  ASSERT_GT(zip.size(), (size_t(16) << 20) + (size_t(64) << 10));
  MemoryBytes memory = {zip.data(), zip.size()};
  std::vector<uint8_t> body(kLargestScreenBody);
  // By name, the first is of (1980) and the last of (1999).
  for (const auto& c : {std::make_pair(0u, 0), std::make_pair(kNoPage, 2499)}) {
    FileScreen screen = {};
    const bool back = c.first == kNoPage;
    ASSERT_EQ(0u, ReadFilePage(MemorySource(&memory), "Art Pack (2,500).zip", c.first, back,
                               nullptr, body.data(), &screen));
    EXPECT_EQ(uint32_t(c.second), screen.member);
    EXPECT_EQ(MakeScreen(uint8_t(c.second)), Bytes(body.begin(), body.begin() + kScreenBytes));
  }
}

// ---- A zip inside the zip -----------------------------------------------------

// Points the central entry of member `index` at one byte past its local
// header, where no header begins.
Bytes Misplaced(Bytes zip, size_t index) {
  size_t at = ReadLittleEndian(&zip[zip.size() - 22 + 16], 4);
  for (size_t i = 0; i < index; ++i) at += 46 + ReadLittleEndian(&zip[at + 28], 2);
  PutLittleEndian(zip, at + 42, ReadLittleEndian(&zip[at + 42], 4) + 1, 4);
  return zip;
}

struct Paged {
  uint32_t member, inner, page;
  uint8_t seed;
  std::string name;
  size_t pageNameAt;
};

std::vector<Paged> PageThrough(const ByteSource& source, const ZipPages& pages, int direction) {
  std::vector<Paged> walked;
  std::vector<uint8_t> body(kLargestScreenBody);
  std::vector<char> text(1024);
  uint32_t member = kNoMember, inner = kNoMember, page = 0;
  for (int i = 0; i < 20; ++i) {
    FileScreen screen = {};
    ZipPageName name = {text.data(), text.size(), 99};
    page = StepZipPage(source, pages, member, inner, page, direction, nullptr, body.data(), &screen,
                       nullptr, &name);
    if (page == kNoPage) break;
    member = screen.member;
    inner = screen.inner;
    walked.push_back({member, inner, page, body[0], text.data(), name.pageNameAt});
  }
  return walked;
}

TEST(ZipPages, AZipInsideTheZipIsPagedByItsOwnMembersNamesPastAMisplacedOne) {
  // In the directory's order b, a lost entry, a, and a tape of two screens.
  const Bytes inner = Misplaced(MakeZip({{"pics/b.scr", MakeScreen(2)},
                                         {"pics/lost.scr", MakeScreen(9), false},
                                         {"pics/a.scr", MakeScreen(1)},
                                         {"c tape.tap", TwoScreenTape(3, 4)}}),
                                1);
  const Bytes zip = MakeZip({{"readme.txt", Bytes(100, 'r')},
                             {"nested/inner00.zip", inner},
                             {"z after.scr", MakeScreen(5)},
                             {"a before.scr", MakeScreen(6)}});
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CompareNamesAsciiNoCase, &pages));
  const std::string in = "nested/inner00.zip: ";
  const std::vector<Paged> expected = {
      {3, kNoMember, 0, 6, "a before.scr", 0},    {1, 3, 0, 3, in + "c tape.tap", in.size()},
      {1, 3, 1, 4, in + "c tape.tap", in.size()}, {1, 2, 0, 1, in + "pics/a.scr", in.size()},
      {1, 0, 0, 2, in + "pics/b.scr", in.size()}, {2, kNoMember, 0, 5, "z after.scr", 0},
  };
  for (int direction : {kNext, kPrev}) {
    SCOPED_TRACE(direction);
    std::vector<Paged> order = expected;
    if (direction == kPrev) std::reverse(order.begin(), order.end());
    const std::vector<Paged> walked = PageThrough(source, pages, direction);
    ASSERT_EQ(order.size(), walked.size());
    for (size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(order[i].member, walked[i].member);
      EXPECT_EQ(order[i].inner, walked[i].inner);
      EXPECT_EQ(order[i].page, walked[i].page);
      EXPECT_EQ(order[i].seed, walked[i].seed);
      EXPECT_EQ(order[i].name, walked[i].name);
      EXPECT_EQ(order[i].pageNameAt, walked[i].pageNameAt);
    }
  }
  ReleaseZipPages(&pages);
  // The zip lister reads the inner zip in its directory's order, past the
  // lost entry too.
  std::vector<uint8_t> scratch(kLargestScreenBody);
  IdentifiedScreen identified;
  const char* reason = nullptr;
  MemoryBytes innerMemory = {inner.data(), inner.size()};
  EXPECT_EQ(ContainerResult::kDone,
            FindFirstContainerScreen(*ContainerForName("inner00.zip"), MemorySource(&innerMemory),
                                     scratch.data(), &identified, &reason));
  EXPECT_EQ(2, scratch[0]);
}

TEST(ZipPages, EachStepThroughAZipInsideTheZipReadsOneTapeOfIt) {
  // Tapes whose screens follow 4 MiB of padding, zipped inside the zip.
  std::vector<ZipMember> tapes;
  for (int i = 0; i < 6; ++i)
    tapes.push_back({"Tape " + std::to_string(i) + ".tap",
                     PaddedTape((size_t(4) << 20) - 16384, uint8_t(10 + i), true)});
  const Bytes inner = MakeZip(tapes);
  const Bytes zip = MakeZip({{"Tapes (1986).zip", inner}});
  MemoryBytes memory = {zip.data(), zip.size()};
  const ByteSource source = MemorySource(&memory);
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone, ReadZipPages(source, CompareNamesAsciiNoCase, &pages));
  std::vector<uint8_t> body(kLargestScreenBody);
  struct Step {
    uint32_t inner;  // the tape stepped from; kNoMember: an end of the zip
    int direction;
    uint8_t seed;
  };
  const Step steps[] = {{kNoMember, kNext, 10}, {0, kNext, 11}, {4, kNext, 15},
                        {kNoMember, kPrev, 15}, {5, kPrev, 14}, {1, kPrev, 10}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.inner) + " " + std::to_string(s.direction));
    FileScreen screen = {};
    const uint64_t before = BytesInflated();
    // Each tape's one page was read to its end: going on, the viewer asks for
    // no later page of it (kNoPage).
    const uint32_t page = s.direction == kNext ? kNoPage : 0;
    ASSERT_EQ(0u, StepZipPage(source, pages, s.inner == kNoMember ? kNoMember : 0, s.inner, page,
                              s.direction, nullptr, body.data(), &screen));
    const uint64_t inflated = BytesInflated() - before;
    EXPECT_EQ(s.seed, body[0]);
    EXPECT_EQ(uint32_t(s.seed - 10), screen.inner);
    // The inner zip to its directory, and one tape to its screen.
    EXPECT_LT(inflated, inner.size() + (uint64_t(4) << 20) + 8192);
  }
  ReleaseZipPages(&pages);
}

TEST(ZipPages, AVisitKeepsAFewBytesAMember) {
  std::vector<ZipMember> members;
  const size_t count = 65534;  // and the screen: all an end record can count
  for (size_t i = 0; i < count; ++i) {
    char name[65];
    std::snprintf(name, sizeof name,
                  "Art Pack (1989)/pics & more/%08zu Moon.v1 [a] of the pack.scr", i);
    members.push_back({name, {}, false});
  }
  members.push_back({"Art Pack (1989)/first.scr", MakeScreen(3), false});
  const Bytes zip = MakeZip(members);
  MemoryBytes memory = {zip.data(), zip.size()};
  ZipPages pages;
  ASSERT_EQ(ContainerResult::kDone,
            ReadZipPages(MemorySource(&memory), CompareNamesAsciiNoCase, &pages));
  // The empty members are no pages; the screen is.
  EXPECT_EQ(1u, pages.count);
  EXPECT_LT(ZipPagesBytes(pages), 10 * (count + 1));
  EXPECT_GT(ZipPagesBytes(pages), count * sizeof(uint64_t));
  std::printf("[ figures  ] %zu members: pages kept in %zu bytes\n", count + 1,
              ZipPagesBytes(pages));
  ReleaseZipPages(&pages);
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
