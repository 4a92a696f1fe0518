// The naming rules the Windows build follows, built natively: names kept off
// the devices', wildcards matched against long names, and the second names of
// outputs that clash; and the Linux build's comparison of names.
#include <gtest/gtest.h>

#include <string>

#include "convert/file_names.h"
#include "convert/inputs.h"

namespace {

TEST(FileNames, ADeviceNameBeforeTheFirstDotGetsAnUnderscore) {
  const struct {
    const char* name;
    const char* want;
  } cases[] = {
      {"nul.png", "nul_.png"},
      {"CON.bmp", "CON_.bmp"},
      {"Aux.scr.png", "Aux_.scr.png"},
      {"prn", "prn_"},
      {"com1.png", "com1_.png"},
      {"LPT9.gif", "LPT9_.gif"},
      {"nul .png", "nul_ .png"},
      // Not a device's: another number, another word, more before the dot.
      {"com0.png", "com0.png"},
      {"com10.png", "com10.png"},
      {"lpt.png", "lpt.png"},
      {"null.png", "null.png"},
      {"nul-1.png", "nul-1.png"},
      {"a nul.png", "a nul.png"},
      {".nul", ".nul"},
      {"\xd0\x9a\xd0\xbe\xd0\xbd.png", "\xd0\x9a\xd0\xbe\xd0\xbd.png"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, AvoidDeviceName(c.name)) << c.name;
}

TEST(FileNames, AWildcardMatchesTheWholeNameWithoutCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.scr", "Manic Miner (1983).scr", true},
      {"*.scr", "c.scrap", false},
      {"*.scr", "a.scr.bak", false},
      {"*.SCR", "x.scr", true},
      {"?.scr", "ab.scr", false},
      {"??.scr", "ab.scr", true},
      {"a*b*c", "a-b-b-c", true},
      {"a*b*c", "a-b-b-c-", false},
      {"*x*y", "axbxcy", true},
      {"**", "", true},
      {"*", ".hidden", true},
      // '?' is one character, however many bytes it takes.
      {"\xd0\x81\xd0\xb6?\xd0\xba*", "\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba (1990).scr", true},
      {"\xd0\x81\xd0\xb6??\xd0\xba*", "\xd0\x81\xd0\xb6\xd0\xb8\xd0\xba (1990).scr", false},
      // A trailing ".*" also takes a name without an extension.
      {"*.*", "no extension", true},
      {"Game.*", "Game", true},
      {"Game.*", "Game.tap", true},
      {"Game.*", "Games", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.matches, MatchesWildcard(c.pattern, c.name)) << c.pattern << " " << c.name;
  EXPECT_TRUE(HasWildcard("in/*.scr"));
  EXPECT_TRUE(HasWildcard("Screen ?.scr"));
  EXPECT_FALSE(HasWildcard("Manic Miner (1983)(Bug-Byte)[a].scr"));
}

// On Linux only letters A to Z are one name in either case.
TEST(FileNames, LinuxComparesLettersAToZWithoutCase) {
  EXPECT_EQ(0, CompareOutputNames("out/Exolon.PNG", "out/exolon.png"));
  EXPECT_NE(0, CompareOutputNames("out/\303\211clair.png", "out/\303\251clair.png"));
  EXPECT_LT(CompareOutputNames("a.png", "B.png"), 0);
  EXPECT_GT(CompareOutputNames("b.png", "A.png"), 0);
  EXPECT_LT(CompareOutputNames("a.png", "a.png-1"), 0);
}

TEST(FileNames, ALaterClaimIsNamedAfterItsWholeInputWithoutDoublingItsExtension) {
  const struct {
    const char* first;
    const char* input;
    int number;
    int attempt;
    const char* want;
  } cases[] = {
      {"out/Game.png", "in/Game.tap", 0, 1, "out/Game.tap.png"},
      {"out/Game.png", "in/Game.tap", 0, 2, "out/Game.tap~2.png"},
      {"out/Game-2.png", "in/Game.tap", 2, 1, "out/Game.tap-2.png"},
      {"out/x.scr", "in/x.scr", 0, 1, "out/x~2.scr"},
      {"out/x.scr", "in/X.SCR", 0, 2, "out/X~3.scr"},
      {"out/x.bmc4", "in/x.bmc4", 0, 1, "out/x~2.bmc4"},
      {"out/x.scr", "in/x.$c", 0, 1, "out/x.$c.scr"},
      {"out/shot.png", "in/shot.png", 0, 1, "out/shot~2.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, OtherOutputPathFor(c.first, c.input, c.number, c.attempt)) << c.input;
}

}  // namespace
