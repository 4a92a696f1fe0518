// The real mirn-convert under the faults of real use: a reader of its messages
// that goes away, members named to hide or to drive a terminal, and the
// screen's own bytes asked for.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "convert/batch.h"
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

std::vector<uint8_t> ConvertedScreen(const std::vector<uint8_t>& screen) {
  ConvertOptions options;
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(ConvertScreenBytes(screen.data(), screen.size(), options, &scratch, &reason));
  return scratch.output;
}

// The outputs a stopped run left: no temporary file among them, and each one
// whole, as a run to its end writes it. Gives how many there are.
size_t CheckWholeOutputs(const std::string& out, const std::map<std::string, uint32_t>& seeds) {
  size_t outputs = 0;
  for (const std::string& name : Tree(out)) {
    EXPECT_FALSE(StartsWith(name, ".mirn-convert-")) << name;
    const auto seed = seeds.find(name);
    if (seed == seeds.end()) {
      ADD_FAILURE() << "an output of no screen: " << name;
      continue;
    }
    EXPECT_EQ(ConvertedScreen(ref::RandomScreen(seed->second)),
              ref::ReadWholeFile(out + "/" + name))
        << name;
    ++outputs;
  }
  return outputs;
}

// The ways an output is written: as an unnamed file, and, with the test
// build, under a temporary name held long enough that a stop falls while one
// exists, as on a file system without unnamed files.
struct Writing {
  const char* what;
  bool stopping;
  std::vector<std::string> environment;
};

const Writing kWritings[] = {
    {"unnamed files", false, {}},
    {"temporary names", true, {"MIRN_CONVERT_TEMP_NAMES=100"}},
};

// `mirn-convert DIR 2>&1 | head -1`: the closed pipe stops the run as SIGTERM
// does, leaving only whole outputs and no temporary file. Tapes that are cut
// short keep lines coming while the screens are converted.
TEST(ConvertFaults, AClosedPipeStopsTheRunCleanly) {
  const std::string in = Fresh("mirn_pipe_in");
  std::map<std::string, uint32_t> seeds;
  for (uint32_t i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    Put(in + "/Screen [" + n + "] & co.scr", ref::RandomScreen(i));
    seeds["Screen [" + n + "] & co.png"] = i;
    Put(in + "/Screen [" + n + "] & co.tape.tap", {0xff, 0x00, 0x01, 0x02});
  }
  for (const Writing& writing : kWritings) {
    SCOPED_TRACE(writing.what);
    const std::string out = Fresh("mirn_pipe_out");
    RunSetup setup;
    setup.program = "bash";
    setup.environment = writing.environment;
    const RunResult piped = RunWith(
        setup, {"bash", "-c",
                "\"$0\" -j 2 -o \"$1\" \"$2\" 2>&1 | head -1 >/dev/null; "
                "exit ${PIPESTATUS[0]}",
                writing.stopping ? MIRN_CONVERT_STOPPING_PROGRAM : MIRN_CONVERT_PROGRAM, out, in});
    EXPECT_EQ(128 + SIGPIPE, piped.status);
    EXPECT_LT(CheckWholeOutputs(out, seeds), 400u);
  }
}

// SIGTERM or Ctrl-C while outputs are being written under temporary names:
// each one begun is finished and renamed, and none is left under its
// temporary name.
TEST(ConvertFaults, AStopLeavesNoTemporaryFile) {
  const std::string in = Fresh("mirn_stop_temp_in");
  std::map<std::string, uint32_t> seeds;
  for (uint32_t i = 0; i < 60; ++i) {
    const std::string name = "Game " + std::to_string(i) + " (1984)[a].v1";
    Put(in + "/" + name + ".scr", ref::RandomScreen(100 + i));
    seeds[name + ".png"] = 100 + i;
  }
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const std::string out = Fresh("mirn_stop_temp_out");
    RunSetup setup;
    setup.stopping = true;
    setup.environment = {"MIRN_CONVERT_TEMP_NAMES=150",
                         "MIRN_CONVERT_SIGNAL_AFTER=3," + std::to_string(signal)};
    const RunResult run = RunWith(setup, {"-q", "-j", "3", "-o", out, in});
    EXPECT_EQ(128 + signal, run.status) << Lines(run);
    const size_t outputs = CheckWholeOutputs(out, seeds);
    EXPECT_GE(outputs, 3u);
    EXPECT_LT(outputs, 60u);
  }
}

// The leftovers of a run that died are removed from a folder this run writes
// in, when the process named in them is gone, and they are older than this
// run: never a live run's file, nor one of another name, nor one in a folder
// the run does not write in.
TEST(ConvertFaults, LeftoversOfADeadRunAreRemovedWhereTheRunWrites) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string deadName = ".mirn-convert-" + std::to_string(dead) + "-";
  const std::string liveName = ".mirn-convert-" + std::to_string(getpid()) + "-";
  const struct {
    std::string name;
    int ageSeconds;  // negative: changed after the run began
    bool removed;
  } cases[] = {
      {deadName + "Xy12Zq", 3600, true},
      {deadName + "17", 120, true},
      {deadName + "Ab34Cd", -3600, false},
      {liveName + "Ab34Cd", 3600, false},
      {".mirn-convert-notes (old).txt", 3600, false},
      {".mirn-convert-" + std::to_string(dead) + "-a b", 3600, false},
  };
  const std::string root = Fresh("mirn_leftovers");
  const std::string in = root + "/in", out = root + "/out", elsewhere = root + "/untouched";
  for (const std::string& folder : {in, out, elsewhere}) fs::create_directories(folder);
  Put(in + "/Knight Lore (1984) & Co.scr", ref::RandomScreen(7));
  const auto now = fs::file_time_type::clock::now();
  for (const auto& c : cases)
    for (const std::string& folder : {out, elsewhere}) {
      Put(folder + "/" + c.name, {'x'});
      fs::last_write_time(folder + "/" + c.name, now - std::chrono::seconds(c.ageSeconds));
    }
  const RunResult run = RunConvert({"-q", "-o", out, in});
  EXPECT_EQ(0, run.status) << Lines(run);
  for (const auto& c : cases) {
    EXPECT_EQ(!c.removed, fs::exists(out + "/" + c.name)) << c.name;
    EXPECT_TRUE(fs::exists(elsewhere + "/" + c.name)) << c.name;
  }
  EXPECT_TRUE(fs::exists(out + "/Knight Lore (1984) & Co.png"));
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
      // A zip's name without its UTF-8 flag is code page 437, where 0xE9 is Θ.
      {"Latin1 \xe9t\xe9.scr", "Latin1 \xCE\x98t\xCE\x98.png"},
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
