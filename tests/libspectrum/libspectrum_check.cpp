// Our container readers against an independent one: Debian's libspectrum
// (libspectrum-dev, found by pkg-config as "libspectrum"). A native GoogleTest
// program of its own; the viewer never links libspectrum. For the same tapes and
// snapshots (built in memory by tests/support/container_fixtures.h) the screen
// our lister delivers must be the bytes libspectrum gives for that tape block's
// data after its flag, or for RAM bank 5 or 7 of the snapshot, the bank chosen
// from the machine and port 0x7FFD value that libspectrum itself read.
//
// Built with the core's container sources, GoogleTest and
// `pkg-config --cflags --libs libspectrum`; run as an ordinary test program.
#include <gtest/gtest.h>
#include <libspectrum.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/forms/spectrum_screen.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/host_command.h"
#include "tests/support/more_container_fixtures.h"

namespace {

constexpr int kScreenBank = 5;
constexpr int kShadowScreenBank = 7;
constexpr libspectrum_byte kShadowScreenBit = 0x08;

class LibspectrumCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(libspectrum_init(), LIBSPECTRUM_ERROR_NONE); }
};

bool Collect(void* context, const ContainerScreen& screen) {
  static_cast<std::vector<Bytes>*>(context)->push_back(
      Bytes(screen.bytes, screen.bytes + screen.size));
  return true;
}

std::vector<Bytes> ListOurScreens(const char* name, const Bytes& file) {
  const ContainerFormat* format = ContainerForName(name);
  EXPECT_NE(format, nullptr) << name;
  std::vector<Bytes> screens;
  if (!format) return screens;
  MemoryBytes memory = {file.data(), file.size()};
  const char* reason = "";
  EXPECT_EQ(format->list(MemorySource(&memory), Collect, &screens, &reason), ContainerResult::kDone)
      << name << ": " << reason;
  return screens;
}

// The ROM-loaded blocks' data as libspectrum read them, in tape order.
std::vector<Bytes> ReadLibspectrumDataBlocks(const char* name, const Bytes& file) {
  std::vector<Bytes> blocks;
  libspectrum_tape* tape = libspectrum_tape_alloc();
  const libspectrum_error error =
      libspectrum_tape_read(tape, file.data(), file.size(), LIBSPECTRUM_ID_UNKNOWN, name);
  EXPECT_EQ(error, LIBSPECTRUM_ERROR_NONE) << name;
  if (error == LIBSPECTRUM_ERROR_NONE) {
    libspectrum_tape_iterator it;
    for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&it, tape); block;
         block = libspectrum_tape_iterator_next(&it)) {
      const libspectrum_tape_type type = libspectrum_tape_block_type(block);
      if (type != LIBSPECTRUM_TAPE_BLOCK_ROM && type != LIBSPECTRUM_TAPE_BLOCK_TURBO &&
          type != LIBSPECTRUM_TAPE_BLOCK_PURE_DATA)
        continue;
      const libspectrum_byte* data = libspectrum_tape_block_data(block);
      blocks.push_back(Bytes(data, data + libspectrum_tape_block_data_length(block)));
    }
  }
  libspectrum_tape_free(tape);
  return blocks;
}

struct TapeCheck {
  const char* name;
  Bytes tape;
  std::vector<size_t> screenBlocks;     // which data blocks hold the screens, in order
  std::vector<size_t> bareBlocks = {};  // those of them saved without a flag
};

TEST_F(LibspectrumCheck, TapeScreensAreTheDataOfTheirBlocks) {
  std::vector<Bytes> longer = {MakeTapeHeader(kTapeCode, "scr", kScreenBytes, 32768)};
  Bytes tail = MakeScreen(2);
  tail.resize(tail.size() + 3, 0x5A);
  longer.push_back(MakeTapeBlock(0x42, tail));
  std::vector<TapeCheck> cases = {
      {"Exolon (1987)(Hewson).tap",
       MakeTap({MakeLoader("Exolon")[0], MakeLoader("Exolon")[1],
                MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress),
                MakeScreenBlock(1)}),
       {3}},
      {"Zynaps (1987)(Hewson)[a].tap",
       MakeTap({MakeLoader("Zynaps")[0], MakeLoader("Zynaps")[1], MakeScreenBlock(3, 0x00),
                MakeFillerBlock(3000, 9), MakeScreenBlock(4, 0x7E)}),
       {2, 4}},
      {"Uridium (1986)(Hewson).tap", MakeTap(longer), {1}},
      {"Cybernoid II (1988)(Hewson).tzx",
       MakeTzx({MakeTzxSteppedBlock(0x30), MakeTzxStandard(MakeLoader("Cyber")[0]),
                MakeTzxStandard(MakeLoader("Cyber")[1]), MakeTzxSteppedBlock(0x21),
                MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", kScreenBytes, kScreenAddress)),
                MakeTzxSteppedBlock(0x20), MakeTzxSteppedBlock(0x31), MakeTzxSteppedBlock(0x2B),
                MakeTzxStandard(MakeScreenBlock(5)), MakeTzxSteppedBlock(0x22)}),
       {3}},
      {"Rick Dangerous (1989)(Firebird)[turbo].tzx",
       MakeTzx({MakeTzxStandard(MakeLoader("Rick")[0]), MakeTzxStandard(MakeLoader("Rick")[1]),
                MakeTzxSteppedBlock(0x12), MakeTzxSteppedBlock(0x13),
                MakeTzxTurbo(MakeTapeHeader(kTapeCode, "title", kScreenBytes, kScreenAddress)),
                MakeTzxTurbo(MakeScreenBlock(6, 0x13)), MakeTzxTurbo(MakeScreenBlock(7))}),
       {3, 4}},
  };
  // Every stepped-over block that libspectrum also reads, between a header and
  // a screen: both readers must step over each by the same length.
  std::vector<Bytes> stepped = {
      MakeTzxStandard(MakeTapeHeader(kTapeCode, "Savage", kScreenBytes, kScreenAddress))};
  for (uint8_t id : {0x12, 0x13, 0x14, 0x15, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x2A, 0x2B, 0x30,
                     0x31, 0x33, 0x35, 0x5A})
    stepped.push_back(MakeTzxSteppedBlock(id));
  stepped.push_back(MakeTzxStandard(MakeScreenBlock(8)));
  // The pure data block among them is a data block of its own to both readers.
  cases.push_back({"Savage (1988)(Firebird).tzx", MakeTzx(stepped), {2}});
  // A real tape's "TIpic" loads 6970 bytes at 16384; custom loaders save pure
  // data, and screens of 6912 bytes without flag or checksum.
  Bytes tipic = MakeScreen(9);
  tipic.resize(6970, 0x5A);
  cases.push_back({"Tipi (1987)(Mastertronic).tap",
                   MakeTap({MakeLoader("Tipi")[0], MakeLoader("Tipi")[1],
                            MakeTapeHeader(kTapeCode, "TIpic", 6970, kScreenAddress),
                            MakeTapeBlock(kDataFlag, tipic)}),
                   {3}});
  cases.push_back(
      {"Dan Dare III (1990)(Virgin)[speedlock].tzx",
       MakeTzx({MakeTzxStandard(MakeLoader("Dan Dare")[0]),
                MakeTzxStandard(MakeLoader("Dan Dare")[1]), MakeTzxSteppedBlock(0x12),
                MakeTzxSteppedBlock(0x13), MakeTzxPureData(MakeScreenBlock(10, 0x00)),
                MakeTzxSteppedBlock(0x12), MakeTzxPureData(MakeScreen(11)),
                MakeTzxTurbo(MakeScreen(12)), MakeTzxPureData(MakeFillerBlock(5000, 3))}),
       {2, 3, 4},
       {3, 4}});
  for (const TapeCheck& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> ours = ListOurScreens(c.name, c.tape);
    const std::vector<Bytes> blocks = ReadLibspectrumDataBlocks(c.name, c.tape);
    ASSERT_EQ(ours.size(), c.screenBlocks.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_LT(c.screenBlocks[i], blocks.size());
      const Bytes& block = blocks[c.screenBlocks[i]];
      const bool bare = std::find(c.bareBlocks.begin(), c.bareBlocks.end(), c.screenBlocks[i]) !=
                        c.bareBlocks.end();
      const size_t flag = bare ? 0 : 1;
      ASSERT_GE(block.size(), size_t(kScreenBytes) + flag);
      EXPECT_TRUE(ours[i] ==
                  Bytes(block.begin() + long(flag), block.begin() + long(flag + kScreenBytes)))
          << "screen " << i;
    }
  }
}

struct SnapshotCheck {
  const char* name;
  Bytes snapshot;
};

TEST_F(LibspectrumCheck, SnapshotScreensAreBankFiveOrSeven) {
  const std::vector<Bytes> banks = Make128KBanks(60);
  const std::vector<SnapshotCheck> cases = {
      {"Manic Miner (1983)(Bug-Byte).sna", MakeSna48(40)},
      {"Head over Heels (1987)(Ocean)[128K].sna", MakeSna128(banks, 0x00)},
      {"Batman - The Caped Crusader (1988)(Ocean)[128K].sna", MakeSna128(banks, 0x08)},
      {"Where Time Stood Still (1988)(Ocean)[128K].sna", MakeSna128(banks, 0x0A)},
      {"Myth (1989)(System 3)[128K].sna", MakeSna128(banks, 0x0F)},
      {"Jet Set Willy (1984)(Software Projects).z80", MakeZ80Version1(80, false)},
      {"Knight Lore (1984)(Ultimate).z80", MakeZ80Version1(81, true)},
      {"Lords of Midnight (1984)(Beyond)[v2].z80",
       MakeZ80Paged(23, 0, 0, MakeZ80Pages48K(82), true)},
      {"Dizzy (1987)(Codemasters)[128K][v2].z80",
       MakeZ80Paged(23, 3, 0x08, MakeZ80Pages128K(banks), true)},
      {"R-Type (1988)(Electric Dreams)[128K].z80",
       MakeZ80Paged(54, 4, 0x00, MakeZ80Pages128K(banks), false)},
      {"Chase H.Q. (1989)(Ocean)[128K].z80",
       MakeZ80Paged(54, 4, 0x0F, MakeZ80Pages128K(banks), true)},
      {"Robocop (1988)(Ocean)[+3].z80", MakeZ80Paged(55, 7, 0x18, MakeZ80Pages128K(banks), true)},
  };
  for (const SnapshotCheck& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> ours = ListOurScreens(c.name, c.snapshot);
    ASSERT_EQ(ours.size(), 1u);
    libspectrum_snap* snap = libspectrum_snap_alloc();
    ASSERT_EQ(libspectrum_snap_read(snap, c.snapshot.data(), c.snapshot.size(),
                                    LIBSPECTRUM_ID_UNKNOWN, c.name),
              LIBSPECTRUM_ERROR_NONE);
    const libspectrum_machine machine = libspectrum_snap_machine(snap);
    const bool paged = machine != LIBSPECTRUM_MACHINE_48 && machine != LIBSPECTRUM_MACHINE_16;
    const int bank = paged && (libspectrum_snap_out_128_memoryport(snap) & kShadowScreenBit)
                         ? kShadowScreenBank
                         : kScreenBank;
    const libspectrum_byte* page = libspectrum_snap_pages(snap, bank);
    ASSERT_NE(page, nullptr) << "bank " << bank;
    EXPECT_TRUE(ours[0] == Bytes(page, page + kScreenBytes))
        << "bank " << bank << " of machine " << int(machine);
    libspectrum_snap_free(snap);
  }
}

// The display of a Timex snapshot from the RAM at 0x4000 (libspectrum's page 5)
// and the port 0xFF value that libspectrum read: screen 0 or 1, hi-colour, or
// hi-res with that value as its colour byte.
Bytes ExpectedTimexDisplay(const libspectrum_byte* page, libspectrum_byte port) {
  const size_t second = 0x2000, bitmap = 6144;
  if ((port & 0x06) == 0x06 || (port & 0x02)) {
    Bytes display(page, page + bitmap);
    display.insert(display.end(), page + second, page + second + bitmap);
    if ((port & 0x06) == 0x06) display.push_back(port);
    return display;
  }
  const size_t at = port & 0x01 ? second : 0;
  return Bytes(page + at, page + at + kScreenBytes);
}

TEST_F(LibspectrumCheck, TimexSnapshotsShowTheDisplayTheirPortChooses) {
  Bytes page8 = MakeBank(20);
  const Bytes first = MakeScreen(21), second = MakeScreen(22);
  std::memcpy(page8.data(), first.data(), first.size());
  std::memcpy(page8.data() + 0x2000, second.data(), second.size());
  const std::vector<std::pair<uint8_t, Bytes>> pages = {
      {4, MakeBank(23)}, {5, MakeBank(24)}, {8, page8}};
  const struct {
    const char* name;
    uint8_t mode;
    uint8_t port;
  } cases[] = {
      {"pts2068 (1984)(Timex).z80", 128, 0x00},
      {"Timex Demo [TS2068] (1985).z80", 128, 0x01},
      {"Hi-Colour & Co. [TC2048].z80", 14, 0x02},
      {"Hi-Res Text v1.1 [TC2068].z80", 15, 0x3E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes snapshot = MakeZ80Timex(c.mode, c.port, pages, true);
    const std::vector<Bytes> ours = ListOurScreens(c.name, snapshot);
    ASSERT_EQ(ours.size(), 1u);
    libspectrum_snap* snap = libspectrum_snap_alloc();
    ASSERT_EQ(libspectrum_snap_read(snap, snapshot.data(), snapshot.size(), LIBSPECTRUM_ID_UNKNOWN,
                                    c.name),
              LIBSPECTRUM_ERROR_NONE);
    const libspectrum_machine machine = libspectrum_snap_machine(snap);
    EXPECT_TRUE(machine == LIBSPECTRUM_MACHINE_TS2068 || machine == LIBSPECTRUM_MACHINE_TC2048 ||
                machine == LIBSPECTRUM_MACHINE_TC2068)
        << int(machine);
    const libspectrum_byte* page = libspectrum_snap_pages(snap, kScreenBank);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ours[0] == ExpectedTimexDisplay(page, libspectrum_snap_out_scld_dec(snap)));
    libspectrum_snap_free(snap);
  }
}


// ---- Files made by libspectrum's own tools --------------------------------

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a tool of fuse-emulator-utils on files in the scratch folder; true when
// it succeeded.
bool RunTool(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// The screen libspectrum shows for a snapshot: bank 5, or 7 by the port 0x7FFD
// value it read, on a machine that pages.
Bytes LibspectrumScreen(const char* name, const Bytes& snapshot) {
  Bytes screen;
  if (snapshot.empty()) return screen;
  libspectrum_snap* snap = libspectrum_snap_alloc();
  if (libspectrum_snap_read(snap, snapshot.data(), snapshot.size(), LIBSPECTRUM_ID_UNKNOWN, name) ==
      LIBSPECTRUM_ERROR_NONE) {
    const libspectrum_machine machine = libspectrum_snap_machine(snap);
    const bool paged = machine != LIBSPECTRUM_MACHINE_48 && machine != LIBSPECTRUM_MACHINE_16;
    const int bank = paged && (libspectrum_snap_out_128_memoryport(snap) & kShadowScreenBit)
                         ? kShadowScreenBank
                         : kScreenBank;
    const libspectrum_byte* page = libspectrum_snap_pages(snap, bank);
    if (page) screen.assign(page, page + kScreenBytes);
  }
  libspectrum_snap_free(snap);
  return screen;
}

struct MadeSnapshot {
  const char* source;  // the name of the snapshot the test builds
  Bytes bytes;
};

std::vector<MadeSnapshot> SnapshotsToConvert() {
  const std::vector<Bytes> banks = Make128KBanks(90);
  return {
      {"Manic Miner (1983)(Bug-Byte).sna", MakeSna48(91)},
      {"Head over Heels (1987)(Ocean)[128K].sna", MakeSna128(banks, 0x00)},
      {"Batman - The Caped Crusader (1988)(Ocean)[128K].sna", MakeSna128(banks, 0x08)},
      {"Chase H.Q. (1989)(Ocean)[128K].z80",
       MakeZ80Paged(54, 4, 0x0F, MakeZ80Pages128K(banks), true)},
      {"Robocop (1988)(Ocean)[+3].z80", MakeZ80Paged(55, 7, 0x18, MakeZ80Pages128K(banks), true)},
  };
}

TEST_F(LibspectrumCheck, SzxMadeBySnapconvShowsTheScreenLibspectrumReads) {
  for (const MadeSnapshot& made : SnapshotsToConvert()) {
    SCOPED_TRACE(made.source);
    const std::string from = ref::ScratchFolder() + made.source;
    const std::string to = from + " & copy.szx";
    WriteFile(from, made.bytes);
    ASSERT_TRUE(RunTool("snapconv " + Quoted(from) + " " + Quoted(to)));
    const Bytes szx = ReadFile(to);
    const std::vector<Bytes> ours = ListOurScreens(to.c_str(), szx);
    const Bytes theirs = LibspectrumScreen(to.c_str(), szx);
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(theirs.size(), size_t(kScreenBytes));
    EXPECT_TRUE(ours[0] == theirs);
    EXPECT_TRUE(ours[0] == LibspectrumScreen(made.source, made.bytes)) << "the screen it came from";
  }
}

TEST_F(LibspectrumCheck, RzxMadeByRzxtoolShowsItsSnapshotsScreen) {
  const std::string base = ref::ScratchFolder() + "empty recording.rzx";
  WriteFile(base, MakeRzxHeader());
  for (const MadeSnapshot& made : SnapshotsToConvert()) {
    SCOPED_TRACE(made.source);
    const std::string snapshot = ref::ScratchFolder() + made.source;
    const std::string recording = snapshot + " (recording).rzx";
    const std::string extracted = snapshot + " (extracted).z80";
    WriteFile(snapshot, made.bytes);
    ASSERT_TRUE(
        RunTool("rzxtool -i 0," + Quoted(snapshot) + " " + Quoted(base) + " " + Quoted(recording)));
    // rzxtool counts the snapshot and input blocks only: the snapshot is block 0.
    ASSERT_TRUE(RunTool("rzxtool -e 0," + Quoted(extracted) + " " + Quoted(recording)));
    const Bytes snapshotBack = ReadFile(extracted);
    ASSERT_FALSE(snapshotBack.empty());
    const std::vector<Bytes> ours = ListOurScreens(recording.c_str(), ReadFile(recording));
    const Bytes theirs = LibspectrumScreen(extracted.c_str(), snapshotBack);
    ASSERT_EQ(ours.size(), 1u);
    ASSERT_EQ(theirs.size(), size_t(kScreenBytes));
    EXPECT_TRUE(ours[0] == theirs);
  }
}

TEST_F(LibspectrumCheck, TzxLoadingScreenOfTapeconvComesFirst) {
  const std::string scr = ref::ScratchFolder() + "Rick Dangerous [loading].scr";
  const std::string tap = ref::ScratchFolder() + "Rick Dangerous (1989)(Firebird).tap";
  const std::string tzx = ref::ScratchFolder() + "Rick Dangerous (1989)(Firebird) & screen.tzx";
  WriteFile(scr, MakeScreen(95));
  WriteFile(tap, MakeTap({MakeLoader("Rick")[0], MakeLoader("Rick")[1],
                          MakeTapeHeader(kTapeCode, "Rick", kScreenBytes, kScreenAddress),
                          MakeScreenBlock(96)}));
  ASSERT_TRUE(RunTool("tapeconv -s " + Quoted(scr) + " " + Quoted(tap) + " " + Quoted(tzx)));
  const Bytes tape = ReadFile(tzx);
  const std::vector<Bytes> ours = ListOurScreens(tzx.c_str(), tape);
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_TRUE(ours[0] == MakeScreen(95)) << "the custom block's screen first";
  const std::vector<Bytes> blocks = ReadLibspectrumDataBlocks(tzx.c_str(), tape);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_TRUE(ours[1] == Bytes(blocks[3].begin() + 1, blocks[3].begin() + 1 + kScreenBytes));
  EXPECT_NE(ref::RunCommand("tzxlist " + Quoted(tzx)).find("Spectrum Screen"), std::string::npos);
}

TEST_F(LibspectrumCheck, PzxScreensAreTheDataOfTheirBlocks) {
  const Bytes header = MakeTapeHeader(kTapeCode, "Exolon", kScreenBytes, kScreenAddress);
  std::vector<Bytes> blocks;
  for (const Bytes& saved : {MakeLoader("Exolon")[0], MakeLoader("Exolon")[1], header,
                             MakeScreenBlock(99), MakeScreenBlock(100, 0x42)})
    for (const Bytes& block : MakePzxSaved(saved)) blocks.push_back(block);
  const Bytes pzx = MakePzx(blocks);
  const char* name = "Exolon (1987)(Hewson)[pzx].pzx";
  const std::vector<Bytes> ours = ListOurScreens(name, pzx);
  ASSERT_EQ(ours.size(), 2u);
  // libspectrum reads PZX data blocks as blocks of their own kind (tzxlist
  // lists them as "Data Block"); their bytes are the ROM blocks'.
  std::vector<Bytes> theirs;
  libspectrum_tape* tape = libspectrum_tape_alloc();
  ASSERT_EQ(libspectrum_tape_read(tape, pzx.data(), pzx.size(), LIBSPECTRUM_ID_UNKNOWN, name),
            LIBSPECTRUM_ERROR_NONE);
  libspectrum_tape_iterator it;
  for (libspectrum_tape_block* block = libspectrum_tape_iterator_init(&it, tape); block;
       block = libspectrum_tape_iterator_next(&it)) {
    if (libspectrum_tape_block_type(block) != LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK) continue;
    const libspectrum_byte* data = libspectrum_tape_block_data(block);
    theirs.push_back(Bytes(data, data + libspectrum_tape_block_data_length(block)));
  }
  libspectrum_tape_free(tape);
  ASSERT_EQ(theirs.size(), 5u);
  EXPECT_TRUE(ours[0] == Bytes(theirs[3].begin() + 1, theirs[3].begin() + 1 + kScreenBytes));
  EXPECT_TRUE(ours[1] == Bytes(theirs[4].begin() + 1, theirs[4].begin() + 1 + kScreenBytes));
}

}  // namespace
