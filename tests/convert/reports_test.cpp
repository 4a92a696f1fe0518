// What a run tells and counts of inputs that give no screen, of members and
// files too large for their kind, of damage, of -f scr outputs read again,
// and of --update over outputs that already hold their bytes: each input or
// member one line at most and one count, the same with and without --all.
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

int Shell(const std::string& dir, const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sh", "-c", "cd \"$0\" && " + script, dir};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunOther(argv).status;
}

int64_t ModifiedNs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void SetModified(const std::string& path, time_t seconds) {
  const struct utimbuf times = {seconds, seconds};
  ASSERT_EQ(0, utime(path.c_str(), &times)) << path;
}

std::vector<uint8_t> TapeOfOneScreen(uint32_t seed) {
  std::vector<uint8_t> tape;
  AddTapLoader(&tape);
  AddTapScreen(&tape, "title", ref::RandomScreen(seed));
  return tape;
}

// A named input that gives no screen: one line naming it, exit status 1.
TEST(ConvertReports, ANamedInputWithoutAScreenIsToldInOneLine) {
  const std::string root = Fresh("mirn_no_screen");
  Put(root + "/read me (v1.2).txt", std::vector<uint8_t>(300, 'x'));
  ASSERT_EQ(0, Shell(root, "zip -q \"$1\" \"$2\" && zip -q \"$3\" \"$2\"",
                     {"Only Notes & Docs [a].zip", "read me (v1.2).txt", "Notes.v2.zip"}));
  const struct {
    const char* input;
    const char* line;
    const char* summary;
  } kCases[] = {
      {"Only Notes & Docs [a].zip", ": an archive without a screen",
       "mirn-convert: 0 converted, 1 skipped, 0 failed, 1 other file passed over"},
      {"Notes.v2.zip", ": an archive without a screen",
       "mirn-convert: 0 converted, 1 skipped, 0 failed, 1 other file passed over"},
      {"read me (v1.2).txt", ": not a screen: 300 bytes",
       "mirn-convert: 0 converted, 1 skipped, 0 failed"},
  };
  for (const auto& c : kCases) {
    for (const bool all : {false, true}) {
      std::vector<std::string> args = {"-o", root + "/out", root + "/" + c.input};
      if (all) args.insert(args.begin(), "--all");
      const RunResult run = RunConvert(args);
      EXPECT_EQ(1, run.status) << c.input << "\n" << Lines(run);
      ASSERT_EQ(2u, run.lines.size()) << c.input << "\n" << Lines(run);
      EXPECT_EQ(root + "/" + c.input + c.line, run.lines[0]);
      EXPECT_EQ(c.summary, Summary(run)) << c.input << " all " << all;
    }
  }
  // Found in a folder, the same archive is passed over as other files are.
  fs::remove(root + "/read me (v1.2).txt");
  const RunResult folder = RunConvert({"-o", root + "/out", root});
  EXPECT_EQ(0, folder.status) << Lines(folder);
  EXPECT_EQ("mirn-convert: 0 converted, 0 skipped, 0 failed, 2 other files passed over",
            Summary(folder));
}

// A screen of 6,912 bytes named as a tape gives its one output, unnumbered,
// with --all as without; a real tape beside it is numbered.
TEST(ConvertReports, AScreenNamedAsAContainerGivesItsOneOutputWithAll) {
  const std::string in = Fresh("mirn_named_tap");
  Put(in + "/Screen & Title (1984).tap", ref::RandomScreen(90));
  Put(in + "/Real Tape.v2.tap", TapeOfOneScreen(91));
  for (const bool all : {false, true}) {
    const std::string out = Fresh("mirn_named_tap_out");
    std::vector<std::string> args = {"-o", out, in};
    if (all) args.insert(args.begin(), "--all");
    const RunResult run = RunConvert(args);
    EXPECT_EQ(0, run.status) << Lines(run);
    EXPECT_EQ("mirn-convert: 2 converted, 0 skipped, 0 failed", Summary(run)) << all;
    EXPECT_EQ((std::vector<std::string>{all ? "Real Tape.v2-1.png" : "Real Tape.v2.png",
                                        "Screen & Title (1984).png"}),
              Tree(out))
        << all;
  }
}

// Members and files named as a screen or container but larger than any of
// their kind: a line each with the size, counted as failed, exit status 1.
TEST(ConvertReports, TooLargeMembersAndFilesAreToldWithTheirSize) {
  const std::string root = Fresh("mirn_too_large");
  const std::string twenty = std::to_string(20 << 20);
  const std::string bomb = std::to_string(200 << 20);
  ASSERT_EQ(0, Shell(root,
                     "head -c 20971520 /dev/zero > big.tap && cp big.tap big.scr && "
                     "zip -q \"$1\" big.tap big.scr && rm big.tap && "
                     "head -c 209715200 /dev/zero | gzip -1 > \"$2\"",
                     {"Big & Bigger [a].zip", "bomb (v1).scr.gz"}));
  const struct {
    const char* input;
    std::vector<std::string> lines;
    const char* summary;
  } kCases[] = {
      {"Big & Bigger [a].zip",
       {root + "/Big & Bigger [a].zip/big.tap: larger than any file of its kind: " + twenty +
            " bytes",
        root + "/Big & Bigger [a].zip/big.scr: larger than any screen: " + twenty + " bytes"},
       "mirn-convert: 0 converted, 0 skipped, 2 failed"},
      {"bomb (v1).scr.gz",
       {root + "/bomb (v1).scr.gz/bomb (v1).scr: larger than any screen: " + bomb + " bytes"},
       "mirn-convert: 0 converted, 0 skipped, 1 failed"},
      {"big.scr",
       {root + "/big.scr: larger than any screen: " + twenty + " bytes"},
       "mirn-convert: 0 converted, 0 skipped, 1 failed"},
  };
  for (const auto& c : kCases) {
    const RunResult run = RunConvert({"-o", root + "/out", root + "/" + c.input});
    EXPECT_EQ(1, run.status) << c.input << "\n" << Lines(run);
    ASSERT_EQ(c.lines.size() + 1, run.lines.size()) << c.input << "\n" << Lines(run);
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(c.lines[i], run.lines[i]);
    EXPECT_EQ(c.summary, Summary(run)) << c.input;
  }
  EXPECT_TRUE(!fs::exists(root + "/out") || Tree(root + "/out").empty());
}

// A cut snapshot and a zipped tape whose member is damaged: one count each,
// the same with --all as without.
TEST(ConvertReports, EachInputIsCountedOnceWithAndWithoutAll) {
  const std::string root = Fresh("mirn_count_once");
  std::vector<uint8_t> sna = MakeSna48(12);
  sna.resize(sna.size() - 1000);
  Put(root + "/Cut Short (1985).sna", sna);
  Put(root + "/Damaged Tape [b].tap", TapeOfOneScreen(93));
  ASSERT_EQ(0, Shell(root, "zip -q -0 \"$1\" \"$2\" && rm \"$2\"",
                     {"Zipped Tape.zip", "Damaged Tape [b].tap"}));
  // A stored member's bytes changed: its CRC no longer fits.
  std::vector<uint8_t> zip = ref::ReadWholeFile(root + "/Zipped Tape.zip");
  ASSERT_GT(zip.size(), 3000u);
  zip[2000] ^= 0xFF;
  Put(root + "/Zipped Tape.zip", zip);
  const struct {
    const char* input;
    const char* summary;
    int status;
  } kCases[] = {
      {"Cut Short (1985).sna", "mirn-convert: 1 converted, 0 skipped, 0 failed", 0},
      {"Zipped Tape.zip", "mirn-convert: 0 converted, 0 skipped, 1 failed", 1},
  };
  for (const auto& c : kCases)
    for (const bool all : {false, true}) {
      std::vector<std::string> args = {"-o", Fresh("mirn_count_once_out"), root + "/" + c.input};
      if (all) args.insert(args.begin(), "--all");
      const RunResult run = RunConvert(args);
      EXPECT_EQ(c.status, run.status) << c.input << " all " << all << "\n" << Lines(run);
      EXPECT_EQ(c.summary, Summary(run)) << c.input << " all " << all << "\n" << Lines(run);
    }
}

// -f scr writes each form under its own extension: the input's where it is
// one of the form's, else the form's first (a standard screen's is .scr);
// each output reads back as a screen of its form.
TEST(ConvertReports, ScrOutputsReadBackAsScreens) {
  const std::string in = Fresh("mirn_scr_in");
  const struct {
    const char* input;
    size_t bytes;
    const char* output;
  } kCases[] = {
      {"title (1986).mlt", 12288, "title (1986).mlt"},
      {"example & co.nxi", 49664, "example & co.nxi"},
      {"Linear [v2].mc", 12288, "Linear [v2].mc"},
      {"Attrs.v1.atr", 768, "Attrs.v1.atr"},
      {"Stars.stl", 3072, "Stars.stl"},
      {"Layer (2020).sl2", 81936, "Layer (2020).sl2"},
      {"Standard (1982).scr", 6912, "Standard (1982).scr"},
      {"Giga [a].img", 13824, "Giga [a].img"},
      {"Hi-Colour.bin", 12288, "Hi-Colour.scr"},
      {"Border (1990).scr", 11904, "Border (1990).bmc4"},
  };
  uint32_t seed = 100;
  for (const auto& c : kCases) {
    std::vector<uint8_t> bytes = ref::RandomScreen(seed++);
    bytes.resize(c.bytes, 0x47);
    Put(in + "/" + c.input, bytes);
  }
  const std::string out = Fresh("mirn_scr_out");
  const RunResult run = RunConvert({"-f", "scr", "-o", out, in});
  EXPECT_EQ(0, run.status) << Lines(run);
  std::vector<std::string> want;
  for (const auto& c : kCases) want.push_back(c.output);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(want, Tree(out));
  const std::string again = Fresh("mirn_scr_again");
  const RunResult back = RunConvert({"-o", again, out});
  EXPECT_EQ(0, back.status) << Lines(back);
  EXPECT_EQ(
      "mirn-convert: " + std::to_string(std::size(kCases)) + " converted, 0 skipped, 0 failed",
      Summary(back))
      << Lines(back);
  // Without -o the form told by its extension would be its own input.
  const RunResult own = RunConvert({"-f", "scr", in + "/example & co.nxi"});
  EXPECT_EQ(1, own.status);
  ASSERT_FALSE(own.lines.empty());
  EXPECT_EQ(in + "/example & co.nxi: is its own output " + in + "/example & co.nxi", own.lines[0]);
}

// --update over an output older than its input that already holds the bytes
// it would get: not rewritten, but its time set, so that the next --update
// finds it up to date.
TEST(ConvertReports, UpdateSetsTheTimeOfAnOutputThatHoldsItsBytes) {
  const std::string dir = Fresh("mirn_update_time");
  const std::string screen = dir + "/Knight Lore (1984) [a].scr";
  const std::string output = dir + "/Knight Lore (1984) [a].png";
  Put(screen, ref::RandomScreen(95));
  ASSERT_EQ(0, RunConvert({"-q", screen}).status);
  const std::vector<uint8_t> bytes = ref::ReadWholeFile(output);
  SetModified(output, 1000000000);
  SetModified(screen, 1100000000);
  struct stat before;
  ASSERT_EQ(0, stat(output.c_str(), &before));

  const RunResult first = RunConvert({"-u", screen});
  EXPECT_EQ(0, first.status) << Lines(first);
  EXPECT_EQ("mirn-convert: 1 converted, 0 skipped, 0 failed", Summary(first));
  struct stat after;
  ASSERT_EQ(0, stat(output.c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino) << "rewritten";
  EXPECT_EQ(bytes, ref::ReadWholeFile(output));
  EXPECT_GE(ModifiedNs(output), ModifiedNs(screen));

  const RunResult second = RunConvert({"-u", screen});
  EXPECT_EQ(0, second.status) << Lines(second);
  EXPECT_EQ("mirn-convert: 0 converted, 0 skipped, 0 failed, 1 up to date", Summary(second));
}

}  // namespace
