// The real mirn-convert on folders as collections hold them: every form among
// non-screens, links, clashing names and outputs that cannot be written; exit
// status, messages, what is written and what is left alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/host_command.h"
#include "tests/support/reference_forms.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int status;
  std::vector<std::string> lines;  // stderr
};

// Runs the program with these arguments (no shell), stderr captured.
RunResult RunConvert(const std::vector<std::string>& args) {
  const std::string errPath = ref::ScratchFolder() + "mirn_convert_stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<char*> argv;
  std::string program = MIRN_CONVERT_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  RunResult run{-1, {}};
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  const std::vector<uint8_t> err = ref::ReadWholeFile(errPath);
  std::istringstream in(std::string(err.begin(), err.end()));
  for (std::string line; std::getline(in, line);) run.lines.push_back(line);
  return run;
}

std::string Fresh(const std::string& name) {
  const std::string dir = ref::ScratchFolder() + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  if (!bytes.empty()) {
    EXPECT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
  }
  EXPECT_EQ(0, std::fclose(f)) << path;
}

// Every file name under a folder, relative, sorted.
std::vector<std::string> Tree(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string());
  std::sort(names.begin(), names.end());
  return names;
}

bool HasLine(const RunResult& run, const std::string& line) {
  return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

std::string Lines(const RunResult& run) {
  std::string all;
  for (const auto& l : run.lines) all += l + "\n";
  return all;
}

// A folder of every form, wrapped and bare, among the things a real collection holds.
struct Collection {
  std::string in;
  std::vector<std::string> screens;  // inputs that must convert, relative to in
  std::vector<uint8_t> keep;         // the content of an output that exists already
};

Collection MakeCollection(const std::string& name) {
  Collection c;
  c.in = Fresh(name);
  const auto put = [&](const std::string& file, const std::vector<uint8_t>& bytes, bool screen) {
    Put(c.in + "/" + file, bytes);
    if (screen) c.screens.push_back(file);
  };
  put("Manic Miner (1983)(Bug-Byte)[a].scr", ref::RandomBody(ref::Kind::kStandard, 1), true);
  put("R-Type (1988)(Activision)[t +2].scr", ref::RandomBody(ref::Kind::kHiColour, 2), true);
  put("Ёжик в тумане (1990).$c", ref::Hobeta(ref::RandomBody(ref::Kind::kStandard, 3)), true);
  put("Bitmap & Only v1.0.1.scr", ref::RandomBody(ref::Kind::kBitmapOnly, 4), true);
  put("ULAplus Demo + Palette (2010).scr", ref::RandomBody(ref::Kind::kUlaPlus, 5), true);
  put("Hi-Res Title (Timex)(1985).scr", ref::RandomBody(ref::Kind::kHiRes, 6), true);
  put("Giga Screen [demo] (1997).scr", ref::RandomBody(ref::Kind::kGiga, 7), true);
  put("Head Over Heels (1987)(Ocean).+3", ref::Plus3Dos(ref::RandomBody(ref::Kind::kStandard, 8)),
      true);
  put("Wrapped ULAplus.$c", ref::Hobeta(ref::RandomBody(ref::Kind::kUlaPlus, 9)), true);
  fs::create_directories(c.in + "/sub folder (disk 2)");
  put("sub folder (disk 2)/Deep Screen.scr", ref::RandomBody(ref::Kind::kStandard, 10), true);

  put("read me.txt", std::vector<uint8_t>(7000, 'x'), false);
  put("empty.scr", {}, false);
  std::vector<uint8_t> badHobeta = ref::Hobeta(ref::RandomScreen(11));
  badHobeta[13] = 0x01;
  put("bad header.$c", badHobeta, false);
  // Two inputs that map to one output: the second in name order is reported.
  put("Twin.$c", ref::Hobeta(ref::RandomScreen(12)), true);
  put("Twin.scr", ref::RandomScreen(13), false);

  fs::create_symlink("Manic Miner (1983)(Bug-Byte)[a].scr", c.in + "/link to manic.scr");
  c.screens.push_back("link to manic.scr");
  fs::create_symlink("nowhere.scr", c.in + "/dangling.scr");
  fs::create_directory_symlink(".", c.in + "/loop");
  return c;
}

std::string Stem(const std::string& name) {
  return fs::path(name).filename().replace_extension("").string();
}

TEST(ConvertBatch, FolderOfEveryFormAmongNonScreensLinksAndClashes) {
  const Collection c = MakeCollection("mirn_batch_in");
  const std::string out = Fresh("mirn_batch_out");
  const std::vector<uint8_t> keep = {'k', 'e', 'e', 'p'};
  Put(out + "/Jet Set Willy (1984).png", keep);
  Put(c.in + "/Jet Set Willy (1984).scr", ref::RandomScreen(14));

  const RunResult run = RunConvert({"-r", "-j", "3", "-o", out, c.in});
  EXPECT_EQ(1, run.status) << Lines(run);
  const std::string& in = c.in;
  EXPECT_TRUE(HasLine(run, in + "/read me.txt: not a screen: 7000 bytes")) << Lines(run);
  EXPECT_TRUE(HasLine(run, in + "/empty.scr: not a screen: 0 bytes")) << Lines(run);
  EXPECT_TRUE(HasLine(run, in + "/bad header.$c: not a screen: 6929 bytes")) << Lines(run);
  EXPECT_TRUE(
      HasLine(run, in + "/Twin.scr: " + out + "/Twin.png is also the output of " + in + "/Twin.$c"))
      << Lines(run);
  EXPECT_TRUE(HasLine(run, in + "/dangling.scr: cannot read: No such file or directory"))
      << Lines(run);
  EXPECT_TRUE(HasLine(run, in + "/Jet Set Willy (1984).scr: " + out +
                               "/Jet Set Willy (1984).png exists (--force replaces it)"))
      << Lines(run);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(0u, run.lines.back().find("mirn-convert: " + std::to_string(c.screens.size()) +
                                      " converted, 5 skipped, 1 failed, in "))
      << Lines(run);
  EXPECT_EQ(5u + 1u + 1u, run.lines.size()) << Lines(run);  // five skipped, one failed, the summary

  std::set<std::string> want = {"Jet Set Willy (1984).png"};
  for (const std::string& s : c.screens) want.insert(Stem(s) + ".png");
  const std::vector<std::string> got = Tree(out);
  EXPECT_EQ(std::vector<std::string>(want.begin(), want.end()), got);
  EXPECT_EQ(keep, ref::ReadWholeFile(out + "/Jet Set Willy (1984).png"));
  // The loop link was not followed: the deep screen is there once, flat.
  for (const std::string& name : got) EXPECT_GT(fs::file_size(out + "/" + name), 0u) << name;
}

// Messages come in input order, so a run's stderr does not depend on -j.
TEST(ConvertBatch, OutputsAndMessagesAreTheSameForEveryNumberOfWorkers) {
  const Collection c = MakeCollection("mirn_jobs_in");
  for (const char* format : {"png", "bmp", "gif"}) {
    std::vector<std::string> firstTree, firstLines;
    std::vector<std::vector<uint8_t>> firstBytes;
    for (const char* jobs : {"1", "2", "16"}) {
      const std::string out = Fresh("mirn_jobs_out");
      RunResult run =
          RunConvert({"-q", "-r", "-f", format, "-j", jobs, "--scale", "2", "-o", out, c.in});
      EXPECT_EQ(1, run.status);
      std::vector<std::string> tree = Tree(out);
      std::vector<std::vector<uint8_t>> bytes;
      for (const auto& name : tree) bytes.push_back(ref::ReadWholeFile(out + "/" + name));
      if (firstTree.empty()) {
        firstTree = tree, firstBytes = bytes, firstLines = run.lines;
        EXPECT_EQ(c.screens.size(), tree.size()) << format;
        continue;
      }
      EXPECT_EQ(firstTree, tree) << format << " -j " << jobs;
      EXPECT_TRUE(firstBytes == bytes) << format << " -j " << jobs;
      EXPECT_EQ(firstLines, run.lines) << format << " -j " << jobs;
    }
  }
}

TEST(ConvertBatch, BesideTheInputsAndThenNothingIsOverwrittenWithoutForce) {
  const std::string dir = Fresh("mirn_beside");
  Put(dir + "/Manic Miner (1983)(Bug-Byte)[a].scr", ref::RandomScreen(1));
  Put(dir + "/R-Type (1988)(Activision)[t +2].scr", ref::RandomScreen(2));
  RunResult run = RunConvert(
      {dir + "/Manic Miner (1983)(Bug-Byte)[a].scr", dir + "/R-Type (1988)(Activision)[t +2].scr"});
  EXPECT_EQ(0, run.status) << Lines(run);
  ASSERT_EQ(1u, run.lines.size()) << Lines(run);
  EXPECT_EQ(0u, run.lines[0].find("mirn-convert: 2 converted, 0 skipped, 0 failed, in "));
  EXPECT_EQ(std::string::npos, run.lines[0].find('\r')) << "no progress bar off a terminal";

  const std::string png = dir + "/R-Type (1988)(Activision)[t +2].png";
  const std::vector<uint8_t> first = ref::ReadWholeFile(png);
  Put(dir + "/R-Type (1988)(Activision)[t +2].scr", ref::RandomScreen(3));
  run = RunConvert({"-q", dir + "/R-Type (1988)(Activision)[t +2].scr"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(first, ref::ReadWholeFile(png));
  run = RunConvert({"-q", "--force", dir + "/R-Type (1988)(Activision)[t +2].scr"});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_TRUE(run.lines.empty()) << Lines(run);
  EXPECT_NE(first, ref::ReadWholeFile(png));
}

TEST(ConvertBatch, AScreenNamedLikeItsOwnOutputIsNeverReplacedByIt) {
  const std::string dir = Fresh("mirn_self");
  const std::vector<uint8_t> screen = ref::RandomScreen(4);
  Put(dir + "/Knight Lore (1984)(Ultimate).png", screen);
  Put(dir + "/Alien 8.bmp", screen);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-q", "--force", dir + "/Knight Lore (1984)(Ultimate).png"},
        std::vector<std::string>{"-q", "--force", "-f", "bmp", dir + "/Alien 8.bmp"},
        std::vector<std::string>{"-q", "--force", "-o", dir,
                                 dir + "/Knight Lore (1984)(Ultimate).png"}}) {
    const RunResult run = RunConvert(args);
    EXPECT_EQ(1, run.status) << Lines(run);
    ASSERT_EQ(1u, run.lines.size()) << Lines(run);
    EXPECT_NE(std::string::npos, run.lines[0].find("is its own output")) << Lines(run);
  }
  // Without --force it is an existing output like any other.
  const RunResult run = RunConvert({"-q", dir + "/Knight Lore (1984)(Ultimate).png"});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_NE(std::string::npos, Lines(run).find("exists (--force replaces it)")) << Lines(run);
  EXPECT_EQ(screen, ref::ReadWholeFile(dir + "/Knight Lore (1984)(Ultimate).png"));
  EXPECT_EQ(screen, ref::ReadWholeFile(dir + "/Alien 8.bmp"));
}

// Root may write anywhere chmod allows nothing, so these outputs fail for reasons
// that hold for root too: a folder under a regular file, and a folder in the
// place of the output file.
TEST(ConvertBatch, UnwritableOutputsAreReportedAndLeaveNoFiles) {
  const std::string dir = Fresh("mirn_unwritable");
  Put(dir + "/Dizzy (1987).scr", ref::RandomScreen(1));
  Put(dir + "/a file", {'x'});
  RunResult run = RunConvert({"-q", "-o", dir + "/a file/out", dir + "/Dizzy (1987).scr"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::vector<std::string>{dir + "/Dizzy (1987).scr: cannot write " + dir +
                                     "/a file/out/Dizzy (1987).png: Not a directory"},
            run.lines);

  fs::create_directory(dir + "/Dizzy (1987).png");
  run = RunConvert({"-q", "--force", dir + "/Dizzy (1987).scr"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::vector<std::string>{dir + "/Dizzy (1987).scr: cannot write " + dir +
                                     "/Dizzy (1987).png: Is a directory"},
            run.lines);
  EXPECT_EQ((std::vector<std::string>{"Dizzy (1987).png", "Dizzy (1987).scr", "a file"}),
            Tree(dir));
}

TEST(ConvertBatch, UsageErrorsExitWithTwo) {
  const std::string dir = Fresh("mirn_usage");
  Put(dir + "/s.scr", ref::RandomScreen(1));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--scale", "0", dir + "/s.scr"},
      {"--scale", "5", dir + "/s.scr"},
      {"--palette", "4", dir + "/s.scr"},
      {"-f", "tiff", dir + "/s.scr"},
      {"--flash", "blink", dir + "/s.scr"},
      {"-j", "0", dir + "/s.scr"},
      {"--no-such-option", dir + "/s.scr"},
  };
  for (const auto& args : cases) {
    const RunResult run = RunConvert(args);
    EXPECT_EQ(2, run.status) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(run.lines.empty());
  }
  EXPECT_EQ(std::vector<std::string>{"s.scr"}, Tree(dir));
  EXPECT_EQ(0, RunConvert({"--help"}).status);
}

// A run stopped by a signal part way leaves complete outputs and no temporary files.
TEST(ConvertBatch, InterruptedRunLeavesNoPartialFiles) {
  const std::string in = Fresh("mirn_stop_in");
  for (int i = 0; i < 3000; ++i)
    Put(in + "/Screen (" + std::to_string(i) + ") [v1.0].scr", ref::RandomScreen(uint32_t(i)));
  const std::string whole = Fresh("mirn_stop_whole");
  ASSERT_EQ(0, RunConvert({"-q", "-j", "4", "--scale", "4", "-o", whole, in}).status);

  const std::string out = Fresh("mirn_stop_out");
  std::vector<std::string> args = {
      MIRN_CONVERT_PROGRAM, "-q", "-j", "4", "--scale", "4", "-o", out, in};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(0, posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ));
  // Stop it once some outputs exist, well before the end.
  for (int i = 0; i < 2000 && std::distance(fs::directory_iterator(out), {}) < 20; ++i)
    usleep(1000);
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);

  const std::vector<std::string> done = Tree(out);
  EXPECT_LT(done.size(), 3000u) << "the run ended before it was stopped";
  for (const std::string& name : done) {
    EXPECT_EQ(0u, name.find("Screen (")) << name;
    EXPECT_EQ(ref::ReadWholeFile(whole + "/" + name), ref::ReadWholeFile(out + "/" + name)) << name;
  }
}

}  // namespace
