// The names the real program gives its outputs where the form or the container
// decides them: -f scr keeps each form under its own extension and never
// doubles one, and --all numbers a container's screens but not the one file of
// a gzip file.
#include <map>
#include <string>
#include <vector>

#include "convert/screen_conversion.h"
#include "tests/convert/run_convert.h"
#include "tests/support/zip_fixtures.h"

namespace {

using namespace convert_test;

std::vector<uint8_t> ConvertedBmp(const std::vector<uint8_t>& screen) {
  ConvertOptions options;
  options.format = OutputFormat::kBmp;
  ConvertScratch scratch;
  std::string reason;
  EXPECT_TRUE(ConvertScreenBytes(screen.data(), screen.size(), options, &scratch, &reason))
      << reason;
  return scratch.output;
}

// The folder's outputs must be exactly these, each holding its bytes.
void ExpectOutputs(const std::string& out, const std::map<std::string, Bytes>& want) {
  std::vector<std::string> names;
  for (const auto& output : want) {
    names.push_back(output.first);
    EXPECT_EQ(output.second, ref::ReadWholeFile(out + "/" + output.first)) << output.first;
  }
  EXPECT_EQ(names, Tree(out));
}

// A standard screen and a border multicolour one of one name, the standard one
// twice more (behind a Hobeta header, and as a zip's member): each form keeps
// its own extension, and the later claims of "x.scr" become "x~2.scr", never
// "x.scr.scr".
TEST(ConvertNames, ScrWritesEachFormUnderItsOwnExtension) {
  const std::string in = Fresh("mirn_names_scr");
  const Bytes standard = ref::RandomBody(ref::Kind::kStandard, 1);
  const Bytes hobetaBody = ref::RandomBody(ref::Kind::kStandard, 2);
  const Bytes knight = ref::RandomBody(ref::Kind::kStandard, 3);
  const Bytes member = ref::RandomBody(ref::Kind::kStandard, 6);
  Bytes border = ref::RandomBody(ref::Kind::kStandard, 4);
  border.resize(11904, 0x45);
  Bytes memberBorder = ref::RandomBody(ref::Kind::kStandard, 5);
  memberBorder.resize(11904, 0x2A);
  Put(in + "/example.scr", standard);
  Put(in + "/example.bmc4", border);
  Put(in + "/Knight Lore (1984).$c", ref::Hobeta(hobetaBody));
  Put(in + "/Knight Lore (1984).scr", knight);
  Put(in + "/the pack & co.zip",
      MakeZip({{"pics/example.scr", member}, {"Border [b].SCR", memberBorder}}));
  const std::string out = Fresh("mirn_names_scr_out");
  const RunResult run = RunConvert({"-f", "scr", "-o", out, in});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("mirn-convert: 6 converted, 0 skipped, 0 failed", Summary(run)) << Lines(run);
  ExpectOutputs(out, {{"Border [b].bmc4", memberBorder},
                      {"Knight Lore (1984).scr", hobetaBody},
                      {"Knight Lore (1984)~2.scr", knight},
                      {"example.bmc4", border},
                      {"example.scr", standard},
                      {"example~2.scr", member}});
  // Without -o the border screen would be its own output, and is told so.
  const RunResult beside = RunConvert({"-f", "scr", in + "/example.bmc4"});
  EXPECT_EQ(1, beside.status);
  EXPECT_TRUE(HasLine(beside, in + "/example.bmc4: is its own output " + in + "/example.bmc4"))
      << Lines(beside);
}

// With --all a gzip file or a zip's gzipped member of one screen file is named
// as that file is; a tape, a gzipped tape and a snapshot number their screens,
// the snapshot's one screen too.
TEST(ConvertNames, AllNumbersContainersButNotTheFileOfAGzipFile) {
  const std::string in = Fresh("mirn_names_all");
  const Bytes atic = ref::RandomBody(ref::Kind::kStandard, 11);
  const Bytes sabre = ref::RandomBody(ref::Kind::kStandard, 12);
  const Bytes lunar = ref::RandomBody(ref::Kind::kStandard, 13);
  const Bytes first = ref::RandomBody(ref::Kind::kStandard, 14);
  const Bytes second = ref::RandomBody(ref::Kind::kStandard, 15);
  std::vector<uint8_t> oneScreen, twoScreens;
  AddTapLoader(&oneScreen);
  AddTapScreen(&oneScreen, "title", lunar);
  AddTapScreen(&twoScreens, "first", first);
  AddTapScreen(&twoScreens, "second", second);
  Put(in + "/Atic Atac.scr.gz", MakeGzip("Atic Atac.scr", atic));
  Put(in + "/Lunar Jetman.tap.gz", MakeGzip("", oneScreen));
  Put(in + "/Snapshot (48K).sna", MakeSna48(21));
  Put(in + "/Ultimate.zip", MakeZip({{"Sabre Wulf v1.1.scr.gz", MakeGzip("", sabre)},
                                     {"Two.tap", twoScreens},
                                     {"Plain.scr", first}}));
  // The plan counts screens on as many threads as there are workers.
  for (const char* jobs : {"1", "16"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    const std::string out = Fresh("mirn_names_all_out");
    const RunResult run = RunConvert({"--all", "-j", jobs, "-f", "bmp", "-o", out, in});
    EXPECT_EQ(0, run.status) << Lines(run);
    ExpectOutputs(out, {{"Atic Atac.bmp", ConvertedBmp(atic)},
                        {"Lunar Jetman-1.bmp", ConvertedBmp(lunar)},
                        {"Plain.bmp", ConvertedBmp(first)},
                        {"Sabre Wulf v1.1.bmp", ConvertedBmp(sabre)},
                        {"Snapshot (48K)-1.bmp", ConvertedBmp(MakeScreen(21))},
                        {"Two-1.bmp", ConvertedBmp(first)},
                        {"Two-2.bmp", ConvertedBmp(second)}});
  }
  // Without --all, the same names but for the numbers.
  const std::string one = Fresh("mirn_names_all_one");
  EXPECT_EQ(0, RunConvert({"-f", "bmp", "-o", one, in}).status);
  EXPECT_EQ((std::vector<std::string>{"Atic Atac.bmp", "Lunar Jetman.bmp", "Plain.bmp",
                                      "Sabre Wulf v1.1.bmp", "Snapshot (48K).bmp", "Two.bmp"}),
            Tree(one));
}

}  // namespace
