// The SZX, RZX, SP, PZX and +3 disk listers and the TZX loading screen block,
// against files built in memory from the formats' public descriptions: which
// screen each takes, what it refuses as a lie, and how little of a file (and of
// its compressed pages) a probe reads.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/archives/packed_source.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_screen.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/container_listing.h"
#include "tests/support/more_container_fixtures.h"

namespace {

ContainerListing ListScreens(const char* name, const Bytes& file, size_t stopAfter = size_t(-1)) {
  const ContainerFormat* format = ContainerForName(name);
  EXPECT_NE(format, nullptr) << name;
  if (!format) return {};
  return ListContainerScreens(*format, file, stopAfter);
}

// One listing's expected outcome: the screens by the seed of their pattern.
struct Case {
  const char* name;  // the file's name, which chooses the format
  Bytes file;
  ContainerResult result;
  std::vector<uint8_t> seeds;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContainerListing listing = ListScreens(c.name, c.file);
    EXPECT_EQ(listing.result, c.result) << listing.reason;
    if (c.result == ContainerResult::kLies || c.result == ContainerResult::kNotThis) {
      EXPECT_FALSE(listing.reason.empty());
    }
    ASSERT_EQ(listing.screens.size(), c.seeds.size());
    // A screen file's bytes, as a disk hands them over, are compared by body.
    for (size_t i = 0; i < c.seeds.size(); ++i) {
      IdentifiedScreen identified;
      ASSERT_TRUE(IdentifyScreenBytes(listing.screens[i].data(), listing.screens[i].size(),
                                      listing.names[i].c_str(), &identified));
      const Bytes body(listing.screens[i].begin() + identified.bodyOffset,
                       listing.screens[i].begin() + identified.bodyOffset + identified.bodyBytes);
      EXPECT_TRUE(body == MakeScreen(c.seeds[i]))
          << "screen " << i << " is not seed " << int(c.seeds[i]) << " (it starts " << int(body[0])
          << ")";
    }
  }
}

Bytes JoinBytes(const std::vector<Bytes>& pieces) {
  Bytes out;
  for (const Bytes& piece : pieces) AppendBytes(out, piece);
  return out;
}

Bytes Chop(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// ---- SZX ------------------------------------------------------------------

TEST(SzxContainer, TakesPageFiveOrSevenByTheMachineAndItsPaging) {
  const std::vector<Bytes> banks = Make128KBanks(30);  // bank k's screen is seed 30 + k
  ExpectCases({
      {"Manic Miner (1983)(Bug-Byte).szx", MakeSzx48(10, true), ContainerResult::kDone, {10}},
      {"Jet Set Willy (1984)(Software Projects)[stored].szx",
       MakeSzx48(11, false),
       ContainerResult::kDone,
       {11}},
      {"Head over Heels (1987)(Ocean)[128K].szx",
       MakeSzx128(banks, 0x00, true),
       ContainerResult::kDone,
       {35}},
      {"Batman - The Caped Crusader (1988)(Ocean)[128K].szx",
       MakeSzx128(banks, 0x08, true),
       ContainerResult::kDone,
       {37}},
      {"Myth (1989)(System 3)[128K][stored].SZX",
       MakeSzx128(banks, 0x0F, false),
       ContainerResult::kDone,
       {37}},
      {"R-Type (1988)(Electric Dreams)[+3].szx",
       MakeSzx128(banks, 0x1B, true, kSzxPlus3),
       ContainerResult::kDone,
       {37}},
      {"Dizzy (1987)(Codemasters)[Pentagon].szx",
       MakeSzx128(banks, 0x08, true, kSzxPentagon128, true),
       ContainerResult::kDone,
       {37}},
      // A 48K machine has no second screen, whatever a port byte says.
      {"Sabre Wulf (1984)(Ultimate)[TC2048].szx",
       MakeSzx(kSzxTc2048, {MakeSzxPaging(0x08), MakeSzxPage(5, Make48KMemory(12), true),
                            MakeSzxPage(7, MakeBank(1), true)}),
       ContainerResult::kDone,
       {12}},
      // No SPCR block: the port reads as 0.
      {"Knight Lore (1984)(Ultimate)[128K].szx",
       MakeSzx(kSzx128K, {MakeSzxPage(7, banks[7], true), MakeSzxPage(5, banks[5], true)}),
       ContainerResult::kDone,
       {35}},
  });
}

TEST(SzxContainer, HasNoScreenWithoutThePageOrForAnUnknownMachine) {
  const std::vector<Bytes> banks = Make128KBanks(30);
  ExpectCases({
      {"Ant Attack (1983)(Quicksilva).szx",
       MakeSzx(kSzx48K, {MakeSzxPaging(0), MakeSzxPage(2, MakeBank(3), true)}),
       ContainerResult::kDone,
       {}},
      {"Elite (1985)(Firebird)[128K].szx",
       MakeSzx(kSzx128K, {MakeSzxPaging(0x08), MakeSzxPage(5, banks[5], true)}),
       ContainerResult::kDone,
       {}},
      {"Future Machine (2030).szx", MakeSzx128(banks, 0, true, 200), ContainerResult::kDone, {}},
  });
}

TEST(SzxContainer, RefusesFilesThatLie) {
  const std::vector<Bytes> banks = Make128KBanks(30);
  Bytes stored = MakeSzx(kSzx48K, {MakeSzxPage(5, Bytes(12000, 1), false)});
  Bytes damaged = MakeSzx48(13, true);
  // The first page's zlib header: after the file's header, the register block
  // and the paging block, and the page's own block header and three bytes.
  const size_t streamAt = 8 + (8 + 37) + (8 + 8) + 8 + 3;
  ASSERT_EQ(damaged[streamAt], 0x78);
  damaged[streamAt] = 0x00;
  Bytes shortPage = MakeSzx(kSzx48K, {MakeSzxPage(5, Bytes(4000, 2), true)});
  Bytes late = MakeSzx48(14, true);
  AppendBytes(late, MakeSzxBlock("KEYB", Bytes(5, 0)));
  late[late.size() - 6] = 0x50;  // that block's length now runs past the end
  ExpectCases({
      {"Cobra (1986)(Ocean)[a].szx", Chop(MakeSzx48(15, true), 100), ContainerResult::kLies, {}},
      {"Cobra (1986)(Ocean)[b].szx", late, ContainerResult::kLies, {}},
      {"Gauntlet (1986)(U.S. Gold)[stored short].szx", stored, ContainerResult::kLies, {}},
      {"Gauntlet (1986)(U.S. Gold)[damaged].szx", damaged, ContainerResult::kLies, {}},
      {"Gauntlet (1986)(U.S. Gold)[short page].szx", shortPage, ContainerResult::kLies, {}},
      {"Not a snapshot.szx", Bytes{'Z', 'X', 'S', 'X', 1, 4, 1, 0}, ContainerResult::kNotThis, {}},
      {"Empty.szx", Bytes{}, ContainerResult::kNotThis, {}},
  });
}

TEST(SzxContainer, AProbeInflatesOnlyTheScreenOfOnePage) {
  const Bytes szx = MakeSzx128(Make128KBanks(30), 0x08, true);
  const ContainerListing listing = ListScreens("Batman (1988)(Ocean)[128K].szx", szx);
  ASSERT_EQ(listing.screens.size(), 1u);
  std::cout << "SZX of " << szx.size() << " bytes: " << listing.bytesRead << " bytes read, "
            << listing.bytesInflated << " inflated\n";
  EXPECT_EQ(listing.bytesInflated, kScreenBytes);
  // Eight compressed pages of about the same size: the walk reads their
  // headers and only the one page's compressed bytes.
  EXPECT_LT(listing.bytesRead, szx.size() / 4);
}

// ---- RZX ------------------------------------------------------------------

TEST(RzxContainer, TakesTheScreenOfTheSnapshotItStartsFrom) {
  const std::vector<Bytes> banks = Make128KBanks(40);
  ExpectCases({
      {"Manic Miner (1983)(Bug-Byte)[z80].rzx",
       MakeRzx({MakeRzxCreator(), MakeRzxSnapshot("z80", MakeZ80Version1(20, true), true),
                MakeRzxInput()}),
       ContainerResult::kDone,
       {20}},
      {"Exolon (1987)(Hewson)[128K][z80 stored].rzx",
       MakeRzx(
           {MakeRzxSnapshot("Z80", MakeZ80Paged(54, 4, 0x08, MakeZ80Pages128K(banks), true), false),
            MakeRzxInput()}),
       ContainerResult::kDone,
       {47}},
      {"Cybernoid (1988)(Hewson)[szx].RZX",
       MakeRzx({MakeRzxCreator(), MakeRzxSnapshot("szx", MakeSzx128(banks, 0x00, true), true),
                MakeRzxInput()}),
       ContainerResult::kDone,
       {45}},
      {"Zynaps (1987)(Hewson)[sna].rzx",
       MakeRzx({MakeRzxSnapshot("sna", MakeSna48(21), true), MakeRzxInput(),
                MakeRzxSnapshot("sna", MakeSna48(22), true)}),
       ContainerResult::kDone,
       {21}},
      {"Uridium (1986)(Hewson)[input first].rzx",
       MakeRzx({MakeRzxInput(), MakeRzxSnapshot("z80", MakeZ80Version1(23, true), true)}),
       ContainerResult::kDone,
       {}},
      {"Nebulus (1987)(Hewson)[external].rzx",
       MakeRzx({MakeRzxSnapshot("z80", Bytes(40, 0), false, true), MakeRzxInput()}),
       ContainerResult::kDone,
       {}},
  });
}

TEST(RzxContainer, RefusesRecordingsThatLie) {
  Bytes wrongLength = MakeRzx({MakeRzxSnapshot("sna", MakeSna48(24), false)});
  wrongLength[10 + 5 + 8] ^= 0x01;  // the stated length, one off
  // A stream cut short of the screen: the block says so, but it inflates short
  // of what the snapshot's reader asks for.
  const Bytes snapshot = MakeZ80Version1(25, false);
  Bytes half = CompressZlib(snapshot);
  half.resize(20);
  Bytes body = {2, 0, 0, 0, 'z', '8', '0', 0};
  AppendLittleEndian(body, uint32_t(snapshot.size()), 4);
  AppendBytes(body, half);
  const Bytes shortStream = MakeRzx({MakeRzxBlock(0x30, body)});
  ExpectCases({
      {"Target Renegade (1988)(Imagine)[a].rzx", wrongLength, ContainerResult::kLies, {}},
      {"Target Renegade (1988)(Imagine)[b].rzx", shortStream, ContainerResult::kLies, {}},
      {"Target Renegade (1988)(Imagine)[c].rzx",
       MakeRzx({MakeRzxSnapshot("tap", MakeTap({MakeScreenBlock(26)}), false)}),
       ContainerResult::kLies,
       {}},
      {"Target Renegade (1988)(Imagine)[d].rzx",
       MakeRzx({MakeRzxSnapshot("szx", MakeSna48(27), true)}),
       ContainerResult::kLies,
       {}},
      {"Target Renegade (1988)(Imagine)[e].rzx",
       Chop(MakeRzx({MakeRzxSnapshot("sna", MakeSna48(28), true)}), 10),
       ContainerResult::kLies,
       {}},
      {"Target Renegade (1988)(Imagine)[f].rzx",
       JoinBytes({MakeRzxHeader(), {0x30, 2, 0, 0, 0}}),
       ContainerResult::kLies,
       {}},
      {"Not a recording.rzx", MakeTap({MakeScreenBlock(29)}), ContainerResult::kNotThis, {}},
  });
}

// ---- SP -------------------------------------------------------------------

TEST(SpContainer, TakesTheScreenFromTheMemoryWhereverItStarts) {
  Bytes from0x3000 = MakeBank(7);
  AppendBytes(from0x3000, Make48KMemory(31));
  from0x3000.erase(from0x3000.begin(), from0x3000.begin() + 0x3000);
  Bytes justTheScreen = MakeScreen(32);
  ExpectCases({
      {"Manic Miner (1983)(Bug-Byte).sp", MakeSp48(30), ContainerResult::kDone, {30}},
      {"Jet Pac (1983)(Ultimate).SP", MakeSp(from0x3000, 0x3000), ContainerResult::kDone, {31}},
      {"Pssst (1983)(Ultimate).sp", MakeSp(justTheScreen, 0x4000), ContainerResult::kDone, {32}},
      {"Tranz Am (1983)(Ultimate).sp", MakeSp(MakeBank(8), 0x8000), ContainerResult::kDone, {}},
      {"Cookie (1983)(Ultimate).sp", MakeSp(Bytes(6911, 0), 0x4000), ContainerResult::kDone, {}},
      {"Lunar Jetman (1983)(Ultimate).sp", Chop(MakeSp48(33), 1), ContainerResult::kLies, {}},
      {"Atic Atac (1983)(Ultimate).sp", Chop(MakeSp48(33), 49152 - 10), ContainerResult::kLies, {}},
      {"Not a snapshot.sp", MakeSna48(34), ContainerResult::kNotThis, {}},
  });
}

// ---- PZX ------------------------------------------------------------------

std::vector<Bytes> Join(std::vector<std::vector<Bytes>> parts) {
  std::vector<Bytes> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(PzxContainer, TakesTheRuleScreensAmongItsDataBlocks) {
  const Bytes header = MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress);
  const Bytes loaderHeader = MakeTapeHeader(kTapeProgram, "Exolon", 40, 10);
  const Bytes brws = MakePzxBlock("BRWS", {'S', 'c', 'r', 'e', 'e', 'n', 0});
  ExpectCases({
      {"Exolon (1987)(Hewson).pzx",
       MakePzx(Join({MakePzxSaved(loaderHeader),
                     MakePzxSaved(MakeFillerBlock(40, 1)),
                     MakePzxSaved(header),
                     {brws},
                     MakePzxSaved(MakeScreenBlock(50)),
                     MakePzxSaved(MakeFillerBlock(3000, 2))})),
       ContainerResult::kDone,
       {50}},
      {"Zynaps (1987)(Hewson)[headerless].pzx",
       MakePzx(Join({MakePzxSaved(MakeScreenBlock(51, 0x42)),
                     MakePzxSaved(MakeScreenBlock(52)),
                     {MakePzxBlock("STOP", {0, 0})},
                     MakePzxSaved(MakeFillerBlock(6000, 3))})),
       ContainerResult::kDone,
       {51, 52}},
      // A block of bits that are no whole bytes is what came after the header.
      {"Cybernoid (1988)(Hewson)[turbo].pzx",
       MakePzx(Join({MakePzxSaved(header),
                     {MakePzxData(MakeFillerBlock(100, 4), 100 * 8 + 7)},
                     MakePzxSaved(MakeTapeBlock(0xFF, Bytes(8000, 5)))})),
       ContainerResult::kDone,
       {}},
      {"Empty (2024).pzx", MakePzx({}), ContainerResult::kDone, {}},
  });
}

TEST(PzxContainer, RefusesTapesThatLie) {
  Bytes pulsesPastBlock = MakePzx({MakePzxData(MakeScreenBlock(53))});
  pulsesPastBlock[pulsesPastBlock.size() - 6914 - 8 - 2] = 0xFF;  // 255 zero-bit pulses
  Bytes bitsPastBlock = MakePzx({MakePzxData(MakeScreenBlock(54))});
  const size_t bitsAt = bitsPastBlock.size() - 6914 - 16;
  bitsPastBlock[bitsAt + 2] = 0x02;  // 131072 more bits than it holds
  ExpectCases({
      {"Savage (1988)(Firebird)[a].pzx",
       Chop(MakePzx(MakePzxSaved(MakeScreenBlock(55))), 1),
       ContainerResult::kLies,
       {55}},
      {"Savage (1988)(Firebird)[b].pzx", pulsesPastBlock, ContainerResult::kLies, {}},
      {"Savage (1988)(Firebird)[c].pzx", bitsPastBlock, ContainerResult::kLies, {}},
      {"Savage (1988)(Firebird)[d].pzx",
       MakePzx({MakePzxBlock("DATA", {1, 2, 3})}),
       ContainerResult::kLies,
       {}},
      {"Not a tape.pzx", MakeTap({MakeScreenBlock(56)}), ContainerResult::kNotThis, {}},
  });
}

// ---- TZX loading screens --------------------------------------------------

TEST(TzxLoadingScreen, ComesFirstWhereverItLiesOnTheTape) {
  const Bytes screenHeader =
      MakeTzxStandard(MakeTapeHeader(kTapeCode, "Rick", kScreenBytes, kScreenAddress));
  const Bytes tapeScreen = MakeTzxStandard(MakeScreenBlock(61));
  ExpectCases({
      {"Rick Dangerous (1989)(Firebird).tzx",
       MakeTzx({MakeTzxStandard(MakeLoader("Rick")[0]), MakeTzxStandard(MakeLoader("Rick")[1]),
                screenHeader, tapeScreen, MakeTzxLoadingScreen(MakeScreen(60))}),
       ContainerResult::kDone,
       {60, 61}},
      {"Rick Dangerous (1989)(Firebird)[described].tzx",
       MakeTzx({MakeTzxLoadingScreen(MakeScreen(62), "Loading screen, from the inlay", 2),
                MakeTzxSteppedBlock(0x30), screenHeader, tapeScreen}),
       ContainerResult::kDone,
       {62, 61}},
      // Other custom info blocks, and a loading screen block too short for its
      // screen, are stepped over.
      {"Rick Dangerous (1989)(Firebird)[a].tzx",
       MakeTzx({MakeTzxCustom("Instructions", Bytes(7000, 'x')),
                MakeTzxCustom("Spectrum Screen", Bytes(6913, 0)),
                MakeTzxCustom("Spectrum Screen", {200, 0}), screenHeader, tapeScreen}),
       ContainerResult::kDone,
       {61}},
      {"Rick Dangerous (1989)(Firebird)[only].tzx",
       MakeTzx({MakeTzxLoadingScreen(MakeScreen(63))}),
       ContainerResult::kDone,
       {63}},
  });
}

TEST(TzxLoadingScreen, StopsTheWalkWhenTheCallerHasItsScreen) {
  const Bytes tzx =
      MakeTzx({MakeTzxStandard(MakeScreenBlock(64)), MakeTzxLoadingScreen(MakeScreen(65))});
  const ContainerListing first = ListScreens("Savage (1988)(Firebird).tzx", tzx, 1);
  ASSERT_EQ(first.screens.size(), 1u);
  EXPECT_TRUE(first.screens[0] == MakeScreen(65));
  EXPECT_EQ(first.result, ContainerResult::kDone);
  // A tape that lies after its loading screen still shows nothing past it.
  const ContainerListing lying = ListScreens("Savage (1988)(Firebird)[a].tzx", Chop(tzx, 1));
  EXPECT_EQ(lying.result, ContainerResult::kLies);
}

// ---- +3 disks -------------------------------------------------------------

Plus3File BasicLoader() {
  return {"DISK", WithPlus3DosHeader(MakeFileBytes(300, 9), 0, 10)};
}

TEST(DskContainer, TakesTheCatalogueFilesThatHoldScreens) {
  const Bytes headered = WithPlus3DosHeader(MakeScreen(70));
  const std::vector<Plus3File> files = {BasicLoader(),
                                        {"GAME.BIN", WithPlus3DosHeader(MakeFileBytes(20000, 4))},
                                        {"SCREEN.SCR", headered},
                                        {"TITLE", MakeScreen(71)}};
  ExpectCases({
      {"Batman - The Movie (1989)(Ocean)[+3].dsk",
       MakePlus3Dsk(files),
       ContainerResult::kDone,
       {70, 71}},
      {"Batman - The Movie (1989)(Ocean)[+3][extended].DSK",
       MakePlus3Dsk(files, true),
       ContainerResult::kDone,
       {70, 71}},
      {"Chase H.Q. (1989)(Ocean)[CPC data format].dsk",
       MakePlus3Dsk({{"LOADING.SCR", MakeScreen(72)}}, false, CpcDataGeometry()),
       ContainerResult::kDone,
       {72}},
      {"Dizzy (1987)(Codemasters)[no format record].dsk",
       MakePlus3Dsk({{"LOADING.$C", MakeScreen(73)}}, false,
                    [] {
                      Plus3Geometry g;
                      g.writeFormatRecord = false;
                      return g;
                    }()),
       ContainerResult::kDone,
       {73}},
      {"Empty (1990).dsk", MakePlus3Dsk({BasicLoader()}), ContainerResult::kDone, {}},
  });
}

TEST(DskContainer, HandsOverWholeFilesOfAnyFormWithTheirHeaders) {
  Bytes ulaPlus = MakeScreen(74);
  ulaPlus.resize(kScreenBytes + 64, 0x11);
  const Bytes multicolour = MakeFileBytes(12288, 5);
  const Bytes headered = WithPlus3DosHeader(MakeScreen(75));
  const Bytes dsk = MakePlus3Dsk({{"TITLE.SCR", ulaPlus},
                                  {"PICTURE.MLT", multicolour},
                                  {"HEADERED.SCR", headered},
                                  {"DELETED.SCR", MakeScreen(76), 0xE5}});
  const ContainerListing listing = ListScreens("Head over Heels (1987)(Ocean)[+3].dsk", dsk);
  EXPECT_EQ(listing.result, ContainerResult::kDone) << listing.reason;
  ASSERT_EQ(listing.screens.size(), 3u);
  EXPECT_TRUE(listing.screens[0] == ulaPlus) << "the bare file ends where its form does";
  EXPECT_TRUE(listing.screens[1] == multicolour);
  EXPECT_TRUE(listing.screens[2] == headered) << "the +3DOS header comes along";
  EXPECT_EQ(listing.names, (std::vector<std::string>{"TITLE.SCR", "PICTURE.MLT", "HEADERED.SCR"}));
  const char* expectedForms[] = {"ULAplus", "multicolour 8x1", "standard"};
  for (size_t i = 0; i < 3; ++i) {
    IdentifiedScreen identified;
    ASSERT_TRUE(IdentifyScreenBytes(listing.screens[i].data(), listing.screens[i].size(),
                                    listing.names[i].c_str(), &identified));
    EXPECT_STREQ(identified.format->name, expectedForms[i]) << listing.names[i];
  }
  // The first screen, as both programs take it.
  uint8_t body[kLargestScreenBody];
  IdentifiedScreen first;
  MemoryBytes memory = {dsk.data(), dsk.size()};
  ASSERT_EQ(FindFirstContainerScreen(*ContainerForName("a.dsk"), MemorySource(&memory), body,
                                     &first, nullptr),
            ContainerResult::kDone);
  EXPECT_EQ(first.bodyBytes, kScreenBytes + 64);
}

TEST(DskContainer, RefusesDisksThatLie) {
  Plus3Disk outside = LayOutPlus3({{"SCREEN.SCR", MakeScreen(77)}});
  outside.sectors[9][16 + 3] = 200;  // a block past the disk's 175
  Plus3Disk overlong = LayOutPlus3({{"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(78))}});
  overlong.sectors[9 + 2 * 2][12] = 0xFF;  // the +3DOS header's length, now past the file
  uint32_t sum = 0;
  for (size_t i = 0; i < 127; ++i) sum += overlong.sectors[9 + 4][i];
  overlong.sectors[9 + 4][127] = uint8_t(sum);
  // An extended image that leaves out a track the screen file lies on.
  Bytes unformatted = MakePlus3Dsk({{"SCREEN.SCR", MakeScreen(79)}}, true);
  const size_t trackBytes = 256 + 9 * 512;
  unformatted[0x34 + 2] = 0;
  unformatted.erase(unformatted.begin() + long(256 + 2 * trackBytes),
                    unformatted.begin() + long(256 + 3 * trackBytes));
  Bytes cut = MakePlus3Dsk({{"SCREEN.SCR", MakeScreen(80)}});
  cut.resize(256 + 2 * trackBytes + 1000);  // the image stops inside the screen's second track
  ExpectCases({
      {"Robocop (1988)(Ocean)[+3][a].dsk",
       MakeDskImage(outside, false),
       ContainerResult::kLies,
       {}},
      {"Robocop (1988)(Ocean)[+3][b].dsk",
       MakeDskImage(overlong, false),
       ContainerResult::kLies,
       {}},
      {"Robocop (1988)(Ocean)[+3][c].dsk", unformatted, ContainerResult::kLies, {}},
      {"Robocop (1988)(Ocean)[+3][d].dsk", cut, ContainerResult::kLies, {}},
      {"Not a disk.dsk",
       MakeTrd({{"screen", 'C', 16384, MakeScreen(81)}}),
       ContainerResult::kNotThis,
       {}},
  });
}

TEST(DskContainer, ReadsOnlyTheCatalogueAndTheFilesItTakes) {
  std::vector<Plus3File> files = {BasicLoader(),
                                  {"LEVELS.BIN", MakeFileBytes(40000, 7)},
                                  {"MUSIC.BIN", MakeFileBytes(30000, 8)},
                                  {"SCREEN.SCR", WithPlus3DosHeader(MakeScreen(82))}};
  const Bytes dsk = MakePlus3Dsk(files);
  const ContainerListing listing = ListScreens("Savage (1988)(Firebird)[+3].dsk", dsk, 1);
  ASSERT_EQ(listing.screens.size(), 1u);
  std::cout << "+3 disk of " << dsk.size() << " bytes: " << listing.bytesRead << " bytes read\n";
  // The disk block, track headers, the directory, the loader and the screen;
  // the two large files are never read.
  EXPECT_LT(listing.bytesRead, uint64_t(30000));
}

}  // namespace
