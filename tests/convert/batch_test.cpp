// The real mirn-convert on folders as collections hold them: every form among
// non-screens, links, clashing names and outputs that cannot be written; exit
// status, messages, what is written and what is left alone.
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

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
  // Two inputs that map to one output: the second in name order is named
  // after its whole name.
  put("Twin.$c", ref::Hobeta(ref::RandomScreen(12)), true);
  put("Twin.scr", ref::RandomScreen(13), true);

  // The same file under a second name is one input, converted once.
  fs::create_symlink("Manic Miner (1983)(Bug-Byte)[a].scr", c.in + "/link to manic.scr");
  fs::create_symlink("nowhere.scr", c.in + "/dangling.scr");
  fs::create_directory_symlink(".", c.in + "/loop");
  return c;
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
  // The text file, the empty one and the one with a bad header are passed over
  // without a line: a collection is full of such files; the output that exists
  // is counted, not told.
  EXPECT_TRUE(HasLine(run, in + "/dangling.scr: cannot read: No such file or directory"))
      << Lines(run);
  EXPECT_TRUE(HasLine(run, in + "/link to manic.scr: the same file as " + in +
                               "/Manic Miner (1983)(Bug-Byte)[a].scr, converted once"))
      << Lines(run);
  EXPECT_EQ("mirn-convert: " + std::to_string(c.screens.size()) +
                " converted, 0 skipped, 1 failed, 1 output exists already (--force replaces it), "
                "1 other name of a file converted once, 3 other files passed over",
            Summary(run));
  EXPECT_EQ(1u + 1u + 1u, run.lines.size()) << Lines(run);

  std::set<std::string> want = {"Jet Set Willy (1984).png", "Twin.scr.png"};
  for (const std::string& s : c.screens)
    if (s != "Twin.scr") want.insert(fs::path(s).replace_extension(".png").string());
  want.insert("sub folder (disk 2)");
  const std::vector<std::string> got = Tree(out);
  EXPECT_EQ(std::vector<std::string>(want.begin(), want.end()), got);
  EXPECT_EQ(keep, ref::ReadWholeFile(out + "/Jet Set Willy (1984).png"));
  // The loop link was not followed: the deep screen is there once, in its folder.
  for (const std::string& name : got) {
    if (fs::is_regular_file(out + "/" + name)) {
      EXPECT_GT(fs::file_size(out + "/" + name), 0u) << name;
    }
  }
}

// Messages come in input order, so a run's stderr does not depend on -j; nor
// do the names the plan gives, reading files side by side (-f scr reads each
// screen's form).
TEST(ConvertBatch, OutputsAndMessagesAreTheSameForEveryNumberOfWorkers) {
  const Collection c = MakeCollection("mirn_jobs_in");
  for (const char* format : {"png", "bmp", "gif", "scr"}) {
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
        EXPECT_EQ(c.screens.size() + 1, tree.size()) << format;  // and the subfolder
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
  // A run over converted files: one summary line, nothing replaced.
  run = RunConvert({dir});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("mirn-convert: 0 converted, 0 skipped, 0 failed, 2 outputs exist already (--force "
            "replaces them), 2 other files passed over",
            Summary(run));
  EXPECT_EQ(1u, run.lines.size()) << Lines(run);
  EXPECT_EQ(first, ref::ReadWholeFile(png));
  run = RunConvert({"-q", "--force", dir + "/R-Type (1988)(Activision)[t +2].scr"});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_TRUE(run.lines.empty()) << Lines(run);
  EXPECT_NE(first, ref::ReadWholeFile(png));
}

// --update converts an input newer than its output, and one without; the rest
// are counted as up to date.
TEST(ConvertBatch, UpdateConvertsOnlyInputsNewerThanTheirOutputs) {
  const std::string dir = Fresh("mirn_update");
  const char* const names[] = {"Manic Miner (1983)(Bug-Byte)[a].scr", "R-Type v1.2 (1988).scr",
                               "Head & Heels.final.scr"};
  for (uint32_t i = 0; i < 3; ++i) Put(dir + "/" + names[i], ref::RandomScreen(i + 1));
  ASSERT_EQ(0, RunConvert({"-q", dir}).status);
  const std::string rtype = dir + "/R-Type v1.2 (1988).png";
  const std::vector<uint8_t> old = ref::ReadWholeFile(rtype);
  const std::string manic = dir + "/Manic Miner (1983)(Bug-Byte)[a].png";
  const std::vector<uint8_t> manicBefore = ref::ReadWholeFile(manic);
  // The input changes after its output was made; another output goes away.
  Put(dir + "/R-Type v1.2 (1988).scr", ref::RandomScreen(9));
  const fs::file_time_type later = fs::last_write_time(rtype) + std::chrono::seconds(5);
  fs::last_write_time(dir + "/R-Type v1.2 (1988).scr", later);
  fs::remove(dir + "/Head & Heels.final.png");
  Put(manic, {'o', 'l', 'd'});
  fs::last_write_time(manic, later + std::chrono::seconds(5));
  const RunResult run = RunConvert({"--update", dir});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("mirn-convert: 2 converted, 0 skipped, 0 failed, 1 up to date, 2 other files passed "
            "over",
            Summary(run));
  EXPECT_NE(old, ref::ReadWholeFile(rtype));
  EXPECT_TRUE(fs::exists(dir + "/Head & Heels.final.png"));
  // Newer than its input: left as it is, whatever it holds.
  EXPECT_EQ((std::vector<uint8_t>{'o', 'l', 'd'}), ref::ReadWholeFile(manic));
  EXPECT_NE(manicBefore, ref::ReadWholeFile(manic));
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
  // Without --force it is told the same, not that --force would replace it.
  const RunResult run = RunConvert({"-q", dir + "/Knight Lore (1984)(Ultimate).png"});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_EQ(std::vector<std::string>{dir + "/Knight Lore (1984)(Ultimate).png: is its own output " +
                                     dir + "/Knight Lore (1984)(Ultimate).png"},
            run.lines);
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
  // A bad output folder is told once, before any work.
  RunResult run = RunConvert({"-o", dir + "/a file/out", dir + "/Dizzy (1987).scr"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(std::vector<std::string>{"mirn-convert: cannot write to " + dir +
                                     "/a file/out: Not a directory"},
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

}  // namespace
