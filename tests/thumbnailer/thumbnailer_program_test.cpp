// The real mirn-thumbnailer as a file manager runs it, a separate process on
// files in folders of the test's own: the PNG it writes by path and by URI at
// each side, and the runs that must write nothing and leave OUTPUT as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/reference_forms.h"
#include "tests/thumbnailer/thumbnailer_support.h"

namespace {

using thumbtest::FileUri;
using thumbtest::FolderNames;
using thumbtest::ProgramRun;
using thumbtest::ReadPng;
using thumbtest::RunThumbnailer;
using vref::Form;

TEST(ThumbnailerProgram, WritesTheScreenAtEachSideByPathAndByUri) {
  const std::string folder = thumbtest::FreshFolder("Сборник [1985] & co.");
  const std::string input = folder + "Manic Miner [v1.1] (1983).final.scr";
  const Bytes screen = ref::RandomScreen(401);
  ASSERT_TRUE(ref::WriteWholeFile(input, screen));
  for (int side : {128, 256, 512}) {
    for (bool uri : {false, true}) {
      SCOPED_TRACE(std::to_string(side) + (uri ? " by URI" : " by path"));
      const std::string output = folder + "thumb " + std::to_string(side) + ".png";
      const ProgramRun run =
          RunThumbnailer({"-s", std::to_string(side), uri ? FileUri(input) : input, output});
      ASSERT_EQ(0, run.status) << run.err;
      EXPECT_EQ("", run.err);
      const ReadPng png = thumbtest::DecodePng(ref::ReadWholeFile(output));
      ASSERT_TRUE(png.read);
      tref::Size size;
      const std::vector<uint32_t> want =
          thumbtest::ReferenceThumbnail(Form::kStandard, screen, side, &size);
      ASSERT_EQ(size.width, png.width);
      ASSERT_EQ(size.height, png.height);
      const int largest = tref::LargestDifference(png.pixels, want);
      if (side >= 256) {
        EXPECT_EQ(0, largest);
      } else {
        EXPECT_LE(largest, 1);
        EXPECT_GE(largest, 0);
      }
    }
  }
  EXPECT_EQ(4u, FolderNames(folder).size()) << "the input and three thumbnails, nothing else";
}

TEST(ThumbnailerProgram, ReplacesAnOutputThereWhole) {
  const std::string folder = thumbtest::FreshFolder("replace");
  const std::string input = folder + "Atic Atac.scr", output = folder + "out.png";
  ASSERT_TRUE(ref::WriteWholeFile(input, ref::RandomScreen(402)));
  ASSERT_TRUE(ref::WriteWholeFile(output, Bytes(100000, 'o')));
  const ProgramRun run = RunThumbnailer({"-s", "256", input, output});
  ASSERT_EQ(0, run.status) << run.err;
  const ReadPng png = thumbtest::DecodePng(ref::ReadWholeFile(output));
  EXPECT_TRUE(png.read);
  EXPECT_EQ(256, png.width);
  EXPECT_EQ((std::set<std::string>{"Atic Atac.scr", "out.png"}), FolderNames(folder));
}

// Each run that cannot draw ends with 1, says why on one line naming the file,
// and leaves OUTPUT as it was (here a file there before) and nothing beside it.
TEST(ThumbnailerProgram, ARunThatCannotDrawWritesNothing) {
  const std::string folder = thumbtest::FreshFolder("nothing");
  Bytes screensaver = ref::RandomScreen(403);
  screensaver[0] = 'M';
  screensaver[1] = 'Z';
  Bytes brokenTape =
      MakeTap({MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(44)});
  brokenTape.resize(brokenTape.size() - 100);
  ASSERT_TRUE(ref::WriteWholeFile(folder + "Starfield.scr", screensaver));
  ASSERT_TRUE(ref::WriteWholeFile(folder + "Broken [cut].tap", brokenTape));
  ASSERT_TRUE(ref::WriteWholeFile(folder + "notes.scr", Bytes(500, 'n')));
  ASSERT_TRUE(ref::WriteWholeFile(folder + "good.scr", ref::RandomScreen(404)));
  std::filesystem::create_directories(folder + "Games.tap");
  ASSERT_EQ(0, mkfifo((folder + "pipe.scr").c_str(), 0600));
  const Bytes before(12345, 'b');
  struct Case {
    const char* what;
    std::string input, output;
  };
  const Case cases[] = {
      {"a screensaver", folder + "Starfield.scr", folder + "out.png"},
      {"a broken tape", FileUri(folder + "Broken [cut].tap"), folder + "out.png"},
      {"a file of no screen", folder + "notes.scr", folder + "out.png"},
      {"a missing file", folder + "missing.scr", folder + "out.png"},
      {"a folder", folder + "Games.tap", folder + "out.png"},
      {"a pipe that no one writes", folder + "pipe.scr", folder + "out.png"},
      {"another machine's file", "file://elsewhere" + folder + "good.scr", folder + "out.png"},
      {"an output folder that is not there", folder + "good.scr", folder + "none/out.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(ref::WriteWholeFile(folder + "out.png", before));
    const std::set<std::string> names = FolderNames(folder);
    const ProgramRun run = RunThumbnailer({"-s", "256", c.input, c.output});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(0u, run.err.rfind("mirn-thumbnailer: ", 0)) << run.err;
    EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
    EXPECT_EQ(before, ref::ReadWholeFile(folder + "out.png"));
    EXPECT_EQ(names, FolderNames(folder));
  }
}

// A write that fails part way, as on a full disk: OUTPUT stays as it was and
// the part written is gone.
TEST(ThumbnailerProgram, AWriteThatFailsPartWayLeavesOutputAsItWas) {
  const std::string folder = thumbtest::FreshFolder("full");
  const std::string input = folder + "Dizzy.scr", output = folder + "out.png";
  ASSERT_TRUE(ref::WriteWholeFile(input, ref::RandomScreen(405)));
  const Bytes before(20, 'b');
  ASSERT_TRUE(ref::WriteWholeFile(output, before));
  thumbtest::RunLimits limits;
  limits.fileBytes = 1000;
  const ProgramRun run = RunThumbnailer({"-s", "512", input, output}, limits);
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find(output)) << run.err;
  EXPECT_EQ(before, ref::ReadWholeFile(output));
  EXPECT_EQ((std::set<std::string>{"Dizzy.scr", "out.png"}), FolderNames(folder));
}

TEST(ThumbnailerProgram, UsageHelpAndVersion) {
  const ProgramRun bad = RunThumbnailer({"in.scr", "out.png"});
  EXPECT_EQ(2, bad.status);
  EXPECT_NE(std::string::npos, bad.err.find("usage: mirn-thumbnailer -s SIZE INPUT OUTPUT"))
      << bad.err;
  const ProgramRun help = RunThumbnailer({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_NE(std::string::npos, help.out.find("-s, --size SIZE")) << help.out;
  const ProgramRun version = RunThumbnailer({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ(std::string("mirn-thumbnailer ") + MIRN_VERSION + "\n", version.out);
}

}  // namespace
