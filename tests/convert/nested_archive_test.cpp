// Archives inside archives, made by zip, 7z, tar and gzip: one level down is
// read as if the inner archive lay beside the outer one; deeper, damaged or
// falsely named ones are told by name and the rest of the archive goes on.
#include <algorithm>
#include <string>
#include <vector>

#include "convert/batch.h"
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

// Each packs the files after the first argument into the archive named first.
constexpr char kZip[] = "out=\"$1\"; shift; zip -q \"$out\" \"$@\"";
constexpr char k7z[] = "out=\"$1\"; shift; 7z a -bso0 -bsp0 \"$out\" \"$@\"";
constexpr char kTar[] = "out=\"$1\"; shift; tar -cf \"$out\" \"$@\"";
constexpr char kTarGz[] = "out=\"$1\"; shift; tar -czf \"$out\" \"$@\"";

struct Nesting {
  const char* outer;
  const char* outerPacker;
  const char* inner;
  const char* innerPacker;
};

const Nesting kNestings[] = {
    {"Best of 1984 & 1985 [v1.2].zip", kZip, "Disk A (side 1).zip", kZip},
    {"Collection.Part 1.tar", kTar, "Arcade & Co [a].7z", k7z},
    {"Hewson (1987) & more.7z", k7z, "Tape Games.v3.tar.gz", kTarGz},
    {"Ultimate [1983-1985].tar.gz", kTarGz, "Knight Lore & Co.zip", kZip},
};

// The inner archive holds two screens and a bare gzip of a third, which is an
// archive two levels down; beside it in the outer archive, a screen of its own.
TEST(ConvertNestedArchives, OneLevelDownIsReadAndDeeperIsToldByName) {
  for (const Nesting& n : kNestings) {
    SCOPED_TRACE(n.outer);
    const std::string root = Fresh("mirn_nested");
    const std::string src = root + "/src";
    fs::create_directories(src);
    const std::vector<uint8_t> manic = ref::RandomScreen(41), willy = ref::RandomScreen(42),
                               beside = ref::RandomScreen(43), deep = ref::RandomScreen(44);
    Put(src + "/Manic Miner (1983).scr", manic);
    Put(src + "/Jet Set.Willy.v2.scr", willy);
    Put(src + "/Sabre Wulf [a].scr", beside);
    Put(src + "/Deep.scr", deep);
    ASSERT_EQ(0, Shell(src, "gzip \"$1\"", {"Deep.scr"}));
    ASSERT_EQ(0, Shell(src, n.innerPacker,
                       {n.inner, "Manic Miner (1983).scr", "Jet Set.Willy.v2.scr", "Deep.scr.gz"}));
    ASSERT_EQ(0, Shell(src, n.outerPacker,
                       {"../" + std::string(n.outer), n.inner, "Sabre Wulf [a].scr"}));
    fs::remove_all(src);

    const std::string out = root + "/out";
    const RunResult run = RunConvert({"-o", out, root});
    EXPECT_EQ(1, run.status) << Lines(run);
    EXPECT_TRUE(HasLine(run, root + "/" + n.outer + "/" + n.inner +
                                 "/Deep.scr.gz: an archive two levels down, not read"))
        << Lines(run);
    EXPECT_EQ("mirn-convert: 3 converted, 1 skipped, 0 failed", Summary(run)) << Lines(run);
    EXPECT_EQ((std::vector<std::string>{"Jet Set.Willy.v2.png", "Manic Miner (1983).png",
                                        "Sabre Wulf [a].png"}),
              Tree(out));
    EXPECT_EQ(ConvertedScreen(manic), ref::ReadWholeFile(out + "/Manic Miner (1983).png"));
    EXPECT_EQ(ConvertedScreen(willy), ref::ReadWholeFile(out + "/Jet Set.Willy.v2.png"));
    EXPECT_EQ(ConvertedScreen(beside), ref::ReadWholeFile(out + "/Sabre Wulf [a].png"));
  }
}

// A screen gzipped inside a zip, a tape zipped inside a zip (read as an
// archive, never as a tape by its name), a cut inner archive and a text file
// named as one: each is read or told, and the members after them still are.
TEST(ConvertNestedArchives, GzippedScreensTapesAndDamageInsideAZip) {
  const std::string root = Fresh("mirn_nested_odd");
  const std::string src = root + "/src";
  fs::create_directories(src);
  const std::vector<uint8_t> gzipped = ref::RandomScreen(51), taped = ref::RandomScreen(52),
                             last = ref::RandomScreen(53);
  Put(src + "/Atic Atac (1983).scr", gzipped);
  std::vector<uint8_t> tape;
  AddTapLoader(&tape);
  AddTapScreen(&tape, "Exolon", taped);
  Put(src + "/Exolon (1987)(Hewson).tap", tape);
  Put(src + "/Zzz & Last.scr", last);
  std::vector<uint8_t> many;
  for (uint32_t i = 0; i < 20; ++i) AppendBytes(many, ref::RandomScreen(60 + i));
  Put(src + "/Big.bin", many);
  ASSERT_EQ(0, Shell(src,
                     "gzip \"$1\" && zip -q \"$2\" \"$3\" && zip -q -0 \"$4\" Big.bin && "
                     "printf 'not an archive at all' > \"$5\"",
                     {"Atic Atac (1983).scr", "Exolon.tap.zip", "Exolon (1987)(Hewson).tap",
                      "cut.zip", "Notes (read me).zip"}));
  const std::vector<uint8_t> whole = ref::ReadWholeFile(src + "/cut.zip");
  Put(src + "/Cut [b].zip", std::vector<uint8_t>(whole.begin(), whole.begin() + 2000));
  ASSERT_EQ(0, Shell(src, kZip,
                     {"../Spectrum Classics.v1.zip", "Atic Atac (1983).scr.gz", "Exolon.tap.zip",
                      "Cut [b].zip", "Notes (read me).zip", "Zzz & Last.scr"}));
  fs::remove_all(src);

  const std::string out = root + "/out";
  const RunResult run = RunConvert({"-o", out, root});
  EXPECT_EQ(1, run.status) << Lines(run);
  const std::string outer = root + "/Spectrum Classics.v1.zip/";
  EXPECT_TRUE(HasLine(run, outer + "Cut [b].zip: damaged archive")) << Lines(run);
  EXPECT_TRUE(HasLine(run, outer + "Notes (read me).zip: not an archive")) << Lines(run);
  // The cut zip has lost the directory that lists its members: none is listed.
  EXPECT_EQ("mirn-convert: 3 converted, 0 skipped, 2 failed", Summary(run)) << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Atic Atac (1983).png", "Exolon (1987)(Hewson).png",
                                      "Zzz & Last.png"}),
            Tree(out));
  EXPECT_EQ(ConvertedScreen(gzipped), ref::ReadWholeFile(out + "/Atic Atac (1983).png"));
  EXPECT_EQ(ConvertedScreen(taped), ref::ReadWholeFile(out + "/Exolon (1987)(Hewson).png"));
  EXPECT_EQ(ConvertedScreen(last), ref::ReadWholeFile(out + "/Zzz & Last.png"));
}

}  // namespace
