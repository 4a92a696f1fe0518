// Zip member names compared as the viewer compares file names: the same sign as
// the system's comparison of the whole names, however long the start they
// share; names in a code page read by the system; and a zip's pages on disk,
// named and ordered by their decoded names, its directory kept while the file
// stays, a zip inside it named by both members, and a file named as a zip read
// at its ends alone.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/archives/zip_names.h"
#include "core/pages/file_pages.h"
#include "core/win32/win32_io.h"
#include "core/pages/zip_pages.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"
#include "tests/win/win_test_support.h"

namespace {

int Sign(int v) {
  return (v > 0) - (v < 0);
}

std::wstring Wide(const std::string& utf8) {
  std::wstring wide(utf8.size() + 1, L'\0');
  const int made = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], int(wide.size()));
  wide.resize(made > 0 ? size_t(made - 1) : 0);
  return wide;
}

TEST(MemberNames, CompareAsTheSystemComparesTheWholeNames) {
  const std::string folder = "Collection (1982-1992)/Screens by many hands ";
  const std::string longName(300, 'x');
  const struct {
    std::string a, b;
  } cases[] = {
      {folder + "00001 (Art).scr", folder + "00002 (Art).scr"},
      {folder + "b.scr", folder + "A.scr"},
      {folder + "co-op.scr", folder + "coop.scr"},  // a hyphen weighs less
      {folder + "co-op.scr", folder + "cop.scr"},
      {"pics/it's.scr", "pics/its.scr"},
      {"pics/its.scr", "pics/it's a.scr"},
      {"pics/Sun.scr", "PICS/sun.scr"},
      {"pics/\xC3\xA9t\xC3\xA9.scr", "pics/ete.scr"},  // "été"
      {"pics/\xC3\xA9t\xC3\xA9.scr", "pics/ez.scr"},
      {"pics/e\xCC\x81.scr", "pics/e.scr"},  // e and a combining acute
      {"a b/x.scr", "a-b/x.scr"},
      {"same.scr", "same.scr"},
      {"pics/", "pics/a"},
      {folder + longName + "1", folder + longName + "2"},
      {"[a] x.scr", "[a]x.scr"},
  };
  for (const auto& c : cases) {
    const int expected = Sign(lstrcmpiW(Wide(c.a).c_str(), Wide(c.b).c_str()));
    EXPECT_EQ(expected, Sign(CompareMemberNames(c.a.c_str(), c.b.c_str()))) << c.a << " / " << c.b;
    EXPECT_EQ(-Sign(CompareMemberNames(c.a.c_str(), c.b.c_str())),
              Sign(CompareMemberNames(c.b.c_str(), c.a.c_str())))
        << c.a << " / " << c.b;
  }
}

TEST(MemberNames, AZipsDirectoryIsReadOnceAVisitAndAgainWhenTheZipChanges) {
  wintest::TempFolder folder;
  const std::string path = folder / "Art Pack (1987) & Co.zip";
  ASSERT_TRUE(wintest::WriteBytes(path, MakeZip({{"b/2.scr", MakeScreen(2)},
                                                 {"a/1.scr", MakeScreen(1)},
                                                 {"readme.txt", Bytes(100, 'r')}})));
  std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen = {};
  ForgetKeptZip();
  ASSERT_EQ(0u, ReadScreenFilePage(path.c_str(), 0, false, nullptr, body.data(), &screen));
  EXPECT_EQ(1u, screen.member);
  EXPECT_EQ(1, body[0]);
  EXPECT_STREQ("a/1.scr", LastZipMemberName());
  const size_t kept = KeptZipDirectoryBytes();
  EXPECT_GT(kept, 0u);
  uint32_t count = 0;
  ASSERT_EQ(0u, StepScreenFileZipPage(path.c_str(), 1, kNoMember, 0, kNext, nullptr, body.data(),
                                      &screen, &count));
  EXPECT_EQ(0u, screen.member);
  EXPECT_EQ(2, body[0]);
  EXPECT_EQ(kNoPage, StepScreenFileZipPage(path.c_str(), 0, kNoMember, 0, kNext, nullptr,
                                           body.data(), &screen, &count));
  // Changed while shown: a member is added before the others, and the next
  // press reads the directory anew.
  ASSERT_TRUE(wintest::WriteBytes(path, MakeZip({{"b/2.scr", MakeScreen(2)},
                                                 {"a/1.scr", MakeScreen(1)},
                                                 {"c/3.scr", MakeScreen(3)},
                                                 {"readme.txt", Bytes(100, 'r')}})));
  ASSERT_EQ(0u, StepScreenFileZipPage(path.c_str(), 0, kNoMember, 0, kNext, nullptr, body.data(),
                                      &screen, &count));
  EXPECT_EQ(2u, screen.member);
  EXPECT_EQ(3, body[0]);
  EXPECT_STREQ("c/3.scr", LastZipMemberName());
  ForgetKeptZip();
  EXPECT_EQ(0u, KeptZipDirectoryBytes());
}

TEST(MemberNames, APageOfAZipInsideTheZipIsNamedByBothMembers) {
  wintest::TempFolder folder;
  const std::string path = folder / "Nested (1988) & Co.zip";
  ASSERT_TRUE(wintest::WriteBytes(
      path, MakeZip({{"readme.txt", Bytes(100, 'r')},
                     {"packs/inner00.zip",
                      MakeZip({{"s0002.scr", MakeScreen(2)}, {"s0001.scr", MakeScreen(1)}})}})));
  std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen = {};
  ForgetKeptZip();
  ASSERT_EQ(0u, ReadScreenFilePage(path.c_str(), 0, false, nullptr, body.data(), &screen));
  EXPECT_EQ(1u, screen.member);
  EXPECT_EQ(1u, screen.inner);
  EXPECT_EQ(1, body[0]);
  EXPECT_STREQ("packs/inner00.zip: s0001.scr", LastZipMemberName());
  EXPECT_STREQ("s0001.scr", LastZipPageName());
  uint32_t count = 0;
  ASSERT_EQ(0u, StepScreenFileZipPage(path.c_str(), screen.member, screen.inner, 0, kNext, nullptr,
                                      body.data(), &screen, &count));
  EXPECT_EQ(0u, screen.inner);
  EXPECT_EQ(2, body[0]);
  EXPECT_EQ(1u, count);
  EXPECT_STREQ("packs/inner00.zip: s0002.scr", LastZipMemberName());
  EXPECT_EQ(kNoPage, StepScreenFileZipPage(path.c_str(), screen.member, screen.inner, 0, kNext,
                                           nullptr, body.data(), &screen, &count));
  // A step that finds nothing leaves the name of the page last read.
  EXPECT_STREQ("s0002.scr", LastZipPageName());
  ForgetKeptZip();
}

// A name in a code page, read by the system.
TEST(MemberNames, NamesInACodePageAreReadByTheSystem) {
  struct Case {
    UINT codePage;
    Bytes name;
    std::wstring expected;  // empty: not read
  };
  const Case cases[] = {
      {866, {0x8F, 0xAB, 0xA0, 0xAD, 0xA5, 0xE2, 0xA0, '.', 's', 'c', 'r'}, L"Планета.scr"},
      {437, {'K', 0x8E, 'S', '.', 's', 'c', 'r'}, L"KÄS.scr"},
      {850, {0x8E, 0xD4}, L"ÄÈ"},
      // Shift JIS, the OEM code page of a Japanese system: two bytes a letter.
      {932, {0x98, 0x66, 0x90, 0xAF, '.', 's', 'c', 'r'}, L"惑星.scr"},
      {932, {'a', 0x98}, L""},  // its last letter cut short
  };
  for (const Case& c : cases) {
    std::vector<wchar_t> characters(c.name.size());
    const size_t count =
        DecodeCodePageName(c.codePage, c.name.data(), c.name.size(), characters.data());
    EXPECT_EQ(c.expected, std::wstring(characters.data(), count)) << c.codePage;
  }
}

// The step installed for a code page reads names as the system does, through
// its table of characters where each byte is one, else name by name.
TEST(MemberNames, TheCodePageInstalledReadsTheOemNames) {
  struct Case {
    UINT codePage;
    Bytes name;
    const char* expected;
  };
  const Case cases[] = {
      {866, {0x8F, 0xAB, 0xA0, 0xAD, 0xA5, 0xE2, 0xA0, '.', 's', 'c', 'r'}, "Планета.scr"},
      {437, {'K', 0x8E, 'S', '.', 's', 'c', 'r'}, "KÄS.scr"},
      {932, {0x98, 0x66, 0x90, 0xAF, '.', 's', 'c', 'r'}, "惑星.scr"},
      // Cut short: no text of code page 932, so code page 437's.
      {932, {'a', 0x98}, "aÿ"},
      {1253, {0xC5, 0xEB, 0xEB, 0xDC, 0xE4, 0xE1}, "Ελλάδα"},
  };
  for (const Case& c : cases) {
    UseCodePageForZipNames(c.codePage);
    char out[64];
    DecodeZipName(0, c.name.data(), c.name.size(), nullptr, 0, out, sizeof out);
    EXPECT_STREQ(c.expected, out) << c.codePage;
  }
  // The system's own: what it gives for each byte.
  UseCodePageForZipNames(CP_OEMCP);
  for (int b = 0x80; b < 0x100; ++b) {
    const Bytes name = {uint8_t(b)};
    wchar_t wide[2] = {};
    char expected[8] = {}, out[8];
    if (DecodeCodePageName(GetOEMCP(), name.data(), 1, wide) != 1) continue;
    WideCharToMultiByte(CP_UTF8, 0, wide, 1, expected, sizeof expected - 1, nullptr, nullptr);
    DecodeZipName(0, name.data(), 1, nullptr, 0, out, sizeof out);
    EXPECT_STREQ(expected, out) << b;
  }
  SetZipOemDecoder(nullptr);
}

// A zip on disk of names from three archive makers, none flagged UTF-8, paged
// by their letters: Debian's zip (UTF-8), Info-ZIP's Unicode Path and the
// system's OEM code page (its bytes for 0x80 to 0x82, whatever it is).
TEST(MemberNames, AZipsPagesAreNamedAndOrderedByTheirDecodedNames) {
  UseCodePageForZipNames(CP_OEMCP);
  const Bytes oemBytes = {0x80, 0x81, 0x82, '.', 's', 'c', 'r'};
  std::vector<wchar_t> oemCharacters(oemBytes.size());
  const size_t oemCount =
      DecodeCodePageName(GetOEMCP(), oemBytes.data(), oemBytes.size(), oemCharacters.data());
  ASSERT_GT(oemCount, 0u);
  const int oemBytesOfUtf8 = WideCharToMultiByte(CP_UTF8, 0, oemCharacters.data(), int(oemCount),
                                                 nullptr, 0, nullptr, nullptr);
  std::string oemName(size_t(oemBytesOfUtf8), '\0');
  WideCharToMultiByte(CP_UTF8, 0, oemCharacters.data(), int(oemCount), &oemName[0], oemBytesOfUtf8,
                      nullptr, nullptr);
  const std::string marks = "???.scr";
  struct Member {
    std::string name;
    uint8_t seed;
  };
  std::vector<Member> members = {
      {"Ελλάδα/Ήλιος.scr", 1}, {"惑星 [a].scr", 2}, {oemName, 3}, {"Zebra (1984).scr", 4}};
  wintest::TempFolder folder;
  const std::string path = folder / "Сборник & Co.zip";
  ASSERT_TRUE(wintest::WriteBytes(
      path, MakeZip({{members[0].name, MakeScreen(1)},
                     {marks, MakeScreen(2), true, 0, UnicodePathField(members[1].name, marks)},
                     {std::string(oemBytes.begin(), oemBytes.end()), MakeScreen(3)},
                     {members[3].name, MakeScreen(4)}})));
  std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) {
    return CompareMemberNames(a.name.c_str(), b.name.c_str()) < 0;
  });
  std::vector<uint8_t> body(kLargestScreenBody);
  FileScreen screen = {};
  uint32_t member = kNoMember, inner = kNoMember, page = 0;
  ForgetKeptZip();
  for (const Member& m : members) {
    uint32_t count = 0;
    page = StepScreenFileZipPage(path.c_str(), member, inner, page, kNext, nullptr, body.data(),
                                 &screen, &count);
    ASSERT_EQ(0u, page) << m.name;
    member = screen.member;
    inner = screen.inner;
    EXPECT_EQ(m.name, LastZipMemberName());
    EXPECT_EQ(m.seed, body[0]) << m.name;
  }
  uint32_t count = 0;
  EXPECT_EQ(kNoPage, StepScreenFileZipPage(path.c_str(), member, inner, page, kNext, nullptr,
                                           body.data(), &screen, &count));
  ForgetKeptZip();
  SetZipOemDecoder(nullptr);
}

// A file named as a zip gives its first page or its last, whether read from
// disk through the kept directory or from memory; a page numbered from the
// middle has no meaning in a zip, whose pages are named by member, nor in a
// screen file that only its name makes a zip.
TEST(MemberNames, AFileNamedAsAZipIsReadAtItsEndsAloneOnDiskAndInMemory) {
  wintest::TempFolder folder;
  const std::string zip = folder / "Art Pack (1987) & Co.zip";
  const std::string plain = folder / "Just a screen [1984].ZIP";
  ASSERT_TRUE(
      wintest::WriteBytes(zip, MakeZip({{"b/2.scr", MakeScreen(2)}, {"a/1.scr", MakeScreen(1)}})));
  ASSERT_TRUE(wintest::WriteBytes(plain, MakeScreen(7)));
  const struct {
    const std::string* path;
    Bytes bytes;
    uint32_t from;
    bool backward;
    uint32_t page;
    uint8_t seed;
  } cases[] = {
      {&zip, wintest::ReadBytes(zip), 0, false, 0, 1},
      {&zip, wintest::ReadBytes(zip), kNoPage, true, 0, 2},
      {&zip, wintest::ReadBytes(zip), 1, false, kNoPage, 0},
      {&zip, wintest::ReadBytes(zip), 2, true, kNoPage, 0},
      {&zip, wintest::ReadBytes(zip), 0, true, kNoPage, 0},
      {&plain, wintest::ReadBytes(plain), 0, false, 0, 7},
      {&plain, wintest::ReadBytes(plain), kNoPage, true, 0, 7},
      {&plain, wintest::ReadBytes(plain), 1, false, kNoPage, 0},
      {&plain, wintest::ReadBytes(plain), 2, true, kNoPage, 0},
  };
  std::vector<uint8_t> body(kLargestScreenBody);
  for (const auto& c : cases) {
    const std::string where =
        *c.path + " from " + std::to_string(c.from) + (c.backward ? " back" : " on");
    ForgetKeptZip();
    FileScreen screen = {};
    body[0] = 0;
    EXPECT_EQ(c.page, ReadScreenFilePage(c.path->c_str(), c.from, c.backward, nullptr, body.data(),
                                         &screen))
        << where;
    if (c.page != kNoPage) {
      EXPECT_EQ(c.seed, body[0]) << where;
    }
    MemoryBytes memory = {c.bytes.data(), c.bytes.size()};
    body[0] = 0;
    EXPECT_EQ(c.page, ReadFilePage(MemorySource(&memory), c.path->c_str(), c.from, c.backward,
                                   nullptr, body.data(), &screen))
        << where;
    if (c.page != kNoPage) {
      EXPECT_EQ(c.seed, body[0]) << where;
    }
  }
  ForgetKeptZip();
}

}  // namespace
