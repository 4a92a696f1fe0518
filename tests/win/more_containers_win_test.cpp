// The viewer's reading of SZX, RZX, SP, PZX, +3 disk files and a TZX with its
// own loading screen, for real from a temporary folder: each shows the screen
// its rule takes, and a file that lies shows nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/win32/win32_io.h"
#include "viewer/viewer_io.h"
#include "viewer/viewer_state.h"
#include "tests/support/more_container_fixtures.h"
#include "tests/win/win_test_support.h"

namespace {

using wintest::TempFolder;

struct WinCase {
  const char* name;
  Bytes bytes;
  int seed;  // the screen shown, or -1 for none
};

TEST(MoreContainersWin, EachShowsTheScreenItsRuleTakes) {
  TempFolder dir;
  const std::vector<Bytes> banks = Make128KBanks(140);
  std::vector<Bytes> pzx;
  for (const Bytes& saved :
       {MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress), MakeScreenBlock(150)})
    for (const Bytes& block : MakePzxSaved(saved)) pzx.push_back(block);
  Bytes lyingDisk = MakePlus3Dsk({{"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(151))}});
  lyingDisk.resize(lyingDisk.size() / 20);
  Bytes cutSzx = MakeSzx48(157, true);
  cutSzx.resize(200);
  const std::vector<WinCase> cases = {
      {"Batman - The Caped Crusader (1988)(Ocean)[128K].szx", MakeSzx128(banks, 0x08, true), 147},
      {"Cybernoid II (1988)(Hewson) & Nebulus.v1.rzx",
       MakeRzx({MakeRzxCreator(), MakeRzxSnapshot("z80", MakeZ80Version1(152, true), true),
                MakeRzxInput()}),
       152},
      {"Jet Pac (1983)(Ultimate).v2.SP", MakeSp48(153), 153},
      {"Exolon (1987)(Hewson)[pzx].pzx", MakePzx(pzx), 150},
      {"Rick Dangerous (1989)(Firebird)[inlay screen].tzx",
       MakeTzx({MakeTzxStandard(MakeScreenBlock(154)), MakeTzxLoadingScreen(MakeScreen(155))}),
       155},
      {"Head over Heels (1987)(Ocean)[+3].dsk",
       MakePlus3Dsk({{"DISK", WithPlus3DosHeader(MakeFileBytes(300, 1), 0, 10)},
                     {"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(156))}},
                    true),
       156},
      {"Robocop (1988)(Ocean)[+3][cut].dsk", lyingDisk, -1},
      {"Gauntlet (1986)(U.S. Gold)[cut].szx", cutSzx, -1},
  };
  for (const WinCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    ASSERT_TRUE(wintest::WriteBytes(path, c.bytes));
    static uint8_t body[kLargestScreenBody];
    FileScreen screen{};
    const bool shown = ReadScreenFileInto(path.c_str(), body, &screen);
    EXPECT_EQ(shown, c.seed >= 0);
    if (shown && c.seed >= 0) {
      EXPECT_EQ(screen.bodyBytes, kScreenBytes);
      EXPECT_EQ(0, std::memcmp(body, MakeScreen(uint8_t(c.seed)).data(), kScreenBytes));
    }
    // Nothing stays open: the file can be deleted at once.
    EXPECT_TRUE(DeleteFileA(path.c_str()));
  }
}

}  // namespace
