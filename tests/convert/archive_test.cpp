// Archives as collections come: zip, 7z, tar and tar.gz made by their own
// programs, holding screens among other files, two members of one name,
// members named to climb out of the output folder, damage and a member that
// inflates past any screen.
#include <set>
#include <string>
#include <vector>

#include <algorithm>

#include "convert/batch.h"
#include "core/container.h"
#include "core/forms/screen_format.h"
#include "tests/convert/run_convert.h"

namespace {

using namespace convert_test;

std::vector<uint8_t> ConvertedScreen(const std::vector<uint8_t>& screen) {
  ConvertOptions options;
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(ConvertScreenBytes(screen.data(), screen.size(), options, &scratch, &reason));
  return scratch.output;
}

// Runs a shell command line with its arguments ($1, $2...), from the folder given.
int Shell(const std::string& folder, const std::string& line,
          const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sh", "-c", "cd \"$0\" && " + line, folder};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult run = RunOther(argv);
  EXPECT_EQ(0, run.status) << line << "\n" << Lines(run);
  return run.status;
}

const char* const kMembers[] = {
    "Manic Miner (1983)(Bug-Byte)[a].scr",
    "Disk 1/Twin.scr",
    "Disk 2/Twin.scr",
    "Screen v1.2 (x)",
    "read me (first).txt",
    "Docs & Notes/Title.scr",  // too large to be a screen
};

struct Packer {
  const char* extension;
  const char* line;  // packs "$@" into ../$1 from the source folder
};

const Packer kPackers[] = {
    {".zip", "out=\"$1\"; shift; zip -q \"../$out\" \"$@\""},
    {".7z", "out=\"$1\"; shift; 7z a -bso0 -bsp0 \"../$out\" \"$@\""},
    {".tar", "out=\"$1\"; shift; tar -cf \"../$out\" \"$@\""},
    {".tar.gz", "out=\"$1\"; shift; tar -czf \"../$out\" \"$@\""},
};

TEST(ConvertArchives, MembersAreConvertedAsFilesFoundInAFolder) {
  for (const Packer& packer : kPackers) {
    const std::string root = Fresh("mirn_archive");
    const std::string src = root + "/src";
    fs::create_directories(src + "/Disk 1");
    fs::create_directories(src + "/Disk 2");
    fs::create_directories(src + "/Docs & Notes");
    const std::vector<uint8_t> manic = ref::RandomScreen(1), twin1 = ref::RandomScreen(2),
                               twin2 = ref::RandomScreen(3), bare = ref::RandomScreen(4);
    Put(src + "/" + kMembers[0], manic);
    Put(src + "/" + kMembers[1], twin1);
    Put(src + "/" + kMembers[2], twin2);
    Put(src + "/" + kMembers[3], bare);
    Put(src + "/" + kMembers[4], std::vector<uint8_t>(900, 't'));
    Put(src + "/" + kMembers[5], std::vector<uint8_t>(300000, 's'));
    const std::string archive = std::string("Collection (1984) [v1.0] & More") + packer.extension;
    std::vector<std::string> args = {archive};
    for (const char* m : kMembers) args.push_back(m);
    ASSERT_EQ(0, Shell(src, packer.line, args)) << packer.extension;
    fs::remove_all(src);

    const std::string out = root + "/out";
    const RunResult run = RunConvert({"-o", out, root});
    EXPECT_EQ(0, run.status) << packer.extension << "\n" << Lines(run);
    ASSERT_EQ(1u, run.lines.size()) << packer.extension << "\n" << Lines(run);
    EXPECT_EQ("mirn-convert: 4 converted, 0 skipped, 0 failed, 2 other files passed over",
              Summary(run))
        << packer.extension;
    // Both twins are kept: the first the archive holds has the name, the other
    // is named after its whole name.
    EXPECT_EQ((std::vector<std::string>{"Manic Miner (1983)(Bug-Byte)[a].png",
                                        "Screen v1.2 (x).png", "Twin.png", "Twin.scr.png"}),
              Tree(out))
        << packer.extension;
    EXPECT_EQ(ConvertedScreen(manic),
              ref::ReadWholeFile(out + "/Manic Miner (1983)(Bug-Byte)[a].png"));
    EXPECT_EQ(ConvertedScreen(bare), ref::ReadWholeFile(out + "/Screen v1.2 (x).png"));
    const std::set<std::vector<uint8_t>> twins = {ref::ReadWholeFile(out + "/Twin.png"),
                                                  ref::ReadWholeFile(out + "/Twin.scr.png")};
    EXPECT_EQ((std::set<std::vector<uint8_t>>{ConvertedScreen(twin1), ConvertedScreen(twin2)}),
              twins)
        << packer.extension;

    // Beside the archive without -o.
    const RunResult beside = RunConvert({"-q", root + "/" + archive});
    EXPECT_EQ(0, beside.status);
    EXPECT_TRUE(fs::exists(root + "/Manic Miner (1983)(Bug-Byte)[a].png")) << packer.extension;
  }
}

TEST(ConvertArchives, MembersNamedToClimbOutWriteOnlyTheirBaseNameInTheOutputFolder) {
  const std::string root = Fresh("mirn_climb");
  const std::string deep = root + "/a/b";
  fs::create_directories(deep + "/src");
  const std::vector<uint8_t> up = ref::RandomScreen(5), abs = ref::RandomScreen(6);
  Put(deep + "/src/Up (1985).scr", up);
  Put(deep + "/src/Abs (1986).scr", abs);
  ASSERT_EQ(0, Shell(deep,
                     "tar -cPf climb.tar --transform='s,^src/Up,../../Up,' "
                     "--transform='s,^src/Abs," +
                         root + "/Abs,' \"$1\" \"$2\"",
                     {"src/Up (1985).scr", "src/Abs (1986).scr"}));
  const RunResult listing = RunOther({"tar", "-tPf", deep + "/climb.tar"});
  ASSERT_EQ("../../Up (1985).scr\n" + root + "/Abs (1986).scr\n", listing.out);
  fs::remove_all(deep + "/src");

  const std::string out = deep + "/out";
  const RunResult run = RunConvert({"-q", "-o", out, deep + "/climb.tar"});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Abs (1986).png", "Up (1985).png"}), Tree(out));
  EXPECT_EQ(ConvertedScreen(up), ref::ReadWholeFile(out + "/Up (1985).png"));
  EXPECT_EQ(ConvertedScreen(abs), ref::ReadWholeFile(out + "/Abs (1986).png"));
  EXPECT_EQ((std::vector<std::string>{"a", "a/b", "a/b/climb.tar", "a/b/out",
                                      "a/b/out/Abs (1986).png", "a/b/out/Up (1985).png"}),
            Tree(root));
}

TEST(ConvertArchives, DamageAndMembersThatInflateTooFarAreReportedAndTheRunGoesOn) {
  const std::string root = Fresh("mirn_damage");
  const std::string src = root + "/src";
  fs::create_directories(src);
  Put(src + "/Dizzy (1987).scr", ref::RandomScreen(7));
  Put(src + "/Rex + Friends.scr", ref::RandomScreen(8));
  Put(src + "/Ant Attack.scr", ref::RandomScreen(9));
  Put(src + "/Saboteur.scr", ref::RandomScreen(10));
  Put(src + "/Cobra.scr", ref::RandomScreen(11));
  // Past the most that is read of any member: the largest container's bound.
  const size_t limit = size_t(std::max<uint64_t>(LargestScreenFile(), LargestContainerFile()));
  std::vector<uint8_t> text;
  for (int i = 0; text.size() <= limit; ++i)
    for (char c : "10 PRINT \"SPECTRUM\" " + std::to_string(i) + "\n") text.push_back(uint8_t(c));
  Put(src + "/Huge Tape (v2).tzx", text);
  ASSERT_EQ(0, Shell(src,
                     "zip -q ../Whole.zip \"$1\" \"$2\" && gzip -c \"$3\" > ../\"$3\".gz && "
                     "gzip -c \"$4\" > ../\"$4\".gz && zip -q ../cut.zip \"$5\" \"$6\"",
                     {"Dizzy (1987).scr", "Rex + Friends.scr", "Ant Attack.scr",
                      "Huge Tape (v2).tzx", "Saboteur.scr", "Cobra.scr"}));
  const std::vector<uint8_t> whole = ref::ReadWholeFile(root + "/cut.zip");
  fs::remove(root + "/cut.zip");
  Put(root + "/Cut Short.zip", std::vector<uint8_t>(whole.begin(), whole.begin() + 3000));
  Put(root + "/Not Really.7z", std::vector<uint8_t>(5000, 'x'));
  fs::remove_all(src);

  const std::string out = root + "/out";
  const RunResult run = RunConvert({"-o", out, root});
  EXPECT_EQ(1, run.status) << Lines(run);
  ASSERT_EQ(4u, run.lines.size()) << Lines(run);
  // A zip cut short has lost its directory, which lists its members: it is
  // told once, as a damaged archive. In the program's own words throughout.
  EXPECT_EQ(root + "/Cut Short.zip: damaged archive", run.lines[0]);
  EXPECT_EQ(root + "/Huge Tape (v2).tzx.gz/Huge Tape (v2).tzx: larger than any file of its kind: " +
                std::to_string(text.size()) + " bytes",
            run.lines[1]);
  EXPECT_EQ(root + "/Not Really.7z: not an archive", run.lines[2]);
  // Each input is counted once.
  EXPECT_EQ("mirn-convert: 3 converted, 0 skipped, 3 failed", Summary(run));
  EXPECT_EQ((std::vector<std::string>{"Ant Attack.png", "Dizzy (1987).png", "Rex + Friends.png"}),
            Tree(out));
}

}  // namespace
