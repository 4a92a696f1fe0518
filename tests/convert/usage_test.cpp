// The command line's usage errors: each told in the words of its fault, with
// the usage line or the pointer to --help, exit status 2, and nothing written.
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

struct Usage {
  std::vector<std::string> args;  // "%in" the input folder, "%out" a folder to write in
  std::string firstLine;
  bool usageLine;  // the usage line between the fault and the pointer to --help
};

const Usage kUsages[] = {
    {{}, "mirn-convert: no file or folder to convert", true},
    {{"-q", "-o", "%out"}, "mirn-convert: no file or folder to convert", true},
    {{"--force", "-u", "%in"}, "--force excludes --update", false},
    {{"-u", "--force", "%in"}, "--force excludes --update", false},
    {{"--update", "--force", "-r", "%in"}, "--force excludes --update", false},
    {{"--scale", "9", "%in"}, "--scale: Value 9 not in range 1 to 4", false},
    {{"--names-charset", "no-such-charset", "%in"},
     "--names-charset: no-such-charset is no charset this system converts", false},
};

TEST(ConvertUsage, EachFaultIsToldWithTheWayToHelpAndExitStatus2) {
  const std::string in = Fresh("mirn_usage_in");
  Put(in + "/Dizzy (1987) [a].scr", ref::RandomScreen(8));
  const std::string out = ref::ScratchFolder() + "mirn_usage_out";
  fs::remove_all(out);
  for (const Usage& u : kUsages) {
    std::vector<std::string> args;
    for (const std::string& a : u.args) args.push_back(a == "%in" ? in : a == "%out" ? out : a);
    const std::string what = u.args.empty() ? "(nothing)" : u.args[0] + " ...";
    const RunResult run = RunConvert(args);
    EXPECT_EQ(2, run.status) << what << "\n" << Lines(run);
    EXPECT_EQ(0, run.killedBy) << what;
    ASSERT_EQ(u.usageLine ? 3u : 2u, run.lines.size()) << what << "\n" << Lines(run);
    EXPECT_EQ(u.firstLine, run.lines.front()) << what;
    if (u.usageLine) {
      EXPECT_EQ("Usage: mirn-convert [OPTIONS] FILE_OR_FOLDER...", run.lines[1]);
    }
    EXPECT_EQ("Run with --help for more information.", run.lines.back()) << what;
    EXPECT_EQ(std::vector<std::string>{"Dizzy (1987) [a].scr"}, Tree(in)) << what;
    EXPECT_FALSE(fs::exists(out)) << what;
  }
}

// --help's own usage line is the one the faults give.
TEST(ConvertUsage, TheHelpGivesTheSameUsageLine) {
  const RunResult run = RunConvert({"--help"});
  EXPECT_EQ(0, run.status);
  EXPECT_NE(std::string::npos, run.out.find("\nUsage: mirn-convert [OPTIONS] FILE_OR_FOLDER...\n"))
      << run.out;
}

}  // namespace
