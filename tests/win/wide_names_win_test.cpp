// Names outside the ANSI code page: read, listed and ordered through the wide
// API, with the program's paths held in UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/neighbour.h"
#include "core/win32/win32_io.h"
#include "tests/support/reference_screen.h"
#include "tests/win/win_test_support.h"

namespace {

using wintest::CurrentDirectory;
using wintest::TempFolder;

int Sign(int v) {
  return (v > 0) - (v < 0);
}

// The ANSI failure shows only where these names are outside the code page.
TEST(WideNames, TheTestsRunUnderCodePage1252) {
  EXPECT_EQ(1252u, GetACP()) << "Cyrillic names would not show the ANSI API's failure";
  const std::wstring cyrillic = wintest::Wide("Экран");
  char ansi[32] = {};
  BOOL lost = FALSE;
  WideCharToMultiByte(CP_ACP, 0, cyrillic.c_str(), -1, ansi, sizeof ansi, nullptr, &lost);
  EXPECT_TRUE(lost) << "the code page holds Cyrillic: " << ansi;
}

TEST(WideNames, TextRoundTripsAndRefusesWhatDoesNotFit) {
  struct Case {
    std::string text;
    size_t units;
    bool fits;
  } cases[] = {
      {"plain.scr", 10, true},          {"plain.scr", 9, false},  // no room for the zero
      {"Экран заставки.scr", 19, true}, {"Экран заставки.scr", 18, false},
      {"é & [1] (x).scr", 16, true},    {"𝄞 clef.scr", 12, true},  // a pair of surrogates
      {"𝄞 clef.scr", 11, false},        {"", 1, true},
      {"\xE9\x63ran.scr", 64, false},  // not UTF-8: no name at all, never a guess
  };
  for (const Case& c : cases) {
    std::vector<wchar_t> wide(c.units + 1, L'#');
    EXPECT_EQ(c.fits, WidenText(c.text.c_str(), wide.data(), c.units)) << c.text;
    if (!c.fits) continue;
    EXPECT_EQ(wintest::Wide(c.text), std::wstring(wide.data())) << c.text;
    std::vector<char> back(c.text.size() + 1, '#');
    EXPECT_TRUE(NarrowText(wide.data(), back.data(), back.size())) << c.text;
    EXPECT_EQ(c.text, std::string(back.data())) << c.text;
    if (!c.text.empty()) {
      EXPECT_FALSE(NarrowText(wide.data(), back.data(), c.text.size()));
    }
  }
  const wchar_t lone[] = {L'a', 0xD834, L'b', 0};  // half a pair: no UTF-8 form
  char out[16];
  EXPECT_FALSE(NarrowText(lone, out, sizeof out));
}

// Every pair of names that lstrcmpiA can see in the code page is ordered the
// same way by the comparison of the UTF-8 names, so Next and Prev keep their order.
TEST(WideNames, OrderOfNamesTheCodePageHoldsIsUnchanged) {
  const std::vector<std::string> names = {
      "a.scr",   "A.SCR",   "b.scr",     "B.scr",    "_x.scr",      "-x.scr",     "x-y.scr",
      "xy.scr",  "x y.scr", "x'y.scr",   "10.scr",   "9.scr",       "é.scr",      "É.SCR",
      "e.scr",   "f.scr",   "ß.scr",     "ss.scr",   "æ.scr",       "ae.scr",     "ø.scr",
      "o.scr",   "ñ.scr",   "n.scr",     "ü.scr",    "u.scr",       "ÿ.scr",      "y.scr",
      "[1].scr", "(1).scr", "&.scr",     "~mr0.scr", "z.scr",       "Z.SCR",      "Ö.scr",
      "oe.scr",  "a.b.scr", "a b.c.scr", "þ.scr",    "déjà vu.scr", "Zürich.scr", "Œuvre.scr",
  };
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      char ansiA[64], ansiB[64];
      BOOL lost = FALSE;
      WideCharToMultiByte(CP_ACP, 0, wintest::Wide(a).c_str(), -1, ansiA, sizeof ansiA, nullptr,
                          &lost);
      ASSERT_FALSE(lost) << a;
      WideCharToMultiByte(CP_ACP, 0, wintest::Wide(b).c_str(), -1, ansiB, sizeof ansiB, nullptr,
                          &lost);
      ASSERT_FALSE(lost) << b;
      EXPECT_EQ(Sign(lstrcmpiA(ansiA, ansiB)), Sign(CompareFileNames(a.c_str(), b.c_str())))
          << a << " against " << b;
    }
  }
}

TEST(WideNames, NamesOutsideTheCodePageAreOrderedAsTheSystemOrdersThem) {
  struct Case {
    const char *a, *b;
    int sign;
  } cases[] = {
      {"Экран.scr", "экран.SCR", 0},  // case does not count
      {"Альфа.scr", "Бета.scr", -1}, {"Яблоко.scr", "Альфа.scr", 1},
      {"Ёж.scr", "ёж.scr", 0},       {"z.scr", "Альфа.scr", -1},  // Latin before Cyrillic
      {"Ωμέγα.scr", "Άλφα.scr", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.sign, Sign(CompareFileNames(c.a, c.b))) << c.a << " " << c.b;
    EXPECT_EQ(Sign(lstrcmpiW(wintest::Wide(c.a).c_str(), wintest::Wide(c.b).c_str())),
              Sign(CompareFileNames(c.a, c.b)))
        << c.a << " " << c.b;
  }
}

// Names of every script in a folder of Cyrillic name: read as screens, and paged
// through by Next and Prev in the system's order, whatever the code page.
TEST(WideNames, ReadAndPagedInACyrillicFolder) {
  TempFolder base;
  const std::string folder = base / "Папка [1] (x)";
  ASSERT_TRUE(wintest::MakeFolder(folder));
  const std::vector<std::string> names = {"b.scr",     "Экран заставки.scr", "é & ü.scr",
                                          "Альфа.scr", "Ωμέγα (2).scr",      "z.scr"};
  const std::vector<uint8_t> screen = ref::RandomScreen(7);
  for (const std::string& name : names)
    ASSERT_TRUE(wintest::WriteBytes(folder + "\\" + name, screen)) << name;
  ASSERT_TRUE(wintest::WriteBytes(folder + "\\Пусто.scr", std::vector<uint8_t>(100, 1)));

  static uint8_t body[kLargestScreenBody];
  for (const std::string& name : names) {
    FileScreen found;
    ASSERT_TRUE(ReadScreenFileInto((folder + "\\" + name).c_str(), body, &found)) << name;
    EXPECT_EQ(0, std::memcmp(body, screen.data(), screen.size())) << name;
  }

  // The order the system gives the names; every name is a screen but one.
  const std::vector<std::string> order = {"b.scr",         "é & ü.scr", "z.scr",
                                          "Ωμέγα (2).scr", "Альфа.scr", "Экран заставки.scr"};
  for (size_t i = 0; i + 1 < order.size(); ++i)
    ASSERT_LT(CompareFileNames(order[i].c_str(), order[i + 1].c_str()), 0) << order[i];
  CurrentDirectory here(folder);
  char current[kPathBytes];
  ASSERT_TRUE(ReadCurrentFolder(current));
  EXPECT_EQ(folder, std::string(current));
  // Twice: the first listing, then the kept one under the watch.
  for (int round = 0; round < 2; ++round) {
    for (size_t i = 0; i < order.size(); ++i) {
      char name[kPathBytes];
      const bool next = FindNeighbourFile(kNext, order[i].c_str(), name);
      EXPECT_EQ(i + 1 < order.size(), next) << order[i];
      if (next) {
        EXPECT_EQ(order[i + 1], std::string(name)) << "round " << round;
      }
      const bool prev = FindNeighbourFile(kPrev, order[i].c_str(), name);
      EXPECT_EQ(i > 0, prev) << order[i];
      if (prev) {
        EXPECT_EQ(order[i - 1], std::string(name)) << "round " << round;
      }
    }
  }
  char name[kPathBytes];
  ASSERT_TRUE(FindFolderEndFile(kNext, "b.scr", name));
  EXPECT_EQ(order.back(), std::string(name));
  ASSERT_TRUE(FindFolderEndFile(kPrev, "z.scr", name));
  EXPECT_EQ(order.front(), std::string(name));
  ForgetFolderListing();
}

}  // namespace
