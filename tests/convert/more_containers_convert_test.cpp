// mirn-convert on one file of each of the SZX, RZX, SP, PZX and +3 disk
// containers and a TZX with its own loading screen: each converts to the
// picture of the screen the container's rule takes, as ImageMagick reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/convert/run_convert.h"
#include "tests/support/more_container_fixtures.h"

namespace {

using namespace convert_test;

// The number of pixels of the picture at path that are not the screen's.
// ImageMagick reads brackets in a name as a choice of frames, so the picture is
// read from a copy under a plain name.
int CountWrongPixels(const std::string& path, const Bytes& screen) {
  const std::string plain = ref::ScratchFolder() + "read back.png";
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
            ref::FormRgb(ref::Kind::kStandard, screen.data(), 1, 0, x, y)))
        ++wrong;
  return wrong;
}

struct ContainerFile {
  std::string name;
  Bytes bytes;
  std::vector<uint8_t> seeds;  // the screens --all writes, in order
};

std::vector<ContainerFile> MakeCollection() {
  const std::vector<Bytes> banks = Make128KBanks(110);
  std::vector<Bytes> pzx;
  for (const Bytes& saved :
       {MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress), MakeScreenBlock(120)})
    for (const Bytes& block : MakePzxSaved(saved)) pzx.push_back(block);
  return {
      {"Batman - The Caped Crusader (1988)(Ocean)[128K].szx", MakeSzx128(banks, 0x08, true), {117}},
      {"Cybernoid II (1988)(Hewson) & Nebulus.v1.rzx",
       MakeRzx(
           {MakeRzxCreator(), MakeRzxSnapshot("szx", MakeSzx48(121, true), true), MakeRzxInput()}),
       {121}},
      {"Jet Pac (1983)(Ultimate).v2.sp", MakeSp48(122), {122}},
      {"Exolon (1987)(Hewson)[pzx].pzx", MakePzx(pzx), {120}},
      {"Rick Dangerous (1989)(Firebird)[inlay screen].tzx",
       MakeTzx({MakeTzxStandard(MakeScreenBlock(123)), MakeTzxLoadingScreen(MakeScreen(124))}),
       {124, 123}},
      {"Head over Heels (1987)(Ocean)[+3].dsk",
       MakePlus3Dsk({{"DISK", WithPlus3DosHeader(MakeFileBytes(300, 1), 0, 10)},
                     {"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(125))},
                     {"TITLE", MakeScreen(126)}},
                    true),
       {125, 126}},
  };
}

std::string Stem(const std::string& name) {
  return name.substr(0, name.rfind('.'));
}

TEST(ConvertMoreContainers, EachConvertsToTheScreenItsRuleTakes) {
  const std::string dir = Fresh("mirn more containers [in]");
  const std::string out = Fresh("mirn more containers [out]");
  const std::vector<ContainerFile> files = MakeCollection();
  for (const ContainerFile& file : files) Put(dir + "/" + file.name, file.bytes);
  const RunResult run = RunConvert({"-q", "-o", out, dir});
  EXPECT_EQ(run.status, 0) << Lines(run);
  for (const ContainerFile& file : files) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(CountWrongPixels(out + "/" + Stem(file.name) + ".png", MakeScreen(file.seeds[0])), 0);
  }
}

TEST(ConvertMoreContainers, AllWritesEveryScreenOfTheTapeAndTheDisk) {
  for (const ContainerFile& file : MakeCollection()) {
    if (file.seeds.size() < 2) continue;
    SCOPED_TRACE(file.name);
    const std::string dir = Fresh("mirn more containers all");
    const std::string out = Fresh("mirn more containers all [out]");
    Put(dir + "/" + file.name, file.bytes);
    const RunResult run = RunConvert({"-q", "--all", "-o", out, dir + "/" + file.name});
    EXPECT_EQ(run.status, 0) << Lines(run);
    for (size_t i = 0; i < file.seeds.size(); ++i)
      EXPECT_EQ(CountWrongPixels(out + "/" + Stem(file.name) + "-" + std::to_string(i + 1) + ".png",
                                 MakeScreen(file.seeds[i])),
                0)
          << "screen " << i + 1;
  }
}

}  // namespace
