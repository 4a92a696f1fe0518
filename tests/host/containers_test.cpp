// The container listers against tapes, disks and snapshots built in memory:
// which screen each rule takes, in which order, what it refuses as a lie, and
// how little of a file a probe reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/cursor.h"
#include "core/forms/spectrum_screen.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/container_listing.h"

namespace {

const ContainerFormat& FindFormat(const char* name) {
  const ContainerFormat* format = ContainerForName(name);
  EXPECT_NE(format, nullptr) << name;
  static const ContainerFormat kNone = {"none", "", 0, 0, nullptr};
  return format ? *format : kNone;
}

const ContainerFormat& FindTap() {
  return FindFormat("Exolon (1987)(Hewson)[a].tap");
}
const ContainerFormat& FindTzx() {
  return FindFormat("Cybernoid II (1988)(Hewson).tzx");
}
const ContainerFormat& FindTrd() {
  return FindFormat("ZX-Format #7 (1997)(Nemo).trd");
}
const ContainerFormat& FindScl() {
  return FindFormat("Black Raven (1997)(Copper Feet).SCL");
}
const ContainerFormat& FindSna() {
  return FindFormat("Manic Miner (1983)(Bug-Byte).sna");
}
const ContainerFormat& FindZ80() {
  return FindFormat("Head over Heels (1987)(Ocean)[128K].Z80");
}

// The expected outcome of one listing.
struct Expected {
  ContainerResult result;
  std::vector<uint8_t> seeds;  // the screens delivered, by pattern seed
  std::vector<std::string> names;
};

void ExpectListing(const ContainerListing& listing, const Expected& expected,
                   const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(listing.result, expected.result) << listing.reason;
  ASSERT_EQ(listing.screens.size(), expected.seeds.size());
  for (size_t i = 0; i < expected.seeds.size(); ++i) {
    EXPECT_EQ(listing.screens[i].size(), size_t(kScreenBytes));
    EXPECT_TRUE(listing.screens[i] == MakeScreen(expected.seeds[i]))
        << "screen " << i << " is not the pattern of seed " << int(expected.seeds[i])
        << " (it starts " << int(listing.screens[i][0]) << ")";
  }
  if (!expected.names.empty()) {
    EXPECT_EQ(listing.names, expected.names);
  }
}

Bytes JoinBytes(std::vector<Bytes> pieces) {
  Bytes out;
  for (const Bytes& piece : pieces) AppendBytes(out, piece);
  return out;
}

std::vector<Bytes> ConcatBlocks(std::vector<Bytes> a, const std::vector<Bytes>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes ChopEnd(Bytes bytes, size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

Bytes KeepStart(Bytes bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

// ---- TAP --------------------------------------------------------------------

struct TapeCase {
  const char* what;
  Bytes tape;
  Expected expected;
};

Bytes MakeScreenWithTail(uint8_t seed, uint8_t flag, size_t tail) {
  Bytes data = MakeScreen(seed);
  data.resize(data.size() + tail, 0x5A);
  return MakeTapeBlock(flag, data);
}

const uint16_t kElsewhere = 32768;

TEST(TapContainer, TakesTheRuleScreensInTapeOrder) {
  const Bytes noChecksum = ChopEnd(MakeScreenBlock(9), 1);
  const std::vector<TapeCase> cases = {
      {"a CODE header of 6912 at 16384 and its block",
       MakeTap(ConcatBlocks(MakeLoader("Exolon"),
                            {MakeTapeHeader(kTapeCode, "Exolon    ", kScreenBytes, kScreenAddress),
                             MakeScreenBlock(1)})),
       {ContainerResult::kDone, {1}, {"Exolon"}}},
      {"a CODE header of 6912 loading elsewhere, a longer block flagged 0x42",
       MakeTap({MakeTapeHeader(kTapeCode, "scr", kScreenBytes, kElsewhere),
                MakeScreenWithTail(2, 0x42, 30)}),
       {ContainerResult::kDone, {2}, {"scr"}}},
      {"a headerless block of 6914 flagged 0xFF",
       MakeTap(ConcatBlocks(MakeLoader("Zynaps"), {MakeScreenBlock(3)})),
       {ContainerResult::kDone, {3}, {""}}},
      {"a headerless block of 6914 flagged 0x00",
       MakeTap({MakeScreenBlock(4, 0x00)}),
       {ContainerResult::kDone, {4}, {""}}},
      {"a headerless block of 6914 flagged 0x7E after a loader",
       MakeTap(
           ConcatBlocks(MakeLoader("Loader"), {MakeFillerBlock(300, 1), MakeScreenBlock(5, 0x7E)})),
       {ContainerResult::kDone, {5}, {""}}},
      {"a 6914 block after a program header, not a CODE one",
       MakeTap({MakeTapeHeader(kTapeProgram, "prog", kScreenBytes, 0), MakeScreenBlock(6)}),
       {ContainerResult::kDone, {6}, {""}}},
      {"every screen of a tape, headed and not",
       MakeTap({MakeTapeHeader(kTapeCode, "SCREEN$", kScreenBytes, kScreenAddress),
                MakeScreenBlock(7), MakeFillerBlock(2000, 2), MakeScreenBlock(8, 0x01)}),
       {ContainerResult::kDone, {7, 8}, {"SCREEN$", ""}}},
      {"a CODE header of 6912 with no block after it",
       MakeTap(ConcatBlocks(MakeLoader("Cut"),
                            {MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress)})),
       {ContainerResult::kDone, {}, {}}},
      {"a CODE header of 6912 followed by another header",
       MakeTap({MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress),
                MakeTapeHeader(kTapeCode, "code", 6000, 24576), MakeFillerBlock(6000, 3)}),
       {ContainerResult::kDone, {}, {}}},
      {"a CODE header of 6912 followed by a short block",
       MakeTap({MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress),
                MakeFillerBlock(6000, 4)}),
       {ContainerResult::kDone, {}, {}}},
      {"a CODE header of 6912 whose block lacks its checksum",
       MakeTap({MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress), noChecksum}),
       {ContainerResult::kDone, {}, {}}},
      {"a CODE header of 6144 and its block",
       MakeTap({MakeTapeHeader(kTapeCode, "bitmap", 6144, 16384), MakeFillerBlock(6144, 5)}),
       {ContainerResult::kDone, {}, {}}},
      {"an empty tape", Bytes(), {ContainerResult::kDone, {}, {}}},
      {"the screen block one byte past the end",
       ChopEnd(MakeTap(ConcatBlocks(MakeLoader("Short"), {MakeScreenBlock(10)})), 1),
       {ContainerResult::kLies, {}, {}}},
      {"a length cut in half after the loader",
       JoinBytes({MakeTap(MakeLoader("Half")), Bytes{0x02}}),
       {ContainerResult::kLies, {}, {}}},
      {"a first length one past the end",
       JoinBytes({Bytes{0x2B, 0x00}, Bytes(42, 0)}),
       {ContainerResult::kLies, {}, {}}},
  };
  for (const TapeCase& c : cases)
    ExpectListing(ListContainerScreens(FindTap(), c.tape), c.expected, c.what);
}

TEST(TapContainer, ACodeBlockLoadedAtTheScreenPutsItsFirstBytesThere) {
  // A real tape's header "TIpic" loads 6970 bytes at 16384.
  const Bytes tipic = MakeScreenWithTail(12, kDataFlag, 6970 - kScreenBytes);
  const std::vector<TapeCase> cases = {
      {"6970 bytes at 16384",
       MakeTap(ConcatBlocks(MakeLoader("Tipi"),
                            {MakeTapeHeader(kTapeCode, "TIpic", 6970, kScreenAddress), tipic})),
       {ContainerResult::kDone, {12}, {"TIpic"}}},
      {"a whole 41 KB game at 16384",
       MakeTap({MakeTapeHeader(kTapeCode, "game", 41000, kScreenAddress),
                MakeScreenWithTail(13, kDataFlag, 41000 - kScreenBytes)}),
       {ContainerResult::kDone, {13}, {"game"}}},
      {"6970 bytes at 32768",
       MakeTap({MakeTapeHeader(kTapeCode, "TIpic", 6970, kElsewhere), tipic}),
       {ContainerResult::kDone, {}, {}}},
      {"6970 bytes at 16385",
       MakeTap({MakeTapeHeader(kTapeCode, "TIpic", 6970, kScreenAddress + 1), tipic}),
       {ContainerResult::kDone, {}, {}}},
      {"6144 bytes at 16384",
       MakeTap(
           {MakeTapeHeader(kTapeCode, "bitmap", 6144, kScreenAddress), MakeFillerBlock(6144, 8)}),
       {ContainerResult::kDone, {}, {}}},
      {"a program of 6970 bytes at 16384",
       MakeTap({MakeTapeHeader(kTapeProgram, "TIpic", 6970, kScreenAddress), tipic}),
       {ContainerResult::kDone, {}, {}}},
      {"6970 bytes at 16384 whose block stops short of a screen",
       MakeTap(
           {MakeTapeHeader(kTapeCode, "TIpic", 6970, kScreenAddress), MakeFillerBlock(6000, 9)}),
       {ContainerResult::kDone, {}, {}}},
  };
  for (const TapeCase& c : cases)
    ExpectListing(ListContainerScreens(FindTap(), c.tape), c.expected, c.what);
}

TEST(TapContainer, ATapeCutShortAfterItsScreenStillYieldsIt) {
  const Bytes tape = ChopEnd(
      MakeTap(ConcatBlocks(MakeLoader("Dizzy"),
                           {MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress),
                            MakeScreenBlock(11), MakeFillerBlock(20000, 6)})),
      12000);
  ExpectListing(ListContainerScreens(FindTap(), tape, 1),
                {ContainerResult::kDone, {11}, {"screen"}}, "stopped after the first screen");
  ExpectListing(ListContainerScreens(FindTap(), tape), {ContainerResult::kLies, {11}, {"screen"}},
                "walked on to the cut");
  MemoryBytes memory = {tape.data(), tape.size()};
  std::vector<uint8_t> out(kLargestScreenBody);
  IdentifiedScreen screen;
  const char* reason = nullptr;
  EXPECT_EQ(
      FindFirstContainerScreen(FindTap(), MemorySource(&memory), out.data(), &screen, &reason),
      ContainerResult::kDone);
  EXPECT_EQ(screen.format, &kStandardScreen);
  EXPECT_EQ(Bytes(out.begin(), out.begin() + kScreenBytes), MakeScreen(11));
}

// ---- TZX --------------------------------------------------------------------

std::string FormatHex(uint8_t value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[value >> 4] + digits[value & 15];
}

struct SteppedCase {
  uint8_t id;
  bool carriesData;  // ends a header's announcement
};

const SteppedCase kSteppedBlocks[] = {
    {0x12, false}, {0x13, false}, {0x14, true},  {0x15, true},  {0x16, true},  {0x17, true},
    {0x18, true},  {0x19, true},  {0x20, false}, {0x21, false}, {0x22, false}, {0x23, false},
    {0x24, false}, {0x25, false}, {0x26, false}, {0x27, false}, {0x28, false}, {0x2A, false},
    {0x2B, false}, {0x30, false}, {0x31, false}, {0x32, false}, {0x33, false}, {0x34, false},
    {0x35, false}, {0x40, false}, {0x5A, false}, {0x4B, false}, {0x7F, false},
};

TEST(TzxContainer, StepsOverEveryOtherBlockByItsLength) {
  for (const SteppedCase& c : kSteppedBlocks) {
    const Bytes stepped = MakeTzxSteppedBlock(c.id);
    // A header, the block, then a data block one byte longer than a bare screen
    // block, which only the header makes a screen.
    const Bytes tzx = MakeTzx(
        {stepped,
         MakeTzxStandard(MakeTapeHeader(kTapeCode, "Cybernoid", kScreenBytes, kScreenAddress)),
         stepped, MakeTzxStandard(MakeScreenWithTail(20, kDataFlag, 1)), stepped,
         MakeTzxStandard(MakeScreenBlock(21, 0x00)), stepped});
    const std::string what = "block " + FormatHex(c.id);
    if (c.carriesData)
      ExpectListing(ListContainerScreens(FindTzx(), tzx), {ContainerResult::kDone, {21}, {""}},
                    what);
    else
      ExpectListing(ListContainerScreens(FindTzx(), tzx),
                    {ContainerResult::kDone, {20, 21}, {"Cybernoid", ""}}, what);
  }
}

TEST(TzxContainer, EveryBlockLengthOnePastTheEndLies) {
  for (const SteppedCase& c : kSteppedBlocks) {
    const Bytes stepped = MakeTzxSteppedBlock(c.id);
    if (stepped.size() == 1) continue;  // an ID alone has no length to run past the end
    const Bytes tzx = ChopEnd(MakeTzx({MakeTzxStandard(MakeScreenBlock(22)), stepped}), 1);
    const std::string what = "block " + FormatHex(c.id) + " cut by one";
    ExpectListing(ListContainerScreens(FindTzx(), tzx), {ContainerResult::kLies, {22}, {""}}, what);
    ExpectListing(ListContainerScreens(FindTzx(), tzx, 1), {ContainerResult::kDone, {22}, {""}},
                  what + ", stopped at the screen");
  }
}

TEST(TzxContainer, TakesScreensFromStandardAndTurboBlocks) {
  const std::vector<TapeCase> cases = {
      {"a header and data both at turbo speed",
       MakeTzx({MakeTzxTurbo(MakeTapeHeader(kTapeCode, "turbo", kScreenBytes, kScreenAddress)),
                MakeTzxTurbo(MakeScreenWithTail(23, kDataFlag, 4))}),
       {ContainerResult::kDone, {23}, {"turbo"}}},
      {"a standard header and turbo data",
       MakeTzx({MakeTzxStandard(MakeTapeHeader(kTapeCode, "mixed", kScreenBytes, kElsewhere)),
                MakeTzxTurbo(MakeScreenWithTail(24, 0x33, 2))}),
       {ContainerResult::kDone, {24}, {"mixed"}}},
      {"a headerless turbo screen flagged 0x13 after a loader",
       MakeTzx({MakeTzxStandard(MakeLoader("Loader")[0]), MakeTzxStandard(MakeLoader("Loader")[1]),
                MakeTzxTurbo(MakeScreenBlock(25, 0x13))}),
       {ContainerResult::kDone, {25}, {""}}},
      {"a CODE header of 6912 as the last block",
       MakeTzx(
           {MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress))}),
       {ContainerResult::kDone, {}, {}}},
      {"no blocks at all", MakeTzx({}), {ContainerResult::kDone, {}, {}}},
      {"a standard block one byte past the end",
       ChopEnd(MakeTzx({MakeTzxStandard(MakeScreenBlock(26))}), 1),
       {ContainerResult::kLies, {}, {}}},
      {"a turbo block one byte past the end",
       ChopEnd(MakeTzx({MakeTzxTurbo(MakeScreenBlock(27))}), 1),
       {ContainerResult::kLies, {}, {}}},
      {"a standard block's header cut",
       JoinBytes({MakeTzx({}), Bytes{0x10, 0xE8, 0x03, 0x13}}),
       {ContainerResult::kLies, {}, {}}},
      {"a turbo block's header cut",
       JoinBytes({MakeTzx({}), Bytes(12, 0x11)}),
       {ContainerResult::kLies, {}, {}}},
      {"no version after the signature",
       Bytes{'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1},
       {ContainerResult::kLies, {}, {}}},
      {"a TAP named TZX", MakeTap({MakeScreenBlock(28)}), {ContainerResult::kNotThis, {}, {}}},
  };
  for (const TapeCase& c : cases)
    ExpectListing(ListContainerScreens(FindTzx(), c.tape), c.expected, c.what);
}

TEST(TzxContainer, TakesScreensFromPureDataAndBareCustomBlocks) {
  const Bytes bare = MakeScreen(40);
  const std::vector<TapeCase> cases = {
      {"a headerless pure data block of 6914 after a loader",
       MakeTzx({MakeTzxStandard(MakeLoader("Speedlock")[0]),
                MakeTzxStandard(MakeLoader("Speedlock")[1]), MakeTzxSteppedBlock(0x12),
                MakeTzxPureData(MakeScreenBlock(41, 0x00))}),
       {ContainerResult::kDone, {41}, {""}}},
      {"a CODE header and a pure data block longer than a screen",
       MakeTzx(
           {MakeTzxStandard(MakeTapeHeader(kTapeCode, "Alkatraz", kScreenBytes, kScreenAddress)),
            MakeTzxSteppedBlock(0x20), MakeTzxPureData(MakeScreenWithTail(42, kDataFlag, 9))}),
       {ContainerResult::kDone, {42}, {"Alkatraz"}}},
      {"a bare 6912 turbo block",
       MakeTzx({MakeTzxTurbo(bare)}),
       {ContainerResult::kDone, {40}, {""}}},
      {"a bare 6912 pure data block between others",
       MakeTzx({MakeTzxPureData(MakeFillerBlock(300, 1)), MakeTzxSteppedBlock(0x13),
                MakeTzxPureData(MakeScreen(43)), MakeTzxPureData(MakeFillerBlock(9000, 2))}),
       {ContainerResult::kDone, {43}, {""}}},
      {"a CODE header and a bare 6912 turbo block",
       MakeTzx({MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress)),
                MakeTzxTurbo(MakeScreen(44))}),
       {ContainerResult::kDone, {44}, {"screen"}}},
      {"a standard-speed block of 6912, which the ROM saves with a flag",
       MakeTzx({MakeTzxStandard(bare)}),
       {ContainerResult::kDone, {}, {}}},
      {"a bare turbo block one byte short or long",
       MakeTzx({MakeTzxTurbo(ChopEnd(bare, 1)), MakeTzxTurbo(JoinBytes({bare, Bytes{0}}))}),
       {ContainerResult::kDone, {}, {}}},
      {"a pure data block one byte past the end",
       ChopEnd(MakeTzx({MakeTzxPureData(MakeScreenBlock(45))}), 1),
       {ContainerResult::kLies, {}, {}}},
      {"a pure data block's length cut",
       JoinBytes({MakeTzx({}), Bytes{0x14, 0x57, 0x03, 0xAE, 0x06, 0x08, 0xE8, 0x03, 0x02, 0x1B}}),
       {ContainerResult::kLies, {}, {}}},
  };
  for (const TapeCase& c : cases)
    ExpectListing(ListContainerScreens(FindTzx(), c.tape), c.expected, c.what);
}

// ---- TRD and SCL ------------------------------------------------------------

struct DiskCase {
  const char* what;
  std::vector<DiskFileFixture> files;
  Expected expected;
};

DiskFileFixture MakeScreenFile(const char* name, uint8_t type, uint8_t seed) {
  return {name, type, 16384, MakeScreen(seed)};
}

DiskFileFixture MakeOtherFile(const char* name, uint8_t type, size_t length, uint8_t seed) {
  return {name, type, 24576, MakeFileBytes(length, seed)};
}

std::vector<DiskCase> MakeDiskCases() {
  return {
      {"a boot, a data file of 6912, then CODE screens",
       {MakeOtherFile("boot", 'B', 1200, 1), MakeScreenFile("data", 'D', 30),
        MakeScreenFile("screen", 'C', 31), MakeScreenFile("other", 'C', 32)},
       {ContainerResult::kDone, {31, 32, 30}, {"screen", "other", "data"}}},
      {"screens of other types between CODE screens",
       {MakeScreenFile("pic1", 'B', 40), MakeScreenFile("code1", 'C', 41),
        MakeScreenFile("pic2", '#', 42), MakeScreenFile("code2", 'C', 43)},
       {ContainerResult::kDone, {41, 43, 40, 42}, {"code1", "code2", "pic1", "pic2"}}},
      {"no CODE file of 6912: the first of any type, then the rest",
       {MakeOtherFile("boot", 'B', 6000, 2), MakeScreenFile("pic1", 'B', 33),
        MakeScreenFile("pic2", '#', 34)},
       {ContainerResult::kDone, {33, 34}, {"pic1", "pic2"}}},
      {"CODE files of lengths no form has before the screen",
       {MakeOtherFile("bitmap", 'C', 6143, 3), MakeOtherFile("long", 'C', 6914, 4),
        MakeScreenFile("ok", 'C', 35)},
       {ContainerResult::kDone, {35}, {"ok"}}},
      {"no file of 6912",
       {MakeOtherFile("boot", 'B', 300, 5), MakeOtherFile("code", 'C', 40000, 6)},
       {ContainerResult::kDone, {}, {}}},
      // 768 bytes is a font as often as an attribute picture, 3072 a table as
      // often as a Stellar picture: only their extensions make them pictures.
      {"CODE files of lengths that only an extension makes pictures, before the screen",
       {MakeOtherFile("font", 'C', 768, 8), MakeOtherFile("table", 'C', 3072, 9),
        MakeScreenFile("ok", 'C', 39)},
       {ContainerResult::kDone, {39}, {"ok"}}},
  };
}

TEST(TrdContainer, TakesCodeScreensFirstThenEveryOtherInCatalogueOrder) {
  for (const DiskCase& c : MakeDiskCases())
    ExpectListing(ListContainerScreens(FindTrd(), MakeTrd(c.files)), c.expected, c.what);
}

TEST(SclContainer, TakesCodeScreensFirstThenEveryOtherInCatalogueOrder) {
  for (const DiskCase& c : MakeDiskCases())
    ExpectListing(ListContainerScreens(FindScl(), MakeScl(c.files)), c.expected, c.what);
}

struct ImageCase {
  const char* what;
  std::function<void(Bytes&)> alter;
  Expected expected;
};

TEST(TrdContainer, PassesOverEntriesThatDoNotFitAndSkipsDeletedOnes) {
  const std::vector<DiskFileFixture> files = {MakeScreenFile("gone", 'C', 36),
                                              MakeScreenFile("kept", 'C', 37)};
  const size_t second = 16;  // the second catalogue entry
  const std::vector<ImageCase> cases = {
      {"a deleted screen before a kept one",
       [](Bytes& image) { image[0] = 1; },
       {ContainerResult::kDone, {37}, {"kept"}}},
      {"the catalogue ending before the second screen",
       [](Bytes& image) { image[second] = 0; },
       {ContainerResult::kDone, {36}, {"gone"}}},
      {"the first screen's track outside the image",
       [](Bytes& image) { image[15] = 200; },
       {ContainerResult::kDone, {37}, {"kept"}}},
      {"the first screen's sector past the track",
       [](Bytes& image) { image[14] = 16; },
       {ContainerResult::kDone, {37}, {"kept"}}},
      {"the first screen's sector count short of 6912",
       [](Bytes& image) { image[13] = 26; },
       {ContainerResult::kDone, {37}, {"kept"}}},
      {"the second screen one byte past the end",
       [](Bytes& image) { image.pop_back(); },
       {ContainerResult::kDone, {36}, {"gone"}}},
      {"both screens outside the image",
       [](Bytes& image) { image[15] = 200, image[second + 15] = 201; },
       {ContainerResult::kLies, {}, {}}},
      {"the first screen outside, the second cut by a byte",
       [](Bytes& image) {
         image[14] = 16;
         image.pop_back();
       },
       {ContainerResult::kLies, {}, {}}},
      {"too short for a catalogue",
       [](Bytes& image) { image.resize(2047); },
       {ContainerResult::kNotThis, {}, {}}},
  };
  for (const ImageCase& c : cases) {
    Bytes image = MakeTrd(files);
    c.alter(image);
    ExpectListing(ListContainerScreens(FindTrd(), image), c.expected, c.what);
  }
}

TEST(TrdContainer, AnImageCutAfterItsLastUsedTrackShowsTheScreensThatFit) {
  // The catalogue lists a file written after the image was cut: its sectors lie
  // past the end. The screens before it are the image's screens.
  const std::vector<DiskFileFixture> files = {
      MakeOtherFile("boot", 'B', 1500, 1), MakeScreenFile("title", 'C', 50),
      MakeOtherFile("game", 'C', 40000, 2), MakeScreenFile("hiscore", 'C', 51),
      MakeScreenFile("credits", 'C', 52)};
  const Bytes whole = MakeTrd(files);
  const size_t creditsAt = whole.size() - 27 * 256;
  const std::vector<ImageCase> cases = {
      {"cut inside the game",
       [](Bytes& image) { image.resize(20000); },
       {ContainerResult::kDone, {50}, {"title"}}},
      {"cut inside the last screen",
       [creditsAt](Bytes& image) { image.resize(creditsAt + 100); },
       {ContainerResult::kDone, {50, 51}, {"title", "hiscore"}}},
      {"cut inside the title, the first CODE screen",
       [](Bytes& image) { image.resize(16 * 256 + 6 * 256 + 3000); },
       {ContainerResult::kLies, {}, {}}},
  };
  for (const ImageCase& c : cases) {
    Bytes image = whole;
    c.alter(image);
    ExpectListing(ListContainerScreens(FindTrd(), image), c.expected, c.what);
  }
  // A font past the end is no screen, so it tells no lie.
  Bytes fonts = MakeTrd({MakeOtherFile("font", 'C', 768, 3)});
  fonts.resize(fonts.size() - 100);
  ExpectListing(ListContainerScreens(FindTrd(), fonts), {ContainerResult::kDone, {}, {}},
                "a font cut by the image's end");
  // A screen of another type that fits comes before a CODE screen that does not.
  Bytes image = MakeTrd({MakeScreenFile("shot", 'C', 53), MakeScreenFile("pic", 'B', 54)});
  image[15] = 150;
  ExpectListing(ListContainerScreens(FindTrd(), image), {ContainerResult::kDone, {54}, {"pic"}},
                "a CODE screen outside, a BASIC one inside");
}

TEST(SclContainer, RefusesCountsAndFilesThatDoNotFit) {
  const std::vector<DiskFileFixture> files = {MakeOtherFile("boot", 'B', 700, 7),
                                              MakeScreenFile("title", 'C', 38)};
  const size_t countAt = 8;
  const std::vector<ImageCase> cases = {
      {"as built", [](Bytes&) {}, {ContainerResult::kDone, {38}, {"title"}}},
      {"without its checksum",
       [](Bytes& scl) { scl.resize(scl.size() - 4); },
       {ContainerResult::kDone, {38}, {"title"}}},
      {"the screen one byte past the end",
       [](Bytes& scl) { scl.resize(scl.size() - 5); },
       {ContainerResult::kLies, {}, {}}},
      {"a count larger than the file",
       [](Bytes& scl) {
         scl[countAt] = 255;
         scl.resize(300);
       },
       {ContainerResult::kLies, {}, {}}},
      {"a boot's sector count pushing the screen past the end",
       [](Bytes& scl) { scl[9 + 13] = 250; },
       {ContainerResult::kLies, {}, {}}},
      {"no signature", [](Bytes& scl) { scl[0] = 's'; }, {ContainerResult::kNotThis, {}, {}}},
  };
  for (const ImageCase& c : cases) {
    Bytes scl = MakeScl(files);
    c.alter(scl);
    ExpectListing(ListContainerScreens(FindScl(), scl), c.expected, c.what);
  }
}

// ---- SNA --------------------------------------------------------------------

TEST(SnaContainer, Takes48KScreenAfterTheHeader) {
  ExpectListing(ListContainerScreens(FindSna(), MakeSna48(40)),
                {ContainerResult::kDone, {40}, {""}}, "48K");
}

TEST(SnaContainer, Takes128KBankFiveOrSevenByThePort) {
  const uint8_t seed = 60;
  const std::vector<Bytes> banks = Make128KBanks(seed);
  for (uint8_t port = 0; port < 0x20; ++port) {
    const uint8_t shown = (port & 0x08) ? 7 : 5;
    const Bytes sna = MakeSna128(banks, port);
    const int paged = port & 7;
    EXPECT_EQ(sna.size(), paged == 2 || paged == 5 ? 147487u : 131103u);
    ExpectListing(ListContainerScreens(FindSna(), sna),
                  {ContainerResult::kDone, {uint8_t(seed + shown)}, {}},
                  "port " + std::to_string(port));
  }
}

TEST(SnaContainer, RefusesOtherLengthsAndLengthsThatDoNotFitThePort) {
  const std::vector<Bytes> banks = Make128KBanks(70);
  Bytes pagedTwiceAsApart = MakeSna128(banks, 0x02);
  pagedTwiceAsApart[27 + 49152 + 2] = 0x01;
  Bytes pagedApartAsTwice = MakeSna128(banks, 0x00);
  pagedApartAsTwice[27 + 49152 + 2] = 0x05;
  const std::vector<TapeCase> cases = {
      {"a 128K of 147487 bytes whose port pages bank 1",
       pagedTwiceAsApart,
       {ContainerResult::kLies, {}, {}}},
      {"a 128K of 131103 bytes whose port pages bank 5",
       pagedApartAsTwice,
       {ContainerResult::kLies, {}, {}}},
      {"a 48K one byte short, its screen whole",
       ChopEnd(MakeSna48(41), 1),
       {ContainerResult::kLies, {41}, {""}}},
      {"a 48K one byte long",
       JoinBytes({MakeSna48(42), Bytes{0}}),
       {ContainerResult::kNotThis, {}, {}}},
      {"a screen file, shorter than a header and a screen",
       MakeScreen(43),
       {ContainerResult::kLies, {}, {}}},
      {"shorter than a header", Bytes(26, 0), {ContainerResult::kNotThis, {}, {}}},
  };
  for (const TapeCase& c : cases)
    ExpectListing(ListContainerScreens(FindSna(), c.tape), c.expected, c.what);
}

TEST(SnaContainer, ASnapshotCutShortShowsTheScreenItStillHolds) {
  const std::vector<Bytes> banks = Make128KBanks(80);
  const Bytes bank5 = MakeSna128(banks, 0x00);  // screen at 27
  const Bytes bank7 = MakeSna128(banks, 0x08);  // bank 7 the fifth of the rest
  const Bytes bank7Paged = MakeSna128(banks, 0x0F);
  const size_t restAt = 27 + 3 * kBankBytes + 4;
  const size_t bank7At = restAt + 4 * kBankBytes;
  const std::vector<TapeCase> cases = {
      {"a 48K cut after its screen",
       KeepStart(MakeSna48(81), 27 + kScreenBytes),
       {ContainerResult::kLies, {81}, {""}}},
      {"a 48K cut a byte inside its screen",
       KeepStart(MakeSna48(82), 27 + kScreenBytes - 1),
       {ContainerResult::kLies, {}, {}}},
      {"a 128K showing bank 5, cut after the port",
       KeepStart(bank5, restAt + 100),
       {ContainerResult::kLies, {85}, {""}}},
      {"a 128K showing bank 7, cut after it",
       KeepStart(bank7, bank7At + kScreenBytes),
       {ContainerResult::kLies, {87}, {""}}},
      {"a 128K showing bank 7, cut inside it",
       KeepStart(bank7, bank7At + kScreenBytes - 1),
       {ContainerResult::kLies, {}, {}}},
      {"a 128K paging bank 7 in, cut after the port",
       KeepStart(bank7Paged, restAt),
       {ContainerResult::kLies, {87}, {""}}},
      {"a 128K paging bank 5 twice, cut by a byte",
       ChopEnd(MakeSna128(banks, 0x0D), 1),
       {ContainerResult::kLies, {87}, {""}}},
      {"a 48K with three bytes more",
       JoinBytes({MakeSna48(83), Bytes(3, 0)}),
       {ContainerResult::kNotThis, {}, {}}},
  };
  for (const TapeCase& c : cases) {
    ExpectListing(ListContainerScreens(FindSna(), c.tape), c.expected, c.what);
    // Stopped at the screen, the walk has nothing more to say.
    if (!c.expected.seeds.empty())
      ExpectListing(ListContainerScreens(FindSna(), c.tape, 1),
                    {ContainerResult::kDone, c.expected.seeds, {""}},
                    c.what + std::string(", stopped"));
  }
}

// ---- FindZ80 --------------------------------------------------------------------

constexpr uint16_t kVersion2 = 23;
constexpr uint16_t kVersion3 = 54;
constexpr uint16_t kVersion3Long = 55;

struct SnapshotCase {
  std::string what;
  Bytes snapshot;
  Expected expected;
};

TEST(Z80Container, TakesTheScreenPageOfEveryVersionCompressedOrNot) {
  const uint8_t seed = 100;
  const std::vector<Bytes> banks = Make128KBanks(seed);
  const uint8_t bank5 = seed + 5;
  const uint8_t bank7 = seed + 7;
  const auto pages128 = MakeZ80Pages128K(banks);
  std::vector<SnapshotCase> cases;
  for (bool packed : {false, true}) {
    const std::string how = packed ? ", compressed" : ", stored";
    const struct {
      const char* what;
      Bytes snapshot;
      uint8_t shown;
    } rows[] = {
        {"version 1", MakeZ80Version1(80, packed), 80},
        {"version 2, 48K", MakeZ80Paged(kVersion2, 0, 0, MakeZ80Pages48K(81), packed), 81},
        {"version 2, 128K, port 0x00", MakeZ80Paged(kVersion2, 3, 0x00, pages128, packed), bank5},
        {"version 2, 128K, port 0x08", MakeZ80Paged(kVersion2, 3, 0x08, pages128, packed), bank7},
        {"version 2, 128K + Interface 1, port 0x1F",
         MakeZ80Paged(kVersion2, 4, 0x1F, pages128, packed), bank7},
        {"version 3, 48K", MakeZ80Paged(kVersion3, 0, 0x08, MakeZ80Pages48K(82), packed), 82},
        {"version 3, 48K + M.G.T.", MakeZ80Paged(kVersion3, 3, 0x08, MakeZ80Pages48K(83), packed),
         83},
        {"version 3, 128K, port 0x07", MakeZ80Paged(kVersion3, 4, 0x07, pages128, packed), bank5},
        {"version 3, 128K, port 0x0F", MakeZ80Paged(kVersion3, 4, 0x0F, pages128, packed), bank7},
        {"version 3, 128K + M.G.T., port 0x0D", MakeZ80Paged(kVersion3, 6, 0x0D, pages128, packed),
         bank7},
        {"version 3, +3, port 0x10", MakeZ80Paged(kVersion3, 7, 0x10, pages128, packed), bank5},
        {"version 3, Pentagon 128, port 0x08", MakeZ80Paged(kVersion3, 9, 0x08, pages128, packed),
         bank7},
        {"version 3 (55), +2A, port 0x0B", MakeZ80Paged(kVersion3Long, 13, 0x0B, pages128, packed),
         bank7},
    };
    for (const auto& row : rows)
      cases.push_back({row.what + how, row.snapshot, {ContainerResult::kDone, {row.shown}, {""}}});
  }
  for (const SnapshotCase& c : cases)
    ExpectListing(ListContainerScreens(FindZ80(), c.snapshot), c.expected, c.what);
}

// A version 3 48K snapshot whose page 8 (the last) is the compressed bytes given.
Bytes MakeWithPage8(const Bytes& packed) {
  Bytes z80 = MakeZ80Paged(kVersion3, 0, 0, {MakeZ80Pages48K(90)[0], MakeZ80Pages48K(90)[1]}, true);
  AppendLittleEndian(z80, uint32_t(packed.size()), 2);
  z80.push_back(8);
  AppendBytes(z80, packed);
  return z80;
}

// The display a Timex snapshot's page 8 gives for each value of port 0xFF.
TEST(Z80Container, TakesTheTimexDisplayThePortChooses) {
  Bytes page8 = MakeBank(90);
  const Bytes first = MakeScreen(91), second = MakeScreen(92);
  std::copy(first.begin(), first.end(), page8.begin());
  std::copy(second.begin(), second.end(), page8.begin() + 0x2000);
  auto part = [&page8](size_t at, size_t count) {
    return Bytes(page8.begin() + long(at), page8.begin() + long(at + count));
  };
  const Bytes hiColour = JoinBytes({part(0, 6144), part(0x2000, 6144)});
  const struct {
    uint8_t port;
    Bytes display;
  } displays[] = {
      {0x00, part(0, kScreenBytes)},
      {0x01, part(0x2000, kScreenBytes)},
      {0x02, hiColour},
      {0x3E, JoinBytes({hiColour, Bytes{0x3E}})},  // hi-res, ink 7
      {0x0E, JoinBytes({hiColour, Bytes{0x0E}})},  // hi-res, ink 1
      {0x38, part(0, kScreenBytes)},               // colour bits alone change nothing
  };
  const std::vector<std::pair<uint8_t, Bytes>> pages = {
      {4, MakeBank(93)}, {5, MakeBank(94)}, {8, page8}};
  for (uint8_t mode : {uint8_t(14), uint8_t(15), uint8_t(128)}) {
    for (bool packed : {false, true}) {
      for (const auto& d : displays) {
        const std::string what = "mode " + std::to_string(mode) + ", port " +
                                 std::to_string(d.port) + (packed ? ", compressed" : ", stored");
        const ContainerListing listing =
            ListContainerScreens(FindZ80(), MakeZ80Timex(mode, d.port, pages, packed));
        EXPECT_EQ(listing.result, ContainerResult::kDone) << what << ": " << listing.reason;
        ASSERT_EQ(listing.screens.size(), 1u) << what;
        EXPECT_TRUE(listing.screens[0] == d.display) << what;
      }
    }
  }
}

TEST(Z80Container, RefusesPagesThatDoNotMakeTheirBytes) {
  const Bytes screenPage = MakeZ80Pages48K(90)[2].second;
  ASSERT_EQ(Bytes(screenPage.begin(), screenPage.begin() + kScreenBytes), MakeScreen(90));
  const Bytes packed = CompressZ80(screenPage);
  ASSERT_LT(packed.size(), screenPage.size());
  Bytes shortByOne = CompressZ80(Bytes(screenPage.begin(), screenPage.end() - 1));
  Bytes overrun = CompressZ80(Bytes(screenPage.begin(), screenPage.end() - 3));
  AppendBytes(overrun, {0xED, 0xED, 0x04, 0x00});
  Bytes zeroRun = packed;
  zeroRun.insert(zeroRun.begin() + 10, {0xED, 0xED, 0x00, 0x11});
  Bytes v1Old = MakeZ80Version1(91, false);
  v1Old[12] = 0xFF;  // read as 1: uncompressed
  const std::vector<SnapshotCase> cases = {
      {"a compressed page as built", MakeWithPage8(packed), {ContainerResult::kDone, {90}, {}}},
      {"a compressed page one byte short",
       MakeWithPage8(shortByOne),
       {ContainerResult::kLies, {}, {}}},
      {"a compressed page with a byte to spare",
       MakeWithPage8(JoinBytes({packed, Bytes{0x00}})),
       {ContainerResult::kLies, {}, {}}},
      {"a run overrunning the page", MakeWithPage8(overrun), {ContainerResult::kLies, {}, {}}},
      {"a run of no bytes", MakeWithPage8(zeroRun), {ContainerResult::kLies, {}, {}}},
      {"a run code cut by the page's end",
       MakeWithPage8(JoinBytes({shortByOne, Bytes{0xED, 0xED, 0x01}})),
       {ContainerResult::kLies, {}, {}}},
      {"the screen page one byte past the end",
       ChopEnd(MakeWithPage8(packed), 1),
       {ContainerResult::kLies, {}, {}}},
      {"a stored page one byte past the end",
       ChopEnd(MakeZ80Paged(kVersion2, 0, 0, MakeZ80Pages48K(92), false), 1),
       {ContainerResult::kLies, {}, {}}},
      {"a page header cut",
       JoinBytes({MakeZ80Paged(kVersion3, 0, 0, {}, true), Bytes{0xFF, 0xFF}}),
       {ContainerResult::kLies, {}, {}}},
      {"a page before the screen running past the end",
       JoinBytes({MakeZ80Paged(kVersion3, 0, 0, {}, true), Bytes{0x00, 0x40, 0x04}, Bytes(100, 0)}),
       {ContainerResult::kLies, {}, {}}},
      {"version 1 compressed, cut inside the screen",
       KeepStart(MakeZ80Version1(93, true), 30 + 1000),
       {ContainerResult::kLies, {}, {}}},
      {"version 1 compressed, cut after the screen",
       ChopEnd(MakeZ80Version1(94, true), 5),
       {ContainerResult::kDone, {94}, {}}},
      {"version 1 stored, byte 12 of 255", v1Old, {ContainerResult::kDone, {91}, {}}},
      {"version 1 stored, cut inside the screen",
       ChopEnd(MakeZ80Version1(95, false), 49152 - 6911),
       {ContainerResult::kLies, {}, {}}},
      {"no page 8",
       MakeZ80Paged(kVersion3, 0, 0, {MakeZ80Pages48K(96)[0]}, true),
       {ContainerResult::kDone, {}, {}}},
      {"version 2 mode 5, unused",
       MakeZ80Paged(kVersion2, 5, 0, MakeZ80Pages48K(97), true),
       {ContainerResult::kDone, {}, {}}},
      {"an extra header of 40 bytes",
       MakeZ80Paged(40, 0, 0, MakeZ80Pages48K(99), true),
       {ContainerResult::kNotThis, {}, {}}},
      {"shorter than a header", Bytes(29, 1), {ContainerResult::kNotThis, {}, {}}},
  };
  for (const SnapshotCase& c : cases)
    ExpectListing(ListContainerScreens(FindZ80(), c.snapshot), c.expected, c.what);
}

// ---- What a probe reads -----------------------------------------------------

struct ProbeCase {
  const char* what;
  const ContainerFormat& (*format)();
  Bytes file;
  uint8_t seed;
};

TEST(ContainerProbe, ReadsHeadersAndTheScreenOnly) {
  const size_t kMegabyte = 1 << 20;
  std::vector<Bytes> manyBlocks = MakeLoader("Mega");
  for (int i = 0; i < 1000; ++i) manyBlocks.push_back(MakeFillerBlock(1000, uint8_t(i)));
  manyBlocks.push_back(MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress));
  manyBlocks.push_back(MakeScreenBlock(110));
  std::vector<Bytes> manyTzxBlocks;
  for (const Bytes& block : manyBlocks) {
    manyTzxBlocks.push_back(MakeTzxStandard(block));
    manyTzxBlocks.push_back(MakeTzxSteppedBlock(0x30));
  }
  std::vector<DiskFileFixture> disk;
  for (int i = 0; i < 20; ++i) disk.push_back(MakeOtherFile("code", 'C', 30000, uint8_t(i)));
  disk.push_back(MakeScreenFile("screen", 'C', 113));
  const std::vector<ProbeCase> cases = {
      {"a 1 MB TAP, screen first", FindTap,
       MakeTap(ConcatBlocks(MakeLoader("Mega"),
                            {MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress),
                             MakeScreenBlock(111), MakeFillerBlock(kMegabyte, 7)})),
       111},
      {"a 1 MB TAP, screen after 1000 blocks", FindTap, MakeTap(manyBlocks), 110},
      {"a 1 MB TZX, screen after 2000 blocks", FindTzx, MakeTzx(manyTzxBlocks), 110},
      {"a 600 KB TRD, screen 21st", FindTrd, MakeTrd(disk), 113},
      {"a 600 KB SCL, screen 21st", FindScl, MakeScl(disk), 113},
      {"a 128K Z80", FindZ80,
       MakeZ80Paged(kVersion3, 4, 0x08, MakeZ80Pages128K(Make128KBanks(120)), true), 127},
      {"a 128K SNA", FindSna, MakeSna128(Make128KBanks(130), 0x08), 137},
  };
  for (const ProbeCase& c : cases) {
    const ContainerListing listing = ListContainerScreens(c.format(), c.file, 1);
    ExpectListing(listing, {ContainerResult::kDone, {c.seed}, {}}, c.what);
    std::cout << c.what << ": " << c.file.size() << " bytes, the probe read " << listing.bytesRead
              << "\n";
    // Headers and a catalogue are a few kilobytes; a FindZ80 page is up to 16K.
    const uint64_t budget = c.format == FindZ80 ? 16384 + 4096 : uint64_t(kScreenBytes) + 12 * 1024;
    EXPECT_LE(listing.bytesRead, budget) << c.what;
    EXPECT_LT(listing.bytesRead, c.file.size() / 4) << c.what;
  }
}

// A file of any length, all zeros, held nowhere (as a sparse file reads), that
// counts what is asked of it.
struct ZeroFile {
  uint64_t size;
  uint64_t reads;
  uint64_t bytesRead;
};

size_t ReadZeros(void* context, uint64_t offset, void* out, size_t count) {
  auto* file = static_cast<ZeroFile*>(context);
  if (offset >= file->size) return 0;
  const size_t n = count < file->size - offset ? count : size_t(file->size - offset);
  std::memset(out, 0, n);
  ++file->reads;
  file->bytesRead += n;
  return n;
}

ByteSource ZeroSource(ZeroFile* file) {
  return ByteSource{file->size, ReadZeros, file};
}

bool IsArchiveFormat(const ContainerFormat& format) {
  return std::strcmp(format.name, "ZIP") == 0 || std::strcmp(format.name, "GZIP") == 0;
}

TEST(ContainerProbe, EveryFormatRefusesAFileLargerThanAnyRealOneUnread) {
  size_t count = 0;
  const ContainerFormat* const* formats = ContainerFormats(&count);
  for (size_t i = 0; i < count; ++i) {
    const ContainerFormat& format = *formats[i];
    // An archive of any size is read, by its end or its header (below).
    if (IsArchiveFormat(format)) continue;
    for (uint64_t size : {format.largestFile + 1, uint64_t(2) << 30, ~uint64_t(0)}) {
      ZeroFile file = {size, 0, 0};
      const char* reason = nullptr;
      const ContainerResult result =
          format.list(ZeroSource(&file), CollectListedScreen, nullptr, &reason);
      EXPECT_EQ(result, ContainerResult::kNotThis) << format.name << " of " << size;
      EXPECT_NE(reason, nullptr) << format.name;
      EXPECT_EQ(file.reads, 0u) << format.name << " of " << size;
    }
  }
}

// A zip is read from its end record back, a gzip file from its header: a
// huge one that is neither is told so from a few kilobytes.
TEST(ContainerProbe, AnArchiveOfAnySizeIsAnsweredFromItsEndOrHeader) {
  size_t count = 0;
  const ContainerFormat* const* formats = ContainerFormats(&count);
  size_t archives = 0;
  for (size_t i = 0; i < count; ++i) {
    const ContainerFormat& format = *formats[i];
    if (!IsArchiveFormat(format)) continue;
    ++archives;
    EXPECT_EQ(format.largestFile, 0u) << format.name;
    for (uint64_t size :
         {(uint64_t(16) << 20) + (uint64_t(64) << 10) + 1, uint64_t(2) << 30, ~uint64_t(0)}) {
      ZeroFile file = {size, 0, 0};
      const char* reason = nullptr;
      const ContainerResult result =
          format.list(ZeroSource(&file), CollectListedScreen, nullptr, &reason);
      EXPECT_EQ(result, ContainerResult::kNotThis) << format.name << " of " << size;
      // The end record's longest comment, read a window at a time.
      EXPECT_LE(file.bytesRead, uint64_t(80) << 10) << format.name << " of " << size;
    }
  }
  EXPECT_EQ(archives, 2u);
}

TEST(ContainerProbe, ZeroFilledTapesAreAnsweredInFewReads) {
  const struct {
    const char* name;
    uint64_t size;
    ContainerResult result;
    uint64_t mostReads;
  } cases[] = {
      {"Zeros (2024)(Nobody) & co. [16 MB].tap", uint64_t(16) << 20, ContainerResult::kNotThis, 0},
      {"x.tap", uint64_t(2) << 30, ContainerResult::kNotThis, 0},
      {"Zeros (2024)(Nobody) [16 MB].tzx", uint64_t(16) << 20, ContainerResult::kNotThis, 1},
      // Within the bound, two-byte blocks of no length all the way: walked to
      // the end a block of read-ahead at a time.
      {"Zeros (2024)(Nobody) [4 MB].tap", uint64_t(4) << 20, ContainerResult::kDone,
       (uint64_t(4) << 20) / kCursorBlockBytes + 16},
  };
  for (const auto& c : cases) {
    const ContainerFormat* format = ContainerForName(c.name);
    ASSERT_NE(format, nullptr) << c.name;
    ZeroFile file = {c.size, 0, 0};
    const ContainerResult result =
        format->list(ZeroSource(&file), CollectListedScreen, nullptr, nullptr);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_LE(file.reads, c.mostReads) << c.name;
    std::cout << c.name << ": " << file.reads << " reads, " << file.bytesRead << " bytes\n";
  }
}

// ---- The cursor -------------------------------------------------------------

TEST(Cursor, AReadPastTheEndIsAnAnswerNotAnAccess) {
  const Bytes file = {0x34, 0x12, 0x78, 0x56, 0xAB};
  MemoryBytes memory = {file.data(), file.size()};
  const ByteSource source = MemorySource(&memory);
  const struct {
    const char* what;
    uint64_t start;
    int width;
    uint32_t value;
    bool lied;
  } cases[] = {
      {"a word at the start", 0, 2, 0x1234, false},
      {"three bytes", 1, 3, 0x567812, false},
      {"four bytes ending at the end", 1, 4, 0xAB567812, false},
      {"four bytes one past the end", 2, 4, 0, true},
      {"a byte at the end", 5, 1, 0, true},
      {"a start past the end", 9, 1, 0, true},
  };
  for (const auto& c : cases) {
    Cursor cursor = CursorAt(source, c.start);
    EXPECT_EQ(TakeLittleEndian(cursor, c.width), c.value) << c.what;
    EXPECT_EQ(cursor.lied, c.lied) << c.what;
  }
  Cursor cursor = CursorAt(source, 1);
  EXPECT_TRUE(SkipBytes(cursor, 4));
  EXPECT_EQ(BytesLeft(cursor), 0u);
  EXPECT_FALSE(SkipBytes(cursor, 1));
  EXPECT_TRUE(cursor.lied);
  Cursor huge = CursorAt(source, 1);
  EXPECT_FALSE(SkipBytes(huge, ~uint64_t(0)));
  uint8_t out[2] = {9, 9};
  EXPECT_FALSE(TakeBytes(huge, out, sizeof out));
  EXPECT_EQ(out[0], 0);
}

TEST(Cursor, ReadsAheadWhereReadsAreCloseAndOnlyWhatIsAskedWhereTheyAreFar) {
  const struct {
    const char* what;
    uint64_t step;  // from the end of one read to the start of the next
    size_t width;   // bytes each read asks for
    int count;      // reads asked for
    uint64_t mostReads;
    uint64_t mostBytes;
  } cases[] = {
      {"lengths one after another", 0, 2, 100000, 100000 * 2 / kCursorBlockBytes + 16,
       200000 + kCursorBlockBytes},
      {"headers 19 bytes apart", 19, 3, 20000, 20000 * 22 / kCursorBlockBytes + 16,
       20000 * 22 + kCursorBlockBytes},
      {"lengths a kilobyte apart", 1000, 2, 1000, 1000, 1000 * 2 + 2},
      {"IDs 60 KB apart", 60000, 1, 100, 100, 100 + 1},
  };
  for (const auto& c : cases) {
    ZeroFile file = {uint64_t(c.count) * (c.step + c.width), 0, 0};
    const ByteSource source = ZeroSource(&file);
    Cursor cursor = CursorAt(source, 0);
    uint8_t out[4];
    for (int i = 0; i < c.count; ++i) {
      ASSERT_TRUE(TakeBytes(cursor, out, c.width)) << c.what << ", read " << i;
      ASSERT_TRUE(SkipBytes(cursor, c.step)) << c.what;
    }
    EXPECT_EQ(BytesLeft(cursor), 0u) << c.what;
    EXPECT_LE(file.reads, c.mostReads) << c.what;
    EXPECT_LE(file.bytesRead, c.mostBytes) << c.what;
  }
}

TEST(Cursor, ReadAheadHandsOutTheFilesOwnBytes) {
  Bytes file(3 * kCursorBlockBytes + 77);
  for (size_t i = 0; i < file.size(); ++i) file[i] = uint8_t(i * 31 + i / 256);
  MemoryBytes memory = {file.data(), file.size()};
  const ByteSource source = MemorySource(&memory);
  Cursor cursor = CursorAt(source, 0);
  // Close reads, a long one across the read-ahead, a read back inside it, a
  // step away and one to the very end.
  const struct {
    uint64_t at;
    size_t count;
  } reads[] = {{0, 2},    {2, 19},   {21, 2},   {23, 300},  {323, 7000}, {400, 50},
               {9000, 4}, {9004, 1}, {1, 4095}, {12357, 0}, {12360, 5}};
  for (const auto& r : reads) {
    Bytes out(r.count + 1, 0xEE);
    ASSERT_TRUE(ReadThroughCursor(cursor, r.at, out.data(), r.count)) << r.at;
    EXPECT_TRUE(Bytes(out.begin(), out.begin() + long(r.count)) ==
                Bytes(file.begin() + long(r.at), file.begin() + long(r.at + r.count)))
        << "at " << r.at;
    EXPECT_EQ(out[r.count], 0xEE) << "at " << r.at;
  }
  uint8_t out[8];
  EXPECT_FALSE(ReadThroughCursor(cursor, file.size() - 4, out, 5));
  EXPECT_FALSE(ReadThroughCursor(cursor, file.size() + 1, out, 0));
}

TEST(Cursor, NamesLoseTheirPaddingOnly) {
  const struct {
    const char* padded;
    const char* name;
  } cases[] = {
      {"Exolon    ", "Exolon"},
      {"  Zynaps  ", "  Zynaps"},
      {"          ", ""},
      {"SCREEN$ 1 ", "SCREEN$ 1"},
  };
  for (const auto& c : cases) {
    char out[kContainerScreenNameBytes];
    CopyTrimmedName(reinterpret_cast<const uint8_t*>(c.padded), 10, out, sizeof out);
    EXPECT_STREQ(out, c.name);
  }
  char small[4];
  CopyTrimmedName(reinterpret_cast<const uint8_t*>("Cybernoid "), 10, small, sizeof small);
  EXPECT_STREQ(small, "Cyb");
}

// ---- The table --------------------------------------------------------------

TEST(ContainerTable, ChoosesFormatsByExtensionInAnyCase) {
  const struct {
    const char* name;
    const char* format;
  } cases[] = {
      {"Exolon (1987)(Hewson)[a].tzx", "TZX"},
      {"Dizzy - Treasure Island Dizzy (1988)(Codemasters).TAP", "TAP"},
      {"ZX-Guide #3 (1999).Trd", "TRD"},
      {"Black Raven (1997)(Copper Feet).scl", "SCL"},
      {"Manic Miner (1983)(Bug-Byte).SNA", "SNA"},
      {"Head over Heels (1987)(Ocean)[128K].z80", "Z80"},
  };
  for (const auto& c : cases) {
    const ContainerFormat* format = ContainerForName(c.name);
    ASSERT_NE(format, nullptr) << c.name;
    EXPECT_STREQ(format->name, c.format) << c.name;
  }
  EXPECT_EQ(ContainerForName("Exolon (1987)(Hewson).scr"), nullptr);
  size_t count = 0;
  const ContainerFormat* const* formats = ContainerFormats(&count);
  uint64_t largest = 0;
  for (size_t i = 0; i < count; ++i) {
    // Every format but the archives has a largest file; each a smallest, below it.
    if (!IsArchiveFormat(*formats[i])) {
      EXPECT_GT(formats[i]->largestFile, 0u) << formats[i]->name;
      EXPECT_LT(formats[i]->smallestFile, formats[i]->largestFile) << formats[i]->name;
    }
    EXPECT_GT(formats[i]->smallestFile, 0u) << formats[i]->name;
    largest = std::max(largest, formats[i]->largestFile);
  }
  EXPECT_EQ(LargestContainerFile(), largest);
  EXPECT_EQ(FindSna().largestFile, 147487u);
  EXPECT_EQ(FindTrd().largestFile, 655360u);
}

}  // namespace
