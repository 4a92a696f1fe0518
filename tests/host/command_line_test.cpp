// Finding the start-up argument in the raw command line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/command_line.h"

namespace {

struct Case {
  const char* what;
  std::string line;
  std::string argument;
};

std::string Extract(const std::string& line) {
  char out[kPathBytes];
  std::memset(out, 'x', sizeof out);
  const bool got = ExtractArgument(line.c_str(), out);
  EXPECT_EQ(got, out[0] != 0) << line;
  EXPECT_EQ(0, out[kPathBytes - 1]) << "always terminated";
  return out;
}

TEST(CommandLine, ArgumentAfterTheProgramName) {
  const std::string deep = "C:\\" + std::string(300, 'd') + "\\mirn.exe";
  const std::string path255 = "C:\\" + std::string(252, 'p');
  // The longest path the block holds, and one byte more.
  const std::string longest = "C:\\" + std::string(kMaxPathChars - 3, 'q');
  const std::string cyrillic = "D:\\Папка [1] (x)\\Экран заставки.scr";
  const Case cases[] = {
      {"quoted name, quoted argument", "\"C:\\Prog\\mirn.exe\" \"D:\\Screens\\A.scr\"",
       "D:\\Screens\\A.scr"},
      {"unquoted name, unquoted argument", "mirn.exe D:\\A.scr", "D:\\A.scr"},
      {"quoted name, unquoted argument with spaces",
       "\"C:\\Program Files\\mirn.exe\" D:\\My Screens\\A.scr", "D:\\My Screens\\A.scr"},
      {"quoted argument with spaces", "mirn \"D:\\My Screens\\A.scr\"", "D:\\My Screens\\A.scr"},
      {"missing closing quote runs to the end", "mirn \"D:\\My Screens\\A.scr",
       "D:\\My Screens\\A.scr"},
      {"text after the closing quote is dropped", "mirn \"a.scr\" b.scr", "a.scr"},
      {"two spaces: the argument begins with one", "mirn  A.scr", " A.scr"},
      {"quoted name, two spaces", "\"mirn\"  A.scr", " A.scr"},
      {"leading spaces before an unquoted name", "   mirn A.scr", "A.scr"},
      {"name only, unquoted", "mirn.exe", ""},
      {"name only, quoted", "\"C:\\Program Files\\mirn.exe\"", ""},
      {"name and one space", "mirn.exe ", ""},
      {"quoted name and one space", "\"mirn.exe\" ", ""},
      {"quoted name without closing quote", "\"C:\\Program Files\\mirn.exe", ""},
      {"empty line", "", ""},
      {"empty quoted argument", "mirn \"\"", ""},
      {"one character after the quote is skipped, whatever it is", "\"mirn\"xA.scr", "A.scr"},
      {"deep program path keeps its argument", "\"" + deep + "\" D:\\A.scr", "D:\\A.scr"},
      {"deep unquoted program path", deep + " D:\\A.scr", "D:\\A.scr"},
      {"argument of 255 characters is whole", "mirn " + path255, path255},
      {"quoted argument of 255 characters", "mirn \"" + path255 + "\"", path255},
      {"argument past 260 characters is whole", "mirn " + path255 + "\\" + path255,
       path255 + "\\" + path255},
      {"UTF-8 argument, quoted", "\"C:\\Прога\\mirn.exe\" \"" + cyrillic + "\"", cyrillic},
      {"UTF-8 argument, unquoted", "mirn " + cyrillic, cyrillic},
      {"argument as long as the block holds", "mirn " + longest, longest},
      {"quoted argument as long as the block holds", "mirn \"" + longest + "\"", longest},
      {"argument one byte past the block is unusable", "mirn " + longest + "X", ""},
      {"quoted argument one byte past the block is unusable", "mirn \"" + longest + "X\"", ""},
      {"very long argument is unusable, not cut", "mirn " + std::string(kPathBytes * 2, 'a'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.argument, Extract(c.line)) << c.what;
}

}  // namespace
