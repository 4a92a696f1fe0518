// The real mirn-convert under the faults of real use: a reader of its messages
// that goes away, members named to hide or to drive a terminal, and the
// screen's own bytes asked for.
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

// -f scr writes the body as found: no Hobeta or +3DOS header, the tape's bytes.
TEST(ConvertFaults, ScrIsTheScreensOwnBytes) {
  const std::string dir = Fresh("mirn_scr");
  const std::vector<uint8_t> body = ref::RandomScreen(5);
  std::vector<uint8_t> tape;
  AddTapLoader(&tape);
  AddTapScreen(&tape, "title", body);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* output;
  } cases[] = {
      {"Ёжик (1990) [a].$c", ref::Hobeta(body), "Ёжик (1990) [a].scr"},
      {"Head & Heels.v2.+3", ref::Plus3Dos(body), "Head & Heels.v2.scr"},
      {"Exolon (1987)(Hewson).tap", tape, "Exolon (1987)(Hewson).scr"},
  };
  for (const auto& c : cases) Put(dir + "/" + c.name, c.bytes);
  const std::string out = Fresh("mirn_scr_out");
  const RunResult run = RunConvert({"-q", "-f", "scr", "-o", out, dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  for (const auto& c : cases) EXPECT_EQ(body, ref::ReadWholeFile(out + "/" + c.output)) << c.name;
}

// `mirn-convert DIR 2>&1 | head -1`: the closed pipe stops the run as SIGTERM
// does, leaving only whole outputs and no temporary file.
TEST(ConvertFaults, AClosedPipeStopsTheRunCleanly) {
  const std::string in = Fresh("mirn_pipe_in");
  for (int i = 0; i < 400; ++i) Put(in + "/Not a screen (" + std::to_string(i) + ").txt", {'x'});
  for (int i = 0; i < 400; ++i)
    Put(in + "/Screen [" + std::to_string(i) + "] & co.scr", ref::RandomScreen(uint32_t(i)));
  const std::string out = Fresh("mirn_pipe_out");
  const RunResult piped =
      RunOther({"bash", "-c",
                "\"$0\" -j 2 --scale 4 -o \"$1\" \"$2\"/*.txt \"$2\" 2>&1 | head -1 >/dev/null; "
                "exit ${PIPESTATUS[0]}",
                MIRN_CONVERT_PROGRAM, out, in});
  EXPECT_EQ(128 + SIGPIPE, piped.status);
  const std::vector<std::string> left = Tree(out);
  EXPECT_LT(left.size(), 400u);
  for (const std::string& name : left) {
    EXPECT_FALSE(StartsWith(name, ".mirn-convert-")) << name;
    EXPECT_EQ(0, std::count(name.begin(), name.end(), '/')) << name;
  }
}

// Member names never reach a file name or the terminal raw, and none is hidden.
TEST(ConvertFaults, MemberNamesAreMadeSafeAndVisible) {
  const std::string root = Fresh("mirn_names");
  const std::string src = root + "/src";
  fs::create_directories(src);
  const struct {
    const char* member;
    const char* output;
  } cases[] = {
      {".scr", "Odd Names (1984) & Co.png"},
      {"bell\a (1984).scr", "bell_ (1984).png"},
      {"esc\x1b[2J.scr", "esc_[2J.png"},
      {"Latin1 \xe9t\xe9.scr", "Latin1 _t_.png"},
  };
  std::vector<std::string> args = {"../Odd Names (1984) & Co.zip"};
  uint32_t seed = 30;
  for (const auto& c : cases) {
    Put(src + "/" + c.member, ref::RandomScreen(seed++));
    args.push_back(c.member);
  }
  ASSERT_EQ(0, RunOther({"sh", "-c", "cd \"$0\" && shift 0 && zip -q \"$@\"", src, args[0], args[1],
                         args[2], args[3], args[4]})
                   .status);
  fs::remove_all(src);
  const std::string out = root + "/out";
  const RunResult run = RunConvert({"-q", "-o", out, root});
  EXPECT_EQ(0, run.status) << Lines(run);
  std::vector<std::string> want;
  for (const auto& c : cases) want.push_back(c.output);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, Tree(out));
}

}  // namespace
