// One file named two ways on a command line is one input: a folder named
// twice, in two spellings, or again inside another named with -r, and a file
// named beside its folder. The plan compares names only when more than one
// input was named; these are the runs where it must.
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

TEST(ConvertRepeatedNames, EachFileNamedTwoWaysIsConvertedOnce) {
  const std::string dir = Fresh("mirn_named_twice");
  Put(dir + "/Atic Atac (1983)(Ultimate).scr", ref::RandomScreen(1));
  Put(dir + "/Sabre Wulf [a].scr", ref::RandomScreen(2));
  fs::create_directories(dir + "/disk 2 (side B)");
  Put(dir + "/disk 2 (side B)/Underwurlde.scr", ref::RandomScreen(3));
  const std::string sub = dir + "/disk 2 (side B)";
  struct Case {
    std::vector<std::string> inputs;
    int converted;
  } cases[] = {
      {{dir, dir + "/"}, 2},
      {{dir, dir + "/."}, 2},
      {{dir + "/", dir + "/../" + fs::path(dir).filename().string()}, 2},
      {{"-r", dir, sub}, 3},
      {{"-r", sub, dir}, 3},
      {{dir + "/Sabre Wulf [a].scr", dir}, 2},
      {{dir}, 2},
  };
  for (const Case& c : cases) {
    const std::string out = Fresh("mirn_named_twice_out");
    std::vector<std::string> args = {"-o", out};
    args.insert(args.end(), c.inputs.begin(), c.inputs.end());
    const RunResult run = RunConvert(args);
    std::string what;
    for (const std::string& input : c.inputs) what += input + " ";
    EXPECT_EQ(0, run.status) << what << Lines(run);
    EXPECT_EQ("mirn-convert: " + std::to_string(c.converted) + " converted, 0 skipped, 0 failed",
              Summary(run))
        << what;
  }
}

}  // namespace
