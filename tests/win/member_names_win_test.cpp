// Zip member names compared as the viewer compares file names: the same sign as
// the system's comparison of the whole names, however long the start they
// share; and a zip's pages on disk, its directory kept while the file stays,
// a zip inside it named by both members.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/file_pages.h"
#include "core/win32_io.h"
#include "core/zip_pages.h"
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

}  // namespace
