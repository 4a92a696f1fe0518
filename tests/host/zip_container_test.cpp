// The zip and gzip containers against archives made at test time by Debian's
// zip and gzip and by Python's zipfile: which member's screen is shown, what is
// passed over, what is refused as a lie, and how little of an archive a probe
// reads and inflates.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/cursor.h"
#include "core/archives/packed_member.h"
#include "core/archives/packed_source.h"
#include "core/screen_file.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/host_command.h"

namespace {

struct Member {
  std::string name;  // as the archive holds it, folders and all
  Bytes bytes;
};

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder holding the members as files under their own names.
std::string FolderOf(const std::vector<Member>& members) {
  static int made = 0;
  const std::string folder = ref::ScratchFolder() + "zip" + std::to_string(++made) + "/";
  std::filesystem::create_directories(folder);
  for (const Member& m : members) {
    std::filesystem::create_directories(std::filesystem::path(folder + m.name).parent_path());
    WriteFile(folder + m.name, m.bytes);
  }
  return folder;
}

std::string MemberNames(const std::vector<Member>& members) {
  std::string names;
  for (const Member& m : members) names += " " + Quote(m.name);
  return names;
}

// Python's zipfile, members in order; options as make_test_zip.py takes them.
Bytes ZipWithPython(const std::vector<Member>& members, const std::string& options = "") {
  const std::string folder = FolderOf(members);
  std::string command = "cd " + Quote(folder) + " && python3 " +
                        Quote(std::string(MIRN_SOURCE_DIR) + "/tests/support/make_test_zip.py") +
                        " out.zip " + options;
  for (const Member& m : members) command += " " + Quote(m.name + "=" + m.name);
  ref::RunCommand(command + " 2>&1");
  return ReadFile(folder + "out.zip");
}

// Debian's zip: "{names}" in command stands for the members' names, and the
// archive is out.zip in their folder.
Bytes ZipWithInfoZip(const std::vector<Member>& members, const std::string& command) {
  const std::string folder = FolderOf(members);
  std::string line = command;
  line.replace(line.find("{names}"), 7, MemberNames(members));
  ref::RunCommand("cd " + Quote(folder) + " && " + line + " 2>&1");
  return ReadFile(folder + "out.zip");
}

Bytes Gzip(const Member& member, const std::string& options) {
  const std::string folder = FolderOf({member});
  ref::RunCommand("cd " + Quote(folder) + " && gzip " + options + " -c " + Quote(member.name) +
                  " > out.gz");
  return ReadFile(folder + "out.gz");
}

struct Probe {
  bool found;
  FileScreen screen;
  Bytes body;
  std::string reason;
  uint64_t bytesRead;
  uint64_t bytesInflated;
};

Probe ReadArchive(const Bytes& file, const std::string& name) {
  MemoryBytes memory = {file.data(), file.size()};
  CountedSource counted = {MemorySource(&memory), 0};
  static uint8_t body[kLargestScreenBody];
  Probe probe = {};
  const char* reason = nullptr;
  const uint64_t inflatedBefore = BytesInflated();
  probe.found =
      ReadFirstScreen(CountingSource(&counted), name.c_str(), body, &probe.screen, &reason);
  probe.bytesInflated = BytesInflated() - inflatedBefore;
  probe.bytesRead = counted.bytesRead;
  probe.reason = reason ? reason : "";
  if (probe.found) probe.body.assign(body, body + probe.screen.bodyBytes);
  return probe;
}

const ContainerFormat& Zip() {
  return *ContainerForName("Manic Miner (1983)(Bug-Byte)[a].zip");
}
const ContainerFormat& Gz() {
  return *ContainerForName("Exolon (1987)(Hewson).scr.gz");
}

constexpr char kZipName[] = "Manic Miner (1983)(Bug-Byte)[a].zip";

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// A TZX as tapes are kept: a loader, then the screen behind its CODE header,
// then the game.
Bytes MakeGameTzx(uint8_t seed, size_t gameBytes = 30000) {
  std::vector<Bytes> blocks;
  for (const Bytes& block : MakeLoader("ManicMiner")) blocks.push_back(MakeTzxStandard(block));
  blocks.push_back(MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", 6912, 16384)));
  blocks.push_back(MakeTzxStandard(MakeScreenBlock(seed)));
  blocks.push_back(MakeTzxStandard(MakeFillerBlock(gameBytes, seed)));
  return MakeTzx(blocks);
}

Bytes RandomBytes(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(count);
  for (uint8_t& b : bytes) b = uint8_t(random());
  return bytes;
}

// ---- Archives as the tools make them ----------------------------------------

struct Maker {
  const char* label;
  bool python;
  const char* options;  // make_test_zip.py's, or the zip command line
};

const Maker kMakers[] = {
    {"python deflated", true, ""},
    {"python stored", true, "--store"},
    {"python data descriptors", true, "--descriptor"},
    {"python ZIP64 records", true, "--zip64"},
    {"python ZIP64 stored with descriptors", true, "--zip64 --store --descriptor"},
    {"python comment holding the end signature", true, "--comment 'PK\\x05\\x06 & more'"},
    {"python long comment", true, "--comment \"$(head -c 60000 /dev/zero | tr '\\0' x)\""},
    {"info-zip best", false, "zip -q -X -9 out.zip {names}"},
    {"info-zip stored", false, "zip -q -X -0 out.zip {names}"},
    {"info-zip ZIP64", false, "zip -q -X -fz out.zip {names}"},
    {"info-zip streamed with descriptors", false, "zip -q -X - {names} | cat > out.zip"},
    {"info-zip comment", false, "echo 'Bug-Byte, 1983 [a]' | zip -q -X -z out.zip {names}"},
};

TEST(ZipContainer, EveryMakersArchiveShowsTheTapesScreenAfterMembersThatAreNone) {
  const Bytes tape = MakeGameTzx(41);
  const std::vector<Member> members = {
      {"file_id.diz", Text("Manic Miner (c) 1983 Bug-Byte\n")},
      {"Manic Miner (1983)(Bug-Byte)[a]/Notes & Pokes.txt", Text(std::string(7000, 'p'))},
      {"Manic Miner (1983)(Bug-Byte)[a]/Manic Miner.tzx", tape},
      {"Manic Miner (1983)(Bug-Byte)[a]/Title.v2.scr", MakeScreen(42)},
  };
  for (const Maker& maker : kMakers) {
    SCOPED_TRACE(maker.label);
    const Bytes zip = maker.python ? ZipWithPython(members, maker.options)
                                   : ZipWithInfoZip(members, maker.options);
    ASSERT_GT(zip.size(), 100u);
    if (std::strstr(maker.label, "ZIP64")) {
      const Bytes record = {'P', 'K', 6, 6};
      EXPECT_NE(std::search(zip.begin(), zip.end(), record.begin(), record.end()), zip.end());
    }
    const Probe probe = ReadArchive(zip, kZipName);
    ASSERT_TRUE(probe.found) << probe.reason;
    EXPECT_EQ(probe.body, MakeScreen(41));
    EXPECT_EQ(probe.screen.container, &Zip());
    EXPECT_EQ(probe.screen.format, &kStandardScreen);
  }
}

// The first member that holds a screen, of whichever kind, is the zip's screen.
TEST(ZipContainer, TheFirstScreenOfAnyKindAmongTheMembersIsTaken) {
  Bytes hobeta(17, 0);
  std::memcpy(hobeta.data(), "EXOLON  C", 9);
  hobeta[11] = uint8_t(6912 & 0xFF), hobeta[12] = uint8_t(6912 >> 8);
  hobeta[14] = 27;  // sectors, so the space field is 27 * 256
  hobeta[13] = 0;
  AppendBytes(hobeta, MakeScreen(51));
  hobeta[13] = 0;
  hobeta[14] = 27;
  struct Case {
    const char* label;
    Member member;
    uint8_t seed;
  };
  const Case cases[] = {
      {"screen", {"Exolon (1987)(Hewson).scr", MakeScreen(50)}, 50},
      {"Hobeta screen", {"EXOLON.$c", hobeta}, 51},
      {"tap",
       {"Exolon (1987)(Hewson)[a].tap",
        MakeTap({MakeTapeHeader(kTapeCode, "exolon", 6912, 16384), MakeScreenBlock(52)})},
       52},
      {"tzx", {"Cybernoid II (1988)(Hewson).tzx", MakeGameTzx(53)}, 53},
      {"sna", {"Manic Miner (1983)(Bug-Byte).sna", MakeSna48(54)}, 54},
      {"trd",
       {"ZX-Format #7 (1997)(Nemo).trd",
        MakeTrd({{"boot", 'B', 0, MakeFileBytes(300, 1)}, {"screen", 'C', 16384, MakeScreen(55)}})},
       55},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<Member> members = {
        {"readme.txt", Text("the game\n")},
        {"Loader & Tools.tap", MakeTap(MakeLoader("tools"))},
        {"Empty.scr", {}},
        c.member,
        {"Nested.zip", ZipWithPython({{"Other.scr", MakeScreen(60)}})},
        {"Other.scr.gz", Gzip({"Other.scr", MakeScreen(61)}, "")},
        {"Later.scr", MakeScreen(62)},
    };
    for (const char* options : {"", "--store"}) {
      const Probe probe = ReadArchive(ZipWithPython(members, options), kZipName);
      ASSERT_TRUE(probe.found) << probe.reason;
      EXPECT_EQ(probe.body, MakeScreen(c.seed)) << options;
    }
  }
}

// An archive inside the zip is read one level deep, as a file found beside
// it would be; one inside that is not opened.
TEST(ZipContainer, AnArchiveInsideTheZipIsReadOneLevelDeep) {
  const Member screen = {"Exolon (1987)(Hewson).scr", MakeScreen(71)};
  const Bytes tape =
      MakeTap({MakeTapeHeader(kTapeCode, "cobra", 6912, 16384), MakeScreenBlock(72)});
  struct Case {
    const char* label;
    Bytes zip;
    bool found;
    uint8_t seed;
  };
  const Case cases[] = {
      {"a screen in a zip in the zip",
       ZipWithPython({{"readme.txt", Text("x")}, {"Pack [1] & more.zip", ZipWithPython({screen})}}),
       true, 71},
      {"a gzipped screen in the zip", ZipWithPython({{"Exolon.scr.gz", Gzip(screen, "")}}), true,
       71},
      {"a tape in a zip in the zip",
       ZipWithPython({{"Tapes/Cobra (1986).zip", ZipWithPython({{"Cobra.tap", tape}})}}), true, 72},
      {"a screen two archives deep",
       ZipWithPython({{"Outer.zip", ZipWithPython({{"Inner.zip", ZipWithPython({screen})}})}}),
       false, 0},
      {"a gzipped screen two archives deep",
       ZipWithPython({{"Outer.zip", ZipWithPython({{"Exolon.scr.gz", Gzip(screen, "")}})}}), false,
       0},
      {"a zip inside a gzip inside the zip",
       ZipWithPython({{"Outer.zip.gz", Gzip({"Outer.zip", ZipWithPython({screen})}, "")}}), false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.zip.empty());
    const Probe probe = ReadArchive(c.zip, kZipName);
    EXPECT_EQ(c.found, probe.found) << probe.reason;
    if (c.found) {
      EXPECT_EQ(probe.body, MakeScreen(c.seed));
    }
  }
}

TEST(ZipContainer, ArchivesHoldingNoScreenWeCanReadShowNothing) {
  struct Case {
    const char* label;
    Bytes zip;
  };
  const Member screen = {"Exolon (1987)(Hewson).scr", MakeScreen(70)};
  const Case cases[] = {
      {"text only", ZipWithPython({{"readme.txt", Text("text\n")}, {"info.nfo", Text("info")}})},
      {"no members", ZipWithPython({})},
      {"bzip2", ZipWithPython({screen}, "--method bzip2")},
      {"lzma", ZipWithPython({screen}, "--method lzma")},
      {"encrypted", ZipWithInfoZip({screen}, "zip -q -X -P 'secret & key' out.zip {names}")},
      {"a tape stated larger than any tape",
       ZipWithPython({{"Huge.tap", Bytes(size_t(17) << 20, 0)}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.zip.empty());
    const Probe probe = ReadArchive(c.zip, kZipName);
    EXPECT_FALSE(probe.found);
    EXPECT_EQ(probe.reason, "holds no screen");
    // Nothing was inflated past a member's first step: each was passed over unread.
    EXPECT_LT(probe.bytesInflated, 8192u);
  }
}

TEST(ZipContainer, AScreenAfterMembersPassedOverIsFound) {
  const Member screen = {"Exolon (1987)(Hewson).scr", MakeScreen(71)};
  const std::vector<Member> members = {{"Locked.scr", MakeScreen(72)},
                                       {"Locked Tape.tzx", MakeGameTzx(73)}};
  const std::string folder = FolderOf(members);
  WriteFile(folder + screen.name, screen.bytes);
  ref::RunCommand("cd " + Quote(folder) + " && zip -q -X -P secret out.zip" + MemberNames(members) +
                  " && zip -q -X out.zip " + Quote(screen.name));
  const Probe locked = ReadArchive(ReadFile(folder + "out.zip"), kZipName);
  ASSERT_TRUE(locked.found) << locked.reason;
  EXPECT_EQ(locked.body, MakeScreen(71));

  const Probe bomb =
      ReadArchive(ZipWithPython({{"Huge.tap", Bytes(size_t(17) << 20, 0)}, screen}), kZipName);
  ASSERT_TRUE(bomb.found) << bomb.reason;
  EXPECT_EQ(bomb.body, MakeScreen(71));
  EXPECT_LE(bomb.bytesInflated, kScreenBytes + 8192u);
}

// Forms that share a size are told apart by the member's extension, as they are
// for a file on disk, however long the member's name.
TEST(ZipContainer, AMembersExtensionChoosesAmongFormsOfOneSize) {
  const Bytes body = MakeFileBytes(12288, 9);
  for (const char* name :
       {"Shadow of the Unicorn (1985)(Mikro-Gen)[a] & extras.v1.2.mlt", "Picture.scr",
        "Folder/Picture.mlt", "Folder/A very long picture name that runs on and on.scr"}) {
    SCOPED_TRACE(name);
    const Probe probe = ReadArchive(ZipWithPython({{name, body}}), kZipName);
    const std::string base = std::filesystem::path(name).filename().string();
    IdentifiedScreen direct;
    ASSERT_TRUE(IdentifyScreenBytes(body.data(), body.size(), base.c_str(), &direct));
    ASSERT_TRUE(probe.found) << probe.reason;
    EXPECT_EQ(probe.screen.format, direct.format);
    EXPECT_EQ(probe.body, body);
  }
  IdentifiedScreen mlt, scr;
  ASSERT_TRUE(IdentifyScreenBytes(body.data(), body.size(), "a.mlt", &mlt));
  ASSERT_TRUE(IdentifyScreenBytes(body.data(), body.size(), "a.scr", &scr));
  EXPECT_NE(mlt.format, scr.format);  // else the table above shows nothing
}

TEST(ZipContainer, LongMemberNamesKeepTheirExtension) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"Games/Manic Miner (1983)(Bug-Byte)[a] & friends.v1.2.tzx",
       "Manic Miner (1983)(Bug-Byte.tzx"},
      {"A\\B\\Exolon.scr", "Exolon.scr"},
      {"Exolon (1987)(Hewson).scr", "Exolon (1987)(Hewson).scr"},
      {"folder/", ""},
      {"no extension at all in this quite long name", "no extension at all in this qui"},
      {"x.an extension longer than the whole field", "x.an extension longer than the "},
  };
  for (const Case& c : cases) {
    char out[kContainerScreenNameBytes];
    CopyMemberBaseName(c.name, std::strlen(c.name), out, sizeof out);
    EXPECT_STREQ(out, c.expected) << c.name;
  }
}

// ---- What a probe costs -----------------------------------------------------

TEST(ZipContainer, AZippedTapeIsInflatedOnlyAsFarAsItsScreen) {
  // A game that does not compress, so that reading it whole would show.
  std::vector<Bytes> blocks = {MakeTapeHeader(kTapeCode, "screen", 6912, 16384),
                               MakeScreenBlock(80),
                               MakeTapeBlock(kDataFlag, RandomBytes(200000, 1))};
  const Bytes tap = MakeTap(blocks);
  for (const char* options : {"", "--store", "--descriptor"}) {
    SCOPED_TRACE(options);
    const Bytes zip = ZipWithPython({{"Exolon (1987)(Hewson).tap", tap}}, options);
    const Probe probe = ReadArchive(zip, kZipName);
    ASSERT_TRUE(probe.found) << probe.reason;
    EXPECT_EQ(probe.body, MakeScreen(80));
    EXPECT_LT(probe.bytesRead, 32768u) << "of " << zip.size();
    EXPECT_LT(probe.bytesInflated, 16384u);
  }
}

TEST(ZipContainer, AZippedDiskIsInflatedOnlyAsFarAsItsScreenFile) {
  const Bytes disk = MakeTrd(
      {{"screen", 'C', 16384, MakeScreen(81)}, {"game", 'C', 24576, RandomBytes(40000, 2)}});
  const Bytes zip = ZipWithPython({{"Black Raven (1997)(Copper Feet).trd", disk}});
  const Probe probe = ReadArchive(zip, kZipName);
  ASSERT_TRUE(probe.found) << probe.reason;
  EXPECT_EQ(probe.body, MakeScreen(81));
  EXPECT_LT(probe.bytesInflated, 4096u + 4096u + kScreenBytes + 4096u);
  EXPECT_LT(probe.bytesRead, zip.size() / 2);
}

TEST(ZipContainer, ASmallZipsDirectoryIsReadWithItsEndRecordInOneRead) {
  const Bytes zip = ZipWithPython({{"Exolon (1987)(Hewson).scr", MakeScreen(82)}});
  MemoryBytes memory = {zip.data(), zip.size()};
  struct Reads {
    MemoryBytes* memory;
    int count;
  } reads = {&memory, 0};
  const ByteSource source = {zip.size(),
                             [](void* context, uint64_t offset, void* out, size_t count) {
                               auto* r = static_cast<Reads*>(context);
                               ++r->count;
                               return MemorySource(r->memory).read(r->memory, offset, out, count);
                             },
                             &reads};
  uint8_t body[kLargestScreenBody];
  IdentifiedScreen screen;
  const char* reason = nullptr;
  ASSERT_EQ(FindFirstContainerScreen(Zip(), source, body, &screen, &reason),
            ContainerResult::kDone);
  EXPECT_EQ(reads.count, 1);
  EXPECT_EQ(Bytes(body, body + kScreenBytes), MakeScreen(82));
}

// ---- Archives that lie ------------------------------------------------------

// A case's expected reason: this text, or any that tells a lie.
constexpr char kAnyLie[] = "";

void ExpectLie(const Probe& probe, const char* reason) {
  EXPECT_FALSE(probe.found);
  if (*reason) {
    EXPECT_EQ(probe.reason, reason);
  } else {
    EXPECT_NE(probe.reason, "holds no screen");
    EXPECT_FALSE(probe.reason.empty());
  }
}

// The first central directory entry, in a zip without a comment.
size_t FirstEntryAt(const Bytes& zip) {
  return ReadLittleEndian(&zip[zip.size() - 22 + 16], 4);
}

void Patch(Bytes& zip, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) zip[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST(ZipContainer, AZipThatLiesShowsNothing) {
  const Member screen = {"Exolon (1987)(Hewson).scr", MakeScreen(90)};
  const Bytes stored = ZipWithPython({screen}, "--store");
  const Bytes textOnly = ZipWithPython({{"readme.txt", Text("text")}}, "--store");
  const Bytes deflated = ZipWithPython({screen});
  const Bytes tape = ZipWithPython(
      {{"Exolon.tap",
        MakeTap({MakeTapeHeader(kTapeCode, "s", 6912, 16384), MakeScreenBlock(91)})}});
  // A bitmap of 6144 bytes, said to be a whole screen of 6912.
  const Bytes shortMember = ZipWithPython({{"Exolon.scr", MakeFileBytes(6144, 3)}});
  // A member of 16 MiB of zeros, said to be a screen.
  const Bytes bomb = ZipWithPython({{"Exolon.scr", Bytes(size_t(16) << 20, 0)}});
  const Bytes zip64 = ZipWithPython({screen}, "--zip64");
  // Where ZIP64's end record lies, by its locator before the end record.
  const size_t zip64EndAt = ReadLittleEndian(&zip64[zip64.size() - 22 - 20 + 8], 4);
  const size_t entryCrc = 16, entryPacked = 20, entrySize = 24, entryLocal = 42;
  struct Case {
    const char* label;
    Bytes zip;
    std::function<void(Bytes&)> patch;
    const char* reason;
  };
  const size_t stepIntoData = 30 + std::strlen("Exolon (1987)(Hewson).scr") + 100;
  const Case cases[] = {
      {"a stored byte changed", stored, [&](Bytes& z) { z[stepIntoData] ^= 0x40; },
       "CRC-32 does not match"},
      {"the stated CRC changed", deflated, [](Bytes& z) { z[FirstEntryAt(z) + entryCrc] ^= 1; },
       "CRC-32 does not match"},
      {"a bomb said to be a screen", bomb,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entrySize, kScreenBytes, 4); },
       "inflates past its size"},
      {"a bitmap said to be a screen", shortMember,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entrySize, kScreenBytes, 4); },
       "inflates short of its size"},
      {"the local header's offset past the members", stored,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entryLocal, uint32_t(z.size() - 40), 4); },
       "member not where its entry says"},
      {"the local header's offset off by one", deflated,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entryLocal, 1, 4); },
       "member not where its entry says"},
      {"a packed size that runs into the directory", deflated,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entryPacked, uint32_t(z.size()), 4); },
       "member not where its entry says"},
      {"a packed size cut short", deflated,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entryPacked, 100, 4); },
       "damaged deflate stream"},
      {"stored sizes that differ", stored,
       [&](Bytes& z) { Patch(z, FirstEntryAt(z) + entryPacked, 6000, 4); },
       "member not where its entry says"},
      // Entries after a member that holds a screen are not read; these lie before it.
      {"more entries than the directory holds", textOnly,
       [&](Bytes& z) { Patch(z, z.size() - 22 + 10, 2, 2), Patch(z, z.size() - 22 + 8, 2, 2); },
       "bad central directory entry"},
      {"a directory that runs past the end record", stored,
       [&](Bytes& z) { Patch(z, z.size() - 22 + 12, 4000, 4); }, "directory runs past its end"},
      {"a tape member whose stream is damaged", tape,
       [&](Bytes& z) {
         for (size_t i = 60; i < 90; ++i) z[i] = 0xFF;
       },
       kAnyLie},
      {"ZIP64's end record moved", zip64, [&](Bytes& z) { z[zip64EndAt] ^= 1; },
       "ZIP64 end record missing"},
      {"ZIP64's directory offset past its end record", zip64,
       [&](Bytes& z) { Patch(z, zip64EndAt + 48, uint32_t(zip64EndAt + 1), 4); },
       "directory runs past its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes zip = c.zip;
    c.patch(zip);
    const Probe probe = ReadArchive(zip, kZipName);
    ExpectLie(probe, c.reason);
    EXPECT_LE(probe.bytesInflated, kScreenBytes + 8192u);
  }
  // Each archive above is sound as it was made.
  for (const Bytes* zip : {&stored, &deflated, &tape, &shortMember, &zip64})
    EXPECT_TRUE(ReadArchive(*zip, kZipName).found);
}

TEST(ZipContainer, ATruncatedZipShowsNothing) {
  const Bytes zip =
      ZipWithInfoZip({{"Manic Miner.tzx", MakeGameTzx(92)}}, "zip -q -X out.zip {names}");
  ASSERT_TRUE(ReadArchive(zip, kZipName).found);
  for (size_t keep : {size_t(0), size_t(21), zip.size() / 2, zip.size() - 30, zip.size() - 1}) {
    const Bytes cut(zip.begin(), zip.begin() + std::ptrdiff_t(keep));
    const Probe probe = ReadArchive(cut, kZipName);
    EXPECT_FALSE(probe.found) << keep;
  }
  Bytes longer = zip;
  longer.push_back(0);
  EXPECT_EQ(ReadArchive(longer, kZipName).reason, "no zip end record");
}

// ---- Gzip ------------------------------------------------------------------

TEST(GzipContainer, TheOneFileIsNamedByTheHeaderOrElseByTheGzipFile) {
  struct Case {
    const char* label;
    Member member;
    const char* options;
    const char* fileName;
    uint8_t seed;  // 0: no screen
  };
  const Case cases[] = {
      {"tape, named inside", {"Manic Miner.tzx", MakeGameTzx(100)}, "", "download.gz", 100},
      {"tape, named by the file",
       {"game", MakeGameTzx(101)},
       "-n",
       "Manic Miner (1983)(Bug-Byte)[a].tzx.gz",
       101},
      {"screen, best",
       {"Exolon (1987)(Hewson).scr", MakeScreen(102)},
       "-9",
       "Exolon (1987)(Hewson).scr.gz",
       102},
      {"screen, named by the file in capitals",
       {"x", MakeScreen(103)},
       "-n",
       "C:\\Games\\EXOLON.SCR.GZ",
       103},
      {"snapshot",
       {"Jet Set Willy (1984)(Software Projects).sna", MakeSna48(104)},
       "",
       "jsw.gz",
       104},
      {"a screen known by its size alone", {"x", MakeScreen(105)}, "-n", "download.gz", 105},
      {"a tape named nowhere", {"x", MakeGameTzx(106)}, "-n", "download.gz", 0},
      {"a tar inside", {"Games.tar", Bytes(10240, 0)}, "", "Games.tar.gz", 0},
      {"a zip inside, read one level deep",
       {"Games.zip", ZipWithPython({{"a.scr", MakeScreen(107)}})},
       "",
       "Games.zip.gz",
       107},
      {"a zip inside a zip inside",
       {"Games.zip", ZipWithPython({{"More.zip", ZipWithPython({{"a.scr", MakeScreen(108)}})}})},
       "",
       "Games.zip.gz",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes gz = Gzip(c.member, c.options);
    ASSERT_GT(gz.size(), 18u);
    const Probe probe = ReadArchive(gz, c.fileName);
    EXPECT_EQ(probe.found, c.seed != 0) << probe.reason;
    if (c.seed) {
      EXPECT_EQ(probe.body, MakeScreen(c.seed));
      EXPECT_EQ(probe.screen.container, &Gz());
    }
  }
}

// A tape is known by its name alone; a screen of a fixed size needs none.
TEST(GzipContainer, WithoutTheFilesNameOnlyTheHeadersNameNamesATape) {
  for (const char* options : {"", "-n"}) {
    const Bytes gz = Gzip({"Manic Miner (1983)(Bug-Byte).tzx", MakeGameTzx(110)}, options);
    MemoryBytes memory = {gz.data(), gz.size()};
    uint8_t body[kLargestScreenBody];
    IdentifiedScreen screen;
    const char* reason = nullptr;
    const ContainerResult result =
        FindFirstContainerScreen(Gz(), MemorySource(&memory), body, &screen, &reason);
    EXPECT_EQ(result, *options ? ContainerResult::kNoScreen : ContainerResult::kDone) << options;
    const Bytes screenGz = Gzip({"x", MakeScreen(111)}, options);
    MemoryBytes screenMemory = {screenGz.data(), screenGz.size()};
    EXPECT_EQ(FindFirstContainerScreen(Gz(), MemorySource(&screenMemory), body, &screen, &reason),
              ContainerResult::kDone);
  }
}

TEST(GzipContainer, AGzipThatLiesShowsNothing) {
  const Bytes gz = Gzip({"Exolon (1987)(Hewson).scr", MakeScreen(111)}, "");
  const Bytes tape = Gzip({"Manic Miner.tzx", MakeGameTzx(112)}, "");
  struct Case {
    const char* label;
    Bytes file;
    std::function<void(Bytes&)> patch;
    const char* reason;
  };
  const Case cases[] = {
      {"the CRC changed", gz, [](Bytes& z) { z[z.size() - 8] ^= 1; }, "CRC-32 does not match"},
      {"the length said shorter", gz, [](Bytes& z) { Patch(z, z.size() - 4, 6144, 4); },
       "inflates past its size"},
      {"cut short, its trailer still a screen's length", gz,
       [](Bytes& z) { z.erase(z.end() - 48, z.end() - 8); }, kAnyLie},
      // Its last bytes of stream taken for a trailer: a length that no stream
      // of its size inflates to, not one larger than any screen.
      {"cut short", gz, [](Bytes& z) { z.resize(z.size() - 40); }, "damaged (cut short)"},
      {"a tape cut short", tape, [](Bytes& z) { z.resize(z.size() / 2); }, "damaged (cut short)"},
      {"a byte more", gz, [](Bytes& z) { z.insert(z.end() - 8, 0); },
       "packed size does not fit its stream"},
      {"a name without its end", gz,
       [](Bytes& z) {
         z.resize(20);
         std::fill(z.begin() + 10, z.end(), 'a');
       },
       "gzip header runs past the end"},
      {"reserved flags", gz, [](Bytes& z) { z[3] |= 0x80; }, "gzip header runs past the end"},
      {"a tape whose stream is damaged", tape,
       [](Bytes& z) {
         for (size_t i = 40; i < 60; ++i) z[i] = 0xFF;
       },
       kAnyLie},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = c.file;
    ASSERT_TRUE(ReadArchive(file, "x.gz").found);  // sound before the change
    c.patch(file);
    ExpectLie(ReadArchive(file, "x.gz"), c.reason);
  }
}

TEST(ArchiveContainers, ZipsAndGzipsAreChosenByNameAndCountInListings) {
  for (const char* name : {"Manic Miner (1983)(Bug-Byte)[a].zip", "GAMES.ZIP", "a.b.c.Zip"})
    EXPECT_EQ(ContainerForName(name), &Zip()) << name;
  for (const char* name : {"Exolon (1987)(Hewson).scr.gz", "Games.tar.gz", "X.GZ"})
    EXPECT_EQ(ContainerForName(name), &Gz()) << name;
  EXPECT_TRUE(MayHoldScreen("Manic Miner (1983)(Bug-Byte)[a].zip", 40000));
  EXPECT_TRUE(MayHoldScreen("Exolon & Zynaps.scr.gz", 3000));
  EXPECT_FALSE(MayHoldScreen("Manic Miner.zip", 0));
  // An archive of any size may hold screens: an art pack of thousands.
  EXPECT_TRUE(MayHoldScreen("Art Pack (2,500 screens).zip", uint64_t(17) << 20));
  EXPECT_TRUE(MayHoldScreen("Collection [v2].tar.gz", uint64_t(3) << 30));
  EXPECT_FALSE(MayHoldScreen("Manic Miner.tgz", 4000));
}

}  // namespace
