// The real mirn-convert over collections as they are kept: converted before in
// another format, full of other files, with output folders inside them, files
// under two names, names no terminal should print raw, runs that are stopped,
// disks that fill, tapes among the screens.
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "core/forms/screen_format.h"
#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

const char* const kScreenNames[] = {
    "Manic Miner (1983)(Bug-Byte)[a].scr",
    "R-Type v1.2 (1988)(Activision)[t +2].scr",
    "Head Over Heels & Friends (1987).scr",
    "GlugGlug.scr",
    "Knight.Lore.final (1984).scr",
};

std::string MakeScreens(const std::string& name) {
  const std::string dir = Fresh(name);
  uint32_t seed = 1;
  for (const char* screen : kScreenNames) Put(dir + "/" + screen, ref::RandomScreen(seed++));
  return dir;
}

std::string OutputOf(const std::string& screen, const char* extension) {
  return screen.substr(0, screen.rfind('.')) + extension;
}

// The first run's outputs beside the screens are other files to the second.
TEST(ConvertCollection, ASecondRunInAnotherFormatConvertsEveryScreenAgain) {
  const struct {
    const char* first;
    const char* second;
    const char* secondExtension;
  } cases[] = {{"png", "gif", ".gif"}, {"gif", "bmp", ".bmp"}, {"bmp", "png", ".png"}};
  const size_t screens = std::size(kScreenNames);
  for (const auto& c : cases) {
    const std::string dir = MakeScreens("mirn_again");
    ASSERT_EQ(0, RunConvert({"-q", "-f", c.first, dir}).status) << c.first;
    const RunResult run = RunConvert({"-f", c.second, dir});
    EXPECT_EQ(0, run.status) << c.first << " then " << c.second << "\n" << Lines(run);
    EXPECT_EQ(1u, run.lines.size()) << Lines(run);
    EXPECT_EQ("mirn-convert: " + std::to_string(screens) + " converted, 0 skipped, 0 failed, " +
                  std::to_string(screens) + " other files passed over",
              Summary(run));
    for (const char* screen : kScreenNames)
      EXPECT_TRUE(fs::exists(dir + "/" + OutputOf(screen, c.secondExtension))) << screen;
  }
}

TEST(ConvertCollection, OtherFilesFoundInFoldersArePassedOverButNamedOnesAreReported) {
  const std::string dir = MakeScreens("mirn_others");
  Put(dir + "/read me (first).txt", std::vector<uint8_t>(7000, 'x'));
  Put(dir + "/Manic Miner.nfo", std::vector<uint8_t>(300, 'n'));
  Put(dir + "/empty.scr", {});
  Put(dir + "/Cover [front].jpg", std::vector<uint8_t>(6912 + 5, 0xFF));
  const std::string out = Fresh("mirn_others_out");
  RunResult run = RunConvert({"-o", out, dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ(std::vector<std::string>{run.lines.back()}, run.lines) << "no line for other files";
  EXPECT_EQ("mirn-convert: 5 converted, 0 skipped, 0 failed, 4 other files passed over",
            Summary(run));

  const struct {
    const char* name;
    const char* message;
  } named[] = {
      {"read me (first).txt", ": not a screen: 7000 bytes"},
      {"empty.scr", ": not a screen: 0 bytes"},
      {"Cover [front].jpg", ": not a screen: 6917 bytes"},
  };
  for (const auto& n : named) {
    run = RunConvert({"-q", "-o", Fresh("mirn_others_out2"), dir + "/" + n.name});
    EXPECT_EQ(1, run.status) << n.name;
    EXPECT_EQ(std::vector<std::string>{dir + "/" + n.name + n.message}, run.lines);
  }
}

TEST(ConvertCollection, TheOutputFolderInsideTheCollectionIsNotRead) {
  const std::string coll = MakeScreens("mirn_inside");
  fs::create_directories(coll + "/disk 2 (side B)");
  Put(coll + "/disk 2 (side B)/Exolon (1987).scr", ref::RandomScreen(40));
  const std::string out = coll + "/out";
  for (const char* format : {"png", "gif"}) {
    // -f gif over the png outputs would count them as other files, if they were read.
    const RunResult run = RunConvert({"-r", "-f", format, "-o", out, coll});
    EXPECT_EQ(0, run.status) << Lines(run);
    EXPECT_EQ("mirn-convert: 6 converted, 0 skipped, 0 failed", Summary(run)) << format;
  }
  const RunResult again = RunConvert({"-r", "-o", out, coll});
  EXPECT_EQ(0, again.status);
  EXPECT_EQ(std::vector<std::string>{again.lines.back()}, again.lines) << Lines(again);
  EXPECT_EQ("mirn-convert: 0 converted, 0 skipped, 0 failed, 6 outputs exist already (--force "
            "replaces them)",
            Summary(again));
}

TEST(ConvertCollection, OneFileUnderTwoNamesIsConvertedOnce) {
  const std::string dir = MakeScreens("mirn_twice");
  const std::string screen = dir + "/GlugGlug.scr";
  const std::string out = Fresh("mirn_twice_out");
  const std::vector<std::vector<std::string>> cases = {
      {screen, fs::relative(screen).string()},
      {screen, dir + "/./GlugGlug.scr"},
      {dir, screen},
  };
  for (const auto& inputs : cases) {
    fs::remove_all(out);
    std::vector<std::string> args = {"-o", out};
    args.insert(args.end(), inputs.begin(), inputs.end());
    const RunResult run = RunConvert(args);
    EXPECT_EQ(0, run.status) << Lines(run);
    EXPECT_EQ(1u, run.lines.size()) << Lines(run);
  }
}

TEST(ConvertCollection, NamesWithControlCharactersArePrintedEscaped) {
  const std::string dir = Fresh("mirn_escape");
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"two\nlines.txt", "two\\nlines.txt"},
      {"tab\there.txt", "tab\\there.txt"},
      {"bell\a (1984).txt", "bell\\x07 (1984).txt"},
      {"esc\x1b[2J.txt", "esc\\x1b[2J.txt"},
  };
  for (const auto& c : cases) {
    Put(dir + "/" + c.name, {'x'});
    const RunResult run = RunConvert({"-q", dir + "/" + c.name});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(std::vector<std::string>{dir + "/" + c.shown + ": not a screen: 1 bytes"}, run.lines);
  }
}

// Inside a namespace of its own, where the test may mount file systems.
bool CanMountPrivately() {
  static const bool can =
      RunOther({"unshare", "-Urm", "true"}).status == 0;
  return can;
}

TEST(ConvertCollection, AnOutputFolderThatCannotBeWrittenIsToldOnceBeforeAnyWork) {
  const std::string dir = MakeScreens("mirn_badout");
  Put(dir + "/a file", {'x'});
  RunResult run = RunConvert({"-o", dir + "/a file/out", dir});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::vector<std::string>{"mirn-convert: cannot write to " + dir +
                                     "/a file/out: Not a directory"},
            run.lines);

  // Nothing to convert: the folder is not made.
  const std::string others = Fresh("mirn_badout_others");
  Put(others + "/read me.txt", {'x'});
  run = RunConvert({"-o", others + "/gallery", others});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_FALSE(fs::exists(others + "/gallery"));

  if (!CanMountPrivately()) GTEST_SKIP() << "no private mount namespace for a read-only place";
  const std::string place = Fresh("mirn_badout_ro");
  run = RunOther({"unshare", "-Urm", "sh", "-c",
                 "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
                 "exec \"$2\" -o \"$1/gallery\" \"$3\"",
                 "sh", place, MIRN_CONVERT_PROGRAM, dir});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_EQ(std::vector<std::string>{"mirn-convert: cannot write to " + place +
                                     "/gallery: Read-only file system"},
            run.lines);
}

TEST(ConvertCollection, AFullDiskStopsTheRunWithOneMessageAndTheSummary) {
  if (!CanMountPrivately()) GTEST_SKIP() << "no private mount namespace for a small disk";
  const std::string in = Fresh("mirn_full_in");
  for (int i = 0; i < 200; ++i)
    Put(in + "/Screen (" + std::to_string(i) + ") [v1.0].scr", ref::RandomScreen(uint32_t(i)));
  const std::string disk = Fresh("mirn_full_disk");
  const RunResult run = RunOther(
      {"unshare", "-Urm", "sh", "-c",
       "mount -t tmpfs -o size=256k tmpfs \"$1\" && exec \"$2\" -j 4 --scale 2 -o \"$1\" \"$3\"",
       "sh", disk, MIRN_CONVERT_PROGRAM, in});
  EXPECT_EQ(1, run.status) << Lines(run);
  ASSERT_EQ(2u, run.lines.size()) << Lines(run);
  EXPECT_NE(std::string::npos,
            run.lines[0].find(": No space left on device (the run stops)")) << Lines(run);
  EXPECT_TRUE(StartsWith(run.lines[1], "mirn-convert: ")) << Lines(run);
  EXPECT_NE(std::string::npos, run.lines[1].find(" 1 failed")) << Lines(run);
}

// --force leaves an output that already holds what it would write (its inode
// and time unchanged), and replaces one that does not.
TEST(ConvertCollection, ForceRewritesOnlyOutputsThatDiffer) {
  const std::string dir = MakeScreens("mirn_force_same");
  const std::string out = Fresh("mirn_force_same_out");
  ASSERT_EQ(0, RunConvert({"-q", "-o", out, dir}).status);
  const std::string png = out + "/GlugGlug.png";
  struct stat before, after;
  ASSERT_EQ(0, stat(png.c_str(), &before));
  const std::vector<uint8_t> first = ref::ReadWholeFile(png);
  const struct {
    const char* palette;
    bool same;
  } cases[] = {{"1", true}, {"3", false}};
  for (const auto& c : cases) {
    const RunResult run = RunConvert({"-q", "--force", "--palette", c.palette, "-o", out, dir});
    EXPECT_EQ(0, run.status) << Lines(run);
    ASSERT_EQ(0, stat(png.c_str(), &after));
    EXPECT_EQ(c.same, before.st_ino == after.st_ino) << "palette " << c.palette;
    EXPECT_EQ(c.same, first == ref::ReadWholeFile(png)) << "palette " << c.palette;
    EXPECT_EQ(std::size(kScreenNames), Tree(out).size());
  }
}

// A folder that cannot be listed is reported, and the rest goes on. Root lists
// any folder, so as root the run is made as nobody, in a place nobody may read.
TEST(ConvertCollection, AFolderThatCannotBeListedIsReportedAsFailed) {
  char place[] = "/tmp/mirn-list-XXXXXX";
  ASSERT_TRUE(mkdtemp(place));
  const std::string root = place;
  chmod(root.c_str(), 0777);
  fs::create_directories(root + "/coll/Locked (disk 2)");
  Put(root + "/coll/Locked (disk 2)/Hidden.scr", ref::RandomScreen(90));
  Put(root + "/coll/Open & Shut.scr", ref::RandomScreen(91));
  fs::create_directories(root + "/out");
  for (const char* folder : {"/coll", "/coll/Locked (disk 2)", "/out"}) chmod((root + folder).c_str(), 0777);
  chmod((root + "/coll/Locked (disk 2)").c_str(), 0);
  std::vector<std::string> args = {"-r", "-o", root + "/out", root + "/coll"};
  if (getuid() == 0) {
    args.insert(args.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                               MIRN_CONVERT_PROGRAM});
  } else {
    args.insert(args.begin(), MIRN_CONVERT_PROGRAM);
  }
  const RunResult run = RunOther(args);
  chmod((root + "/coll/Locked (disk 2)").c_str(), 0755);
  EXPECT_EQ(1, run.status) << Lines(run);
  ASSERT_EQ(2u, run.lines.size()) << Lines(run);
  EXPECT_EQ(root + "/coll/Locked (disk 2): cannot list: Permission denied", run.lines[0]);
  EXPECT_EQ("mirn-convert: 1 converted, 0 skipped, 1 failed", Summary(run));
  EXPECT_EQ(std::vector<std::string>{"Open & Shut.png"}, Tree(root + "/out"));
  fs::remove_all(root);
}

// --force on a disk that fills: every old output is still whole, or replaced whole.
TEST(ConvertCollection, AFullDiskUnderForceLeavesEveryOldOutputWhole) {
  if (!CanMountPrivately()) GTEST_SKIP() << "no private mount namespace for a small disk";
  const std::string in = Fresh("mirn_fullforce_in");
  constexpr int kFiles = 60;
  for (int i = 0; i < kFiles; ++i)
    Put(in + "/Screen (" + std::to_string(i) + ") [v1.0].scr", ref::RandomScreen(uint32_t(i)));
  const std::string oldOut = Fresh("mirn_fullforce_old"), newOut = Fresh("mirn_fullforce_new");
  ASSERT_EQ(0, RunConvert({"-q", "-o", oldOut, in}).status);
  ASSERT_EQ(0, RunConvert({"-q", "--palette", "3", "-o", newOut, in}).status);
  const std::string disk = Fresh("mirn_fullforce_disk"), kept = Fresh("mirn_fullforce_kept");
  const RunResult run = RunOther(
      {"unshare", "-Urm", "sh", "-c",
       "mount -t tmpfs -o size=4m tmpfs \"$1\" && cp \"$4\"/* \"$1\" && "
       "{ cat /dev/zero > \"$1/filler\" 2>/dev/null; true; } && "
       "\"$2\" -j 4 --force --palette 3 -o \"$1\" \"$3\"; status=$?; "
       "rm -f \"$1/filler\"; cp \"$1\"/* \"$5\"; exit $status",
       "sh", disk, MIRN_CONVERT_PROGRAM, in, oldOut, kept});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_NE(std::string::npos, Lines(run).find("No space left on device (the run stops)"))
      << Lines(run);
  const std::vector<std::string> names = Tree(kept);
  EXPECT_EQ(size_t(kFiles), names.size());
  for (const std::string& name : names) {
    const std::vector<uint8_t> bytes = ref::ReadWholeFile(kept + "/" + name);
    EXPECT_TRUE(bytes == ref::ReadWholeFile(oldOut + "/" + name) ||
                bytes == ref::ReadWholeFile(newOut + "/" + name))
        << name << " is neither output whole";
  }
}

// ---- Stopped runs -----------------------------------------------------------

constexpr int kStopFiles = 300;
constexpr int kStopAfter = 20;
constexpr int kStopJobs = 4;

std::string MakeStopFolder() {
  const std::string in = Fresh("mirn_stop_in");
  for (int i = 0; i < kStopFiles; ++i)
    Put(in + "/Screen (" + std::to_string(i) + ") [v1.0].scr", ref::RandomScreen(uint32_t(i)));
  return in;
}

std::vector<std::string> StopArgs(const std::string& out, const std::string& in, bool force,
                                  const char* palette) {
  std::vector<std::string> args = {"-j", std::to_string(kStopJobs), "--scale", "4",
                                   "--palette", palette, "-o", out, in};
  if (force) args.insert(args.begin(), "--force");
  return args;
}

// The run signals itself after a known number of outputs, through the real
// signal, so that a stop always falls in the middle of the run.
TEST(ConvertStop, AStoppedRunLeavesOnlyWholeOutputsAndNoSummary) {
  const std::string in = MakeStopFolder();
  const std::string whole = Fresh("mirn_stop_whole");
  const std::string old = Fresh("mirn_stop_old");
  ASSERT_EQ(0, RunConvert(StopArgs(whole, in, false, "1")).status);
  ASSERT_EQ(0, RunConvert(StopArgs(old, in, false, "3")).status);

  for (const bool force : {false, true}) {
    const std::string out = Fresh("mirn_stop_out");
    if (force) fs::copy(old, out, fs::copy_options::recursive);
    RunSetup setup;
    setup.stopping = true;
    setup.environment = {"MIRN_CONVERT_SIGNAL_AFTER=" + std::to_string(kStopAfter)};
    const RunResult run = RunWith(setup, StopArgs(out, in, force, "1"));
    EXPECT_EQ(130, run.status) << "force " << force << "\n" << Lines(run);
    for (const std::string& line : run.lines)
      EXPECT_FALSE(StartsWith(line, "mirn-convert: ")) << "a summary: " << line;

    const std::vector<std::string> left = Tree(out);
    size_t renewed = 0;
    for (const std::string& name : left) {
      ASSERT_TRUE(StartsWith(name, "Screen (")) << "force " << force << ": " << name;
      const std::vector<uint8_t> bytes = ref::ReadWholeFile(out + "/" + name);
      const bool isNew = bytes == ref::ReadWholeFile(whole + "/" + name);
      const bool isOld = force && bytes == ref::ReadWholeFile(old + "/" + name);
      EXPECT_TRUE(isNew || isOld) << name << " is neither output whole";
      renewed += isNew;
    }
    EXPECT_GE(renewed, size_t(kStopAfter)) << "force " << force;
    // How many files the workers finish between the signal and its being
    // heard depends on the machine's load; that the run stopped does not.
    EXPECT_LT(renewed, size_t(kStopFiles)) << "force " << force;
    std::printf("[ figures  ] force %d: %zu outputs after a stop at %d (%d workers)\n", int(force),
                renewed, kStopAfter, kStopJobs);
    EXPECT_EQ(force ? size_t(kStopFiles) : renewed, left.size()) << "force " << force;
  }
}

// The shipped program neither holds the variable's name nor heeds it.
TEST(ConvertStop, TheShippedProgramHasNoSelfSignallingHook) {
  const std::vector<uint8_t> program = ref::ReadWholeFile(MIRN_CONVERT_PROGRAM);
  const std::string name = "MIRN_CONVERT_SIGNAL_AFTER";
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.end(), std::search(program.begin(), program.end(), name.begin(), name.end()));
  const std::string in = MakeStopFolder();
  const std::string out = Fresh("mirn_stop_shipped");
  RunSetup setup;
  setup.environment = {name + "=" + std::to_string(kStopAfter)};
  const RunResult run = RunWith(setup, StopArgs(out, in, false, "1"));
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ(size_t(kStopFiles), Tree(out).size());
}

// As nohup starts it: a hang-up ignored at the start stays ignored.
TEST(ConvertStop, AnIgnoredHangUpStaysIgnored) {
  const std::string in = MakeStopFolder();
  for (const bool ignored : {true, false}) {
    const std::string out = Fresh("mirn_hup_out");
    RunSetup setup;
    setup.stopping = true;
    setup.environment = {"MIRN_CONVERT_SIGNAL_AFTER=" + std::to_string(kStopAfter) + ",1"};
    setup.ignoreHangUp = ignored;
    const RunResult run = RunWith(setup, StopArgs(out, in, false, "1"));
    EXPECT_EQ(ignored ? 0 : 128 + SIGHUP, run.status) << Lines(run);
    if (ignored) {
      EXPECT_EQ(size_t(kStopFiles), Tree(out).size());
    }
  }
}

// The job count is bounded where the workers are made, whoever asks.
TEST(ConvertStop, MoreJobsThanWorkersCanBeAskedOfTheBatch) {
  const std::string in = Fresh("mirn_many_jobs");
  for (int i = 0; i < 300; ++i)
    Put(in + "/Screen [" + std::to_string(i) + "].scr", ref::RandomScreen(uint32_t(i)));
  ConvertOptions options;
  options.quiet = true;
  options.jobs = 1000;
  options.outputDir = Fresh("mirn_many_jobs_out");
  EXPECT_EQ(0, RunBatch(CollectInputFiles({in}, false), options));
  EXPECT_EQ(300u, Tree(options.outputDir).size());
}

// ---- Tapes among the screens --------------------------------------------------

std::vector<uint8_t> Tape(std::initializer_list<uint32_t> seeds) {
  std::vector<uint8_t> tape;
  AddTapLoader(&tape);
  int n = 0;
  for (uint32_t seed : seeds) AddTapScreen(&tape, "screen" + std::to_string(++n), ref::RandomScreen(seed));
  return tape;
}

std::vector<uint8_t> ConvertedScreen(uint32_t seed) {
  ConvertOptions options;
  ConvertScratch scratch;
  std::string reason;
  const std::vector<uint8_t> screen = ref::RandomScreen(seed);
  EXPECT_TRUE(ConvertScreenBytes(screen.data(), screen.size(), options, &scratch, &reason));
  return scratch.output;
}

// These need the container readers of core; with the placeholders every
// container reads as not of its format.
TEST(ConvertContainers, TheFirstScreenOrEveryOneNumberedNamedAfterTheTape) {
  const std::string dir = Fresh("mirn_tapes");
  Put(dir + "/Exolon (1987)(Hewson)[a].tap", Tape({71, 72, 73}));
  std::vector<uint8_t> lying = Tape({74});
  lying.resize(lying.size() - 10);  // its last block's length runs past the end
  Put(dir + "/Broken Tape v1.1.tap", lying);
  Put(dir + "/Cybernoid.tap", Tape({75}));

  const std::string out = Fresh("mirn_tapes_out");
  RunResult run = RunConvert({"-o", out, dir});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_EQ(2u, run.lines.size()) << Lines(run);
  EXPECT_TRUE(StartsWith(run.lines[0], dir + "/Broken Tape v1.1.tap: not a whole TAP file: "))
      << Lines(run);
  EXPECT_EQ("mirn-convert: 2 converted, 0 skipped, 1 failed", Summary(run));
  EXPECT_EQ((std::vector<std::string>{"Cybernoid.png", "Exolon (1987)(Hewson)[a].png"}), Tree(out));
  EXPECT_EQ(ConvertedScreen(71), ref::ReadWholeFile(out + "/Exolon (1987)(Hewson)[a].png"));

  const std::string all = Fresh("mirn_tapes_all");
  run = RunConvert({"-q", "--all", "-o", all, dir + "/Exolon (1987)(Hewson)[a].tap"});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Exolon (1987)(Hewson)[a]-1.png",
                                      "Exolon (1987)(Hewson)[a]-2.png",
                                      "Exolon (1987)(Hewson)[a]-3.png"}),
            Tree(all));
  for (uint32_t n = 1; n <= 3; ++n)
    EXPECT_EQ(ConvertedScreen(70 + n),
              ref::ReadWholeFile(all + "/Exolon (1987)(Hewson)[a]-" + std::to_string(n) + ".png"));

  // With --all a tape that lies after two screens gives both, and is reported;
  // it is counted once, as converted, as it is without --all.
  std::vector<uint8_t> cut = Tape({76, 77, 78});
  cut.resize(cut.size() - 10);
  Put(dir + "/Exolon (1987)(Hewson)[b].tap", cut);
  const std::string some = Fresh("mirn_tapes_some");
  run = RunConvert({"--all", "-o", some, dir + "/Exolon (1987)(Hewson)[b].tap"});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("mirn-convert: 1 converted, 0 skipped, 0 failed", Summary(run));
  ASSERT_EQ(2u, run.lines.size()) << Lines(run);
  EXPECT_TRUE(StartsWith(run.lines[0], dir + "/Exolon (1987)(Hewson)[b].tap: not a whole TAP file: "))
      << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Exolon (1987)(Hewson)[b]-1.png",
                                      "Exolon (1987)(Hewson)[b]-2.png"}),
            Tree(some));
}

// A collection of one game in its forms converts whole, by the documented
// rule: the screen file keeps the name, the others are named after their
// whole names; the same on every run, and letters compare without case.
TEST(ConvertContainers, AScreenTapeAndSnapshotOfOneNameAreEachKept) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> tree;
  } cases[] = {
      {{"-q"}, {"EXOLON.tap", "Exolon.png", "Exolon.scr", "EXOLON.tap.png"}},
      {{"-q", "--all"},
       {"EXOLON.tap", "Exolon-2.png", "Exolon-2.scr", "Exolon.png", "Exolon.scr",
        "EXOLON.tap-1.png", "EXOLON.tap-2.png"}},
  };
  for (const auto& c : cases) {
    const std::string dir = Fresh("mirn_tape_clash");
    Put(dir + "/Exolon.scr", ref::RandomScreen(81));
    Put(dir + "/EXOLON.tap", Tape({82, 83}));
    const bool all = c.args.size() > 1;
    if (all) Put(dir + "/Exolon-2.scr", ref::RandomScreen(84));
    std::vector<std::string> args = c.args;
    args.push_back(dir);
    for (int round = 0; round < 2; ++round) {
      const RunResult run = RunConvert(round == 0 ? args : std::vector<std::string>{"-q", "--force", dir});
      EXPECT_EQ(0, run.status) << Lines(run);
      EXPECT_TRUE(run.lines.empty()) << Lines(run);
      if (round == 1 && all) break;
      std::vector<std::string> want = c.tree;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(want, Tree(dir)) << "round " << round;
    }
    EXPECT_EQ(ConvertedScreen(81), ref::ReadWholeFile(dir + "/Exolon.png"));
    if (all) {
      EXPECT_EQ(ConvertedScreen(84), ref::ReadWholeFile(dir + "/Exolon-2.png"));
      EXPECT_EQ(ConvertedScreen(82), ref::ReadWholeFile(dir + "/EXOLON.tap-1.png"));
      EXPECT_EQ(ConvertedScreen(83), ref::ReadWholeFile(dir + "/EXOLON.tap-2.png"));
    } else {
      EXPECT_EQ(ConvertedScreen(82), ref::ReadWholeFile(dir + "/EXOLON.tap.png"));
    }
  }
}

// -r -o keeps the folder tree, so that x/title.scr and y/title.scr both convert.
TEST(ConvertContainers, RecursiveIntoAnOutputFolderKeepsTheTree) {
  const std::string dir = Fresh("mirn_tree");
  fs::create_directories(dir + "/Games (A-M)/Side [B]");
  fs::create_directories(dir + "/Games (N-Z)");
  Put(dir + "/Games (A-M)/title.scr", ref::RandomScreen(1));
  Put(dir + "/Games (A-M)/Side [B]/title.scr", ref::RandomScreen(2));
  Put(dir + "/Games (N-Z)/title.scr", ref::RandomScreen(3));
  const std::string out = Fresh("mirn_tree_out");
  const RunResult run = RunConvert({"-q", "-r", "-o", out, dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Games (A-M)", "Games (A-M)/Side [B]",
                                      "Games (A-M)/Side [B]/title.png", "Games (A-M)/title.png",
                                      "Games (N-Z)", "Games (N-Z)/title.png"}),
            Tree(out));
  EXPECT_EQ(ConvertedScreen(2), ref::ReadWholeFile(out + "/Games (A-M)/Side [B]/title.png"));
  EXPECT_EQ(ConvertedScreen(3), ref::ReadWholeFile(out + "/Games (N-Z)/title.png"));
}

// ---- The terminal ---------------------------------------------------------------

// Under a terminal of few columns: every drawing of the bar fits in one line,
// which is the only way a line is rewritten in place.
TEST(ConvertTerminal, TheProgressBarFitsTheTerminalWidth) {
  const std::string in = Fresh("mirn_narrow");
  for (int i = 0; i < 150; ++i)
    Put(in + "/Screen (" + std::to_string(i) + ") [v1.0].scr", ref::RandomScreen(uint32_t(i)));
  for (const int columns : {40, 60}) {
    const std::string out = Fresh("mirn_narrow_out");
    const RunResult shown = RunOther(
        {"sh", "-c",
         "script -qec \"stty cols $0 rows 24; exec '$1' -j 1 --scale 4 -o '$2' '$3'\" /dev/null",
         std::to_string(columns), MIRN_CONVERT_PROGRAM, out, in});
    EXPECT_EQ(0, shown.status) << shown.out;
    size_t drawings = 0;
    const std::string clear = "\r\033[K";
    for (size_t at = shown.out.find(clear); at != std::string::npos;) {
      const size_t from = at + clear.size();
      const size_t next = shown.out.find_first_of("\r\n", from);
      const std::string drawn = shown.out.substr(from, next == std::string::npos ? std::string::npos : next - from);
      if (drawn.find("files/s") != std::string::npos) {
        ++drawings;
        EXPECT_LT(drawn.size(), size_t(columns)) << columns << " columns: " << drawn;
      }
      at = shown.out.find(clear, from);
    }
    EXPECT_GT(drawings, 0u) << "no progress drawn under a terminal";
  }
}

// The default number of workers follows the cores the process may use.
TEST(ConvertTerminal, TheDefaultJobsAreTheCoresOfTheAffinityMask) {
  for (const char* cores : {"0", "0,1"}) {
    const RunResult run = RunOther({"taskset", "-c", cores, MIRN_CONVERT_PROGRAM, "--help"});
    EXPECT_EQ(0, run.status);
    const std::string want = std::string("[1 - 256]=") + (cores[1] ? "2" : "1") + "\n";
    EXPECT_NE(std::string::npos, run.out.find(want)) << cores << "\n" << run.out;
  }
}

// ---- The help -----------------------------------------------------------------

TEST(ConvertHelp, NamesEveryFormOfTheRegistryAndEveryContainer) {
  const RunResult run = RunConvert({"--help"});
  EXPECT_EQ(0, run.status);
  const std::string& help = run.out;
  size_t count = 0;
  const ScreenFormat* const* forms = ScreenFormats(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i)
    EXPECT_NE(std::string::npos, help.find(std::string("  ") + forms[i]->name + " ")) << forms[i]->name;
  for (const char* word : {"tap", "tzx", "trd", "scl", "sna", "z80", "zip", "7z"})
    EXPECT_NE(std::string::npos, help.find(word)) << word;
}

}  // namespace
