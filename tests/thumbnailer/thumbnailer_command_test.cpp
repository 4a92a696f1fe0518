// mirn-thumbnailer's command line and its INPUT's path: the Exec line's form
// and the ways a person writes it, and the file URIs file managers hand it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thumbs/linux/thumbnailer_command.h"

namespace {

ThumbnailerCommand Read(std::vector<std::string> args) {
  args.insert(args.begin(), "mirn-thumbnailer");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ReadThumbnailerCommand(int(argv.size()), argv.data());
}

TEST(ThumbnailerCommand, TakesTheSizeInEveryFormAndTheFilesInAnyOrder) {
  struct Case {
    std::vector<std::string> args;
    int side;
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {{"-s", "256", "file:///home/me/Manic%20Miner.tzx", "/tmp/t/out.png"},
       256,
       "file:///home/me/Manic%20Miner.tzx",
       "/tmp/t/out.png"},
      {{"-s128", "in.scr", "out.png"}, 128, "in.scr", "out.png"},
      {{"--size", "512", "in.scr", "out.png"}, 512, "in.scr", "out.png"},
      {{"--size=1024", "in.scr", "out.png"}, 1024, "in.scr", "out.png"},
      {{"in.scr", "-s", "64", "out.png"}, 64, "in.scr", "out.png"},
      {{"in.scr", "out.png", "-s", "1"}, 1, "in.scr", "out.png"},
      // The last size given counts.
      {{"-s", "128", "-s", "256", "a", "b"}, 256, "a", "b"},
      // After "--" a name may start with '-'; "-" alone is a name anyway.
      {{"-s", "32", "--", "-Dash [v1].scr", "-out.png"}, 32, "-Dash [v1].scr", "-out.png"},
      {{"-s", "32", "-", "out.png"}, 32, "-", "out.png"},
      // Larger than any thumbnail, even past every integer type: drawn at the largest.
      {{"-s", "8193", "a", "b"}, kLargestThumbnailSide, "a", "b"},
      {{"-s", "99999999999999999999999", "a", "b"}, kLargestThumbnailSide, "a", "b"},
      {{"-s", "0008192", "a", "b"}, 8192, "a", "b"},
  };
  for (const Case& c : cases) {
    const ThumbnailerCommand command = Read(c.args);
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    ASSERT_EQ(ThumbnailerAction::kDraw, command.action) << command.problem;
    EXPECT_EQ(c.side, command.side);
    EXPECT_EQ(c.input, command.input);
    EXPECT_EQ(c.output, command.output);
  }
}

TEST(ThumbnailerCommand, RefusesWhatIsNoThumbnailersCommandAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    const char* said;  // in the problem
  };
  const Case cases[] = {
      {{}, "no size"},
      {{"in.scr", "out.png"}, "no size"},
      {{"-s", "256"}, "no INPUT"},
      {{"-s", "256", "in.scr"}, "no OUTPUT"},
      {{"-s", "256", "a", "b", "c"}, "one file too many: c"},
      {{"-s", "0", "a", "b"}, "\"0\""},
      {{"-s", "-5", "a", "b"}, "\"-5\""},
      {{"-s", "12a", "a", "b"}, "\"12a\""},
      {{"-s", "", "a", "b"}, "\"\""},
      {{"-s", " 64", "a", "b"}, "\" 64\""},
      {{"-s", "+64", "a", "b"}, "\"+64\""},
      {{"--size=", "a", "b"}, "\"\""},
      {{"a", "b", "-s"}, "-s needs a size"},
      {{"a", "b", "--size"}, "--size needs a size"},
      {{"-q", "-s", "256", "a", "b"}, "no option -q"},
      {{"--sizes=3", "a", "b"}, "no option --sizes=3"},
  };
  for (const Case& c : cases) {
    const ThumbnailerCommand command = Read(c.args);
    std::string all;
    for (const std::string& a : c.args) all += a + " ";
    SCOPED_TRACE(all);
    EXPECT_EQ(ThumbnailerAction::kUsageError, command.action);
    EXPECT_NE(std::string::npos, command.problem.find(c.said)) << command.problem;
  }
}

TEST(ThumbnailerCommand, HelpAndVersionAskForNothingElse) {
  EXPECT_EQ(ThumbnailerAction::kHelp, Read({"--help"}).action);
  EXPECT_EQ(ThumbnailerAction::kHelp, Read({"-h", "-s", "x"}).action);
  EXPECT_EQ(ThumbnailerAction::kVersion, Read({"--version", "one", "two", "three"}).action);
  // A name after "--" is a name, not an option.
  EXPECT_EQ(ThumbnailerAction::kDraw, Read({"-s", "9", "--", "--help", "out"}).action);
}

TEST(ThumbnailerInput, APathStandsAndAFileUriOfThisMachineIsDecoded) {
  struct Case {
    const char* input;
    const char* path;
  };
  const Case cases[] = {
      {"/home/me/Spectrum/Manic Miner [v1.1] (1983).final.scr",
       "/home/me/Spectrum/Manic Miner [v1.1] (1983).final.scr"},
      {"relative/Lyra II & co.$c", "relative/Lyra II & co.$c"},
      // A relative name with a colon after something that is no scheme.
      {"./file:x.scr", "./file:x.scr"},
      {"1st:screen.scr", "1st:screen.scr"},
      // GIO's escapes: space, brackets, '&', '#', '%' and other alphabets' UTF-8.
      {"file:///home/me/Art%20Pack/%5Bv2%5D%20Moon%20%26%20Sun.scr",
       "/home/me/Art Pack/[v2] Moon & Sun.scr"},
      {"file:///tmp/gnome-desktop-file-to-thumbnail.$c", "/tmp/gnome-desktop-file-to-thumbnail.$c"},
      {"file:///%D0%98%D0%B3%D1%80%D1%8B/%E3%82%B2%E3%83%BC%E3%83%A0.tap", "/Игры/ゲーム.tap"},
      {"file:///a/No%2310%25.trd", "/a/No#10%.trd"},
      {"file:///a/b%2ec%2Ed", "/a/b.c.d"},
      // An unescaped space or '&' as some writers leave them.
      {"file:///a/Two Words&More.scr", "/a/Two Words&More.scr"},
      {"file://localhost/srv/x.tzx", "/srv/x.tzx"},
      {"FILE://LocalHost/srv/x.tzx", "/srv/x.tzx"},
      {"file:/short/form.sna", "/short/form.sna"},
      {"file:///", "/"},
  };
  for (const Case& c : cases) {
    std::string path = "untouched";
    EXPECT_TRUE(PathOfInput(c.input, &path)) << c.input;
    EXPECT_EQ(c.path, path) << c.input;
  }
}

TEST(ThumbnailerInput, NamesNoPathForAnotherMachineOrABrokenUri) {
  const char* const cases[] = {
      "",
      "file://otherhost/srv/x.tzx",
      "file://localhost.example/x.scr",
      "file://localhost",
      "file:",
      "file:relative.scr",
      "smb://server/share/x.scr",
      "trash:///x.scr",
      "sftp://me@host/x.scr",
      "file:///a/x.scr#fragment",
      "file:///a/bad%zzescape.scr",
      "file:///a/bad%4",
      "file:///a/bad%",
      "file:///a/slash%2Finside.scr",
      "file:///a/slash%2finside.scr",
      "file:///a/nul%00.scr",
  };
  for (const char* input : cases) {
    std::string path;
    EXPECT_FALSE(PathOfInput(input, &path)) << input << " gave " << path;
  }
}

}  // namespace
