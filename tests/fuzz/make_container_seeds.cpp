// Writes the seed corpus of fuzz_containers: one small file of every container
// form the tests build, into the folder given (tests/fuzz/corpus/fuzz_containers).
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"
#include "tests/support/more_container_fixtures.h"

namespace {

bool WriteSeed(const std::string& folder, const char* name, const Bytes& bytes) {
  const std::string path = folder + "/" + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::vector<Bytes> AppendBlocks(std::vector<Bytes> blocks, const std::vector<Bytes>& more) {
  blocks.insert(blocks.end(), more.begin(), more.end());
  return blocks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_container_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<Bytes> tzxBlocks = {
      MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress))};
  for (uint8_t id :
       {0x12, 0x13, 0x14, 0x15, 0x16, 0x18, 0x19, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
        0x27, 0x28, 0x2A, 0x2B, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x40, 0x5A, 0x4B})
    tzxBlocks.push_back(MakeTzxSteppedBlock(id));
  tzxBlocks.push_back(MakeTzxStandard(MakeScreenBlock(2)));
  const std::vector<Bytes> banks = Make128KBanks(10);
  const std::vector<DiskFileFixture> files = {{"boot", 'B', 0, MakeFileBytes(300, 1)},
                                              {"data", 'D', 0, MakeScreen(3)},
                                              {"screen", 'C', 16384, MakeScreen(4)}};
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"headed.tap",
       MakeTap(AppendBlocks(MakeLoader("Exolon"),
                            {MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress),
                             MakeScreenBlock(1)}))},
      {"headerless.tap", MakeTap({MakeScreenBlock(5, 0x00)})},
      {"announced_only.tap",
       MakeTap({MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress)})},
      {"stepped.tzx", MakeTzx(tzxBlocks)},
      {"turbo.tzx",
       MakeTzx({MakeTzxTurbo(MakeTapeHeader(kTapeCode, "t", kScreenBytes, kScreenAddress)),
                MakeTzxTurbo(MakeScreenBlock(6, 0x13))})},
      {"disk.trd", MakeTrd(files)},
      {"disk.scl", MakeScl(files)},
      {"48k.sna", MakeSna48(7)},
      {"128k.sna", MakeSna128(banks, 0x0A)},
      {"v1_packed.z80", MakeZ80Version1(8, true)},
      {"v2_48k_packed.z80", MakeZ80Paged(23, 0, 0, MakeZ80Pages48K(9), true)},
      {"v3_128k_packed.z80", MakeZ80Paged(54, 4, 0x08, MakeZ80Pages128K(banks), true)},
      {"48k.szx", MakeSzx48(11, true)},
      {"128k_shadow.szx", MakeSzx128(banks, 0x08, true)},
      {"z80_inside.rzx",
       MakeRzx({MakeRzxCreator(), MakeRzxSnapshot("z80", MakeZ80Version1(12, true), true),
                MakeRzxInput()})},
      {"szx_inside.rzx", MakeRzx({MakeRzxSnapshot("szx", MakeSzx48(13, false), false)})},
      {"48k.sp", MakeSp48(14)},
      {"headed.pzx", MakePzx(AppendBlocks(MakePzxSaved(MakeTapeHeader(
                                              kTapeCode, "Exolon", kScreenBytes, kScreenAddress)),
                                          MakePzxSaved(MakeScreenBlock(15))))},
      {"loading_screen.tzx",
       MakeTzx({MakeTzxStandard(MakeScreenBlock(16)), MakeTzxLoadingScreen(MakeScreen(17), "ok")})},
      {"plus3.dsk", MakePlus3Dsk({{"DISK", WithPlus3DosHeader(MakeFileBytes(200, 2), 0, 10)},
                                  {"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(18))},
                                  {"TITLE", MakeScreen(19)}})},
      {"cpc_data_extended.dsk",
       MakePlus3Dsk({{"LOADING.SCR", MakeScreen(20)}}, true, CpcDataGeometry())},
  };
  for (const auto& seed : seeds) {
    if (!WriteSeed(folder, seed.name, seed.bytes)) {
      std::fprintf(stderr, "could not write %s/%s\n", folder.c_str(), seed.name);
      return 1;
    }
  }
  return 0;
}
