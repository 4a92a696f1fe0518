// Zips and gzip files as mirn-convert reads them, by core's readers: each
// member read on an inflate budget of its own, so that an archive of many
// large members converts whole; a directory of more members than are read is
// told; a gzip file cut short is told as such, not by the length its trailer
// seems to state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archives/zip_directory.h"
#include "tests/convert/run_convert.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

using namespace convert_test;

// A TZX of about `bytes`, its blocks of zeros, then a screen.
Bytes PaddedTzx(size_t bytes, uint8_t seed) {
  std::vector<Bytes> blocks;
  for (size_t made = 0; made + 70000 < bytes; made += 60009)
    blocks.push_back(MakeTzxStandard(MakeTapeBlock(kDataFlag, Bytes(60000, 0))));
  blocks.push_back(MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", 6912, 16384)));
  blocks.push_back(MakeTzxStandard(MakeScreenBlock(seed)));
  return MakeTzx(blocks);
}

TEST(ConvertCoreZips, EachMemberIsReadOnABudgetOfItsOwn) {
  const std::string root = Fresh("mirn_core_zip_budget");
  // Three tapes of 12 MiB, each screen after its padding: 36 MiB inflated in all.
  Put(root + "/Tapes (1987) & more.zip", MakeZip({{"Side A.tzx", PaddedTzx(size_t(12) << 20, 1)},
                                                  {"Side B.tzx", PaddedTzx(size_t(12) << 20, 2)},
                                                  {"Side C.tzx", PaddedTzx(size_t(12) << 20, 3)},
                                                  {"Title.scr", MakeScreen(4)}}));
  const std::string out = root + "/out";
  const RunResult run = RunConvert({"-o", out, root});
  EXPECT_EQ(0, run.status) << Lines(run);
  EXPECT_EQ("mirn-convert: 4 converted, 0 skipped, 0 failed", Summary(run)) << Lines(run);
  EXPECT_EQ((std::vector<std::string>{"Side A.png", "Side B.png", "Side C.png", "Title.png"}),
            Tree(out));
}

TEST(ConvertCoreZips, ADirectoryOfMoreMembersThanAreReadIsTold) {
  const std::string root = Fresh("mirn_core_zip_many");
  Put(root + "/Many [a].zip", MakeZipOfEntries(kMostZipEntries + 7, "folder/", {}));
  const RunResult run = RunConvert({"-o", root + "/out", root});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_TRUE(HasLine(run, root +
                               "/Many [a].zip: more members than are read: the 7 after the "
                               "first " +
                               std::to_string(kMostZipEntries) + " passed over"))
      << Lines(run);
}

TEST(ConvertCoreZips, AGzipFileCutShortIsToldAsSuch) {
  const std::string root = Fresh("mirn_core_gzip_cut");
  Bytes gz = MakeGzip("Atic Atac.scr", MakeScreen(5));
  gz.resize(gz.size() - 40);
  Put(root + "/Atic Atac (1983).scr.gz", gz);
  const RunResult run = RunConvert({"-o", root + "/out", root});
  EXPECT_EQ(1, run.status) << Lines(run);
  EXPECT_TRUE(
      HasLine(run, root + "/Atic Atac (1983).scr.gz: not a whole GZIP file: damaged (cut short)"))
      << Lines(run);
}

}  // namespace
