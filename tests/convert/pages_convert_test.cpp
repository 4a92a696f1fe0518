// The viewer's pages of a file are mirn-convert's --all outputs: page k of a
// disk or a tape is the picture "Name-k", and a zip's pages are the pictures of
// its members, a member of several screens numbered as --all numbers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/archives/zip_directory.h"
#include "core/pages/file_pages.h"
#include "core/pages/zip_pages.h"
#include "tests/convert/run_convert.h"
#include "tests/support/more_container_fixtures.h"
#include "tests/support/zip_fixtures.h"

namespace {

using namespace convert_test;

int CountWrongPixels(const std::string& path, const uint8_t* screen) {
  const std::string plain = ref::ScratchFolder() + "page read back.png";
  std::error_code error;
  if (!fs::copy_file(path, plain, fs::copy_options::overwrite_existing, error)) {
    ADD_FAILURE() << "no picture at " << path;
    return ref::kW * ref::kH;
  }
  const std::vector<ref::Rgb> pixels = ref::ReadImagePixels(MIRN_CONVERT, plain, ref::kW, ref::kH);
  int wrong = 0;
  for (int y = 0; y < ref::kH; ++y)
    for (int x = 0; x < ref::kW; ++x)
      if (!(pixels[size_t(y * ref::kW + x)] ==
            ref::FormRgb(ref::Kind::kStandard, screen, 1, 0, x, y)))
        ++wrong;
  return wrong;
}

struct Page {
  Bytes body;
  uint32_t member;
};

bool KeepPage(void* context, const FilePage& page) {
  static_cast<std::vector<Page>*>(context)->push_back(
      {Bytes(page.body, page.body + page.screen.bodyBytes), page.screen.member});
  return true;
}

std::vector<Page> PagesOf(const std::string& name, const Bytes& file) {
  MemoryBytes memory = {file.data(), file.size()};
  std::vector<uint8_t> scratch(kLargestScreenBody);
  std::vector<Page> pages;
  WalkFilePages(MemorySource(&memory), name.c_str(), scratch.data(), KeepPage, &pages);
  return pages;
}

DiskFileFixture DiskScreen(const char* name, uint8_t type, uint8_t seed) {
  return {name, type, 16384, MakeScreen(seed)};
}

DiskFileFixture DiskData(const char* name, uint8_t type, size_t length, uint8_t seed) {
  return {name, type, 24576, MakeFileBytes(length, seed)};
}

Bytes TwoScreenTape(uint8_t first, uint8_t second) {
  return MakeTap({MakeTapeHeader(kTapeProgram, "Loader", 40, 10), MakeFillerBlock(40, 1),
                  MakeTapeHeader(kTapeCode, "screen", 6912, 16384), MakeScreenBlock(first),
                  MakeFillerBlock(2000, 7), MakeTapeHeader(kTapeCode, "hiscores", 6912, 16384),
                  MakeScreenBlock(second)});
}

TEST(PagesConvert, PageKOfADiskOrATapeIsAllsOutputNameK) {
  const struct {
    std::string name, stem;
    Bytes file;
    size_t pages;
  } cases[] = {
      {"Game (1987)[a].trd", "Game (1987)[a]",
       MakeTrd({DiskData("boot", 'B', 1200, 2), DiskScreen("title", 'C', 31),
                DiskData("level1", 'C', 9000, 3), DiskScreen("end", 'C', 32),
                DiskScreen("info", 'D', 33)}),
       3},
      {"Jet Set & Co. v1.2.tzx", "Jet Set & Co. v1.2",
       MakeTzx({MakeTzxStandard(MakeTapeBlock(kHeaderFlag, Bytes(17, 0))),
                MakeTzxStandard(MakeScreenBlock(52)), MakeTzxLoadingScreen(MakeScreen(51))}),
       2},
      {"Two Screens.tap", "Two Screens", TwoScreenTape(41, 42), 2},
  };
  for (const auto& c : cases) {
    const std::string root = Fresh("pages"), out = root + "/out";
    Put(root + "/" + c.name, c.file);
    const RunResult run = RunConvert({"-q", "--all", "-o", out, root + "/" + c.name});
    ASSERT_EQ(0, run.status) << c.name;
    const std::vector<Page> pages = PagesOf(c.name, c.file);
    ASSERT_EQ(c.pages, pages.size()) << c.name;
    EXPECT_EQ(c.pages, Tree(out).size()) << c.name;
    for (size_t k = 0; k < pages.size(); ++k)
      EXPECT_EQ(0, CountWrongPixels(out + "/" + c.stem + "-" + std::to_string(k + 1) + ".png",
                                    pages[k].body.data()))
          << c.name << " page " << k + 1;
  }
}

TEST(PagesConvert, AZipsPagesAreItsMembersOutputs) {
  Bytes pack = MakeZip({{"readme.txt", Bytes(300, 'r')},
                        {"pics/03 Moon.scr", MakeScreen(3)},
                        {"Batty (1987)/Batty.tap", TwoScreenTape(21, 22)},
                        {"pics/01 Sun & Co.scr", MakeScreen(1)}});
  const std::string root = Fresh("zip pages"), out = root + "/out";
  Put(root + "/Art Pack.zip", pack);
  const RunResult run = RunConvert({"-q", "--all", "-o", out, root + "/Art Pack.zip"});
  ASSERT_EQ(0, run.status);
  const std::vector<Page> pages = PagesOf("Art Pack.zip", pack);
  // Batty's two screens, then the pictures by name.
  const char* outputs[] = {"Batty-1.png", "Batty-2.png", "01 Sun & Co.png", "03 Moon.png"};
  ASSERT_EQ(4u, pages.size());
  EXPECT_EQ(4u, Tree(out).size());
  for (size_t k = 0; k < pages.size(); ++k)
    EXPECT_EQ(0, CountWrongPixels(out + "/" + outputs[k], pages[k].body.data())) << outputs[k];
}

}  // namespace
