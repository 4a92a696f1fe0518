// The zip directory as a list of members, against zips laid out byte by byte:
// names in code page 437, UTF-8 and Info-ZIP's Unicode Path, entries that lie about where their
// bytes are, ZIP64 extra fields too short for what they must hold, the inflate budget of a probe,
// and members named as containers that are read as such first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/container.h"
#include "core/archives/packed_member.h"
#include "core/archives/packed_source.h"
#include "core/archives/read_window.h"
#include "core/archives/zip_directory.h"
#include "core/archives/zip_names.h"
#include "core/screen_file.h"
#include "tests/support/container_fixtures.h"
#include "tests/support/container_listing.h"
#include "tests/support/zip_fixtures.h"

namespace {

constexpr uint16_t kUtf8 = 0x0800;

// One central directory entry as it will be written.
struct Entry {
  Bytes name;
  uint16_t flags = 0;
  uint16_t method = 8;
  uint32_t crc = 0, packed = 0, size = 0, localAt = 0;
  Bytes extra;
  std::string comment;
};

struct RawZip {
  Bytes bytes;  // the local headers and members written so far
  std::vector<Entry> entries;
};

Bytes NameBytes(const std::string& name) {
  return Bytes(name.begin(), name.end());
}

// Writes a member's local header and bytes, and returns its entry, which the
// caller may change before adding it (any number of times) to the directory.
Entry WriteMember(RawZip& zip, const Bytes& name, const Bytes& content, bool deflated = true,
                  uint16_t flags = 0) {
  const Bytes packed = deflated ? DeflateRaw(content) : content;
  Entry entry;
  entry.name = name;
  entry.flags = flags;
  entry.method = deflated ? 8 : 0;
  entry.crc = Crc32Of(content);
  entry.packed = uint32_t(packed.size());
  entry.size = uint32_t(content.size());
  entry.localAt = uint32_t(zip.bytes.size());
  Bytes& out = zip.bytes;
  AppendLittleEndian(out, 0x04034B50, 4);
  AppendLittleEndian(out, 20, 2);
  AppendLittleEndian(out, flags, 2);
  AppendLittleEndian(out, entry.method, 2);
  AppendLittleEndian(out, 0, 4);  // time and date
  AppendLittleEndian(out, entry.crc, 4);
  AppendLittleEndian(out, entry.packed, 4);
  AppendLittleEndian(out, entry.size, 4);
  AppendLittleEndian(out, uint32_t(name.size()), 2);
  AppendLittleEndian(out, 0, 2);
  AppendBytes(out, name);
  AppendBytes(out, packed);
  return entry;
}

Entry AddMember(RawZip& zip, const std::string& name, const Bytes& content, bool deflated = true) {
  Entry entry = WriteMember(zip, NameBytes(name), content, deflated);
  zip.entries.push_back(entry);
  return entry;
}

Bytes Finish(const RawZip& zip) {
  Bytes out = zip.bytes, directory;
  for (const Entry& e : zip.entries) {
    AppendLittleEndian(directory, 0x02014B50, 4);
    AppendLittleEndian(directory, 0x031E, 2);
    AppendLittleEndian(directory, 20, 2);
    AppendLittleEndian(directory, e.flags, 2);
    AppendLittleEndian(directory, e.method, 2);
    AppendLittleEndian(directory, 0, 4);
    AppendLittleEndian(directory, e.crc, 4);
    AppendLittleEndian(directory, e.packed, 4);
    AppendLittleEndian(directory, e.size, 4);
    AppendLittleEndian(directory, uint32_t(e.name.size()), 2);
    AppendLittleEndian(directory, uint32_t(e.extra.size()), 2);
    AppendLittleEndian(directory, uint32_t(e.comment.size()), 2);
    AppendLittleEndian(directory, 0, 4);  // disk, internal attributes
    AppendLittleEndian(directory, 0, 4);  // external attributes
    AppendLittleEndian(directory, e.localAt, 4);
    AppendBytes(directory, e.name);
    AppendBytes(directory, e.extra);
    AppendBytes(directory, NameBytes(e.comment));
  }
  const uint32_t directoryAt = uint32_t(out.size());
  AppendBytes(out, directory);
  const uint32_t count = zip.entries.size() > 0xFFFF ? 0xFFFF : uint32_t(zip.entries.size());
  AppendLittleEndian(out, 0x06054B50, 4);
  AppendLittleEndian(out, 0, 4);
  AppendLittleEndian(out, count, 2);
  AppendLittleEndian(out, count, 2);
  AppendLittleEndian(out, uint32_t(directory.size()), 4);
  AppendLittleEndian(out, directoryAt, 4);
  AppendLittleEndian(out, 0, 2);
  return out;
}

// A zip's directory read from memory, kept with the source it reads names from.
struct ReadZip {
  Bytes file;
  MemoryBytes memory;
  ByteSource source;
  ZipDirectory directory;
  ContainerResult result;
  std::string reason;

  explicit ReadZip(Bytes bytes) : file(std::move(bytes)) {
    memory = {file.data(), file.size()};
    source = MemorySource(&memory);
    const char* why = nullptr;
    result = ReadZipDirectory(source, &directory, &why);
    reason = why ? why : "";
  }
  ~ReadZip() { ReleaseZipDirectory(&directory); }
  ReadZip(const ReadZip&) = delete;
  ReadZip& operator=(const ReadZip&) = delete;

  ZipEntry Entry(size_t i) const {
    ZipEntry entry = {};
    EXPECT_TRUE(ReadZipEntry(source, directory, i, &entry)) << i;
    return entry;
  }
  std::string Name(size_t i) const {
    char name[1024];
    const size_t length = ZipEntryName(source, Entry(i), name, sizeof name);
    EXPECT_EQ(length, std::strlen(name));
    return name;
  }
  ZipEntryState State(size_t i) const { return directory.states[i]; }
};

constexpr char kZipName[] = "Art Pack (1989) & more.v2.zip";

ContainerListing ListZip(const Bytes& zip, size_t stopAfter = size_t(-1)) {
  return ListContainerScreens(*ContainerForName(kZipName), zip, stopAfter);
}

// ---- Names ------------------------------------------------------------------

TEST(ZipDirectory, NamesAreReadFromTheFormTheirArchiveMakerLeft) {
  struct Case {
    const char* label;
    Bytes raw;
    uint16_t flags;
    const char* expected;
  };
  const Case cases[] = {
      {"ASCII with folders and brackets", NameBytes("pics/03 Moon (1987)[a] & co.v1.scr"), 0,
       "pics/03 Moon (1987)[a] & co.v1.scr"},
      {"code page 437 A umlaut", {'K', 0x8E, 'S', '.', 's', 'c', 'r'}, 0, "K\xC3\x84S.scr"},
      {"code page 437 box drawing and Greek",
       {0xC9, 0xCD, 0xBB, ' ', 0xE0, 0xE1, '.', 's', 'c', 'r'},
       0,
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xCE\xB1\xC3\x9F.scr"},
      {"code page 437 top byte", {0xFF, 'x'}, 0, "\xC2\xA0x"},
      {"UTF-8 Cyrillic", NameBytes("\xD0\x9C\xD0\xB8\xD1\x80/\xD0\x9B\xD1\x83\xD0\xBD\xD0\xB0.scr"),
       kUtf8, "\xD0\x9C\xD0\xB8\xD1\x80/\xD0\x9B\xD1\x83\xD0\xBD\xD0\xB0.scr"},
      {"UTF-8 bytes without the flag, as Debian's zip writes them", NameBytes("\xD0\x9C.scr"), 0,
       "\xD0\x9C.scr"},
      {"no UTF-8 without the flag: code page 437",
       {0xD0, 0x9C, 0xD0, '.', 's', 'c', 'r'},
       0,
       "\xE2\x95\xA8\xC2\xA3\xE2\x95\xA8.scr"},
      {"Info-ZIP's Unicode Path in the directory's extra field", NameBytes("pics/M.scr"), 0,
       "pics/\xD0\x9C.scr"},
  };
  RawZip raw;
  for (const Case& c : cases)
    raw.entries.push_back(WriteMember(raw, c.raw, MakeScreen(1), true, c.flags));
  // Beside the name it was written with, in the central directory only.
  raw.entries.back().extra = UnicodePathField("pics/\xD0\x9C.scr", "pics/M.scr");
  const ReadZip zip(Finish(raw));
  ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
  ASSERT_EQ(zip.directory.count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(zip.Name(i), cases[i].expected);
    EXPECT_EQ(zip.State(i), ZipEntryState::kSound);
    char base[kContainerScreenNameBytes];
    CopyZipEntryBaseName(zip.source, zip.Entry(i), base, sizeof base);
    const std::string whole = cases[i].expected;
    const size_t slash = whole.rfind('/');
    EXPECT_EQ(base, slash == std::string::npos ? whole : whole.substr(slash + 1));
  }
}

TEST(ZipDirectory, ANameCutShortEndsAtTheStartOfACharacter) {
  RawZip raw;
  raw.entries.push_back(WriteMember(raw, {'a', 0x8E, 0x8E}, MakeScreen(2)));  // "aÄÄ", 5 bytes
  const ReadZip zip(Finish(raw));
  ASSERT_EQ(zip.result, ContainerResult::kDone);
  struct Case {
    size_t capacity;
    const char* expected;
  };
  for (const Case& c : {Case{6, "a\xC3\x84\xC3\x84"}, Case{5, "a\xC3\x84"}, Case{4, "a\xC3\x84"},
                        Case{3, "a"}, Case{2, "a"}, Case{1, ""}}) {
    char out[8];
    std::memset(out, 'z', sizeof out);
    EXPECT_EQ(ZipEntryName(zip.source, zip.Entry(0), out, c.capacity), 5u);
    EXPECT_STREQ(out, c.expected) << c.capacity;
  }
}

TEST(ZipDirectory, ALongNameIsDecodedWholeAndItsBaseNameTakenFromItsEnd) {
  // Folders of code page 437 letters, 3,000 bytes of them, then a base name.
  Bytes folders;
  for (int i = 0; i < 600; ++i) AppendBytes(folders, {0x8E, 0x99, 0x9A, 'x', '/'});
  Bytes cp437Name = folders;
  AppendBytes(cp437Name, {0x8E, '.', 's', 'c', 'r'});
  std::string expected;
  for (int i = 0; i < 600; ++i) expected += "ÄÖÜx/";
  struct Case {
    const char* label;
    Bytes name;
    uint16_t flags;
    std::string whole, base;
  };
  const Case cases[] = {
      {"in code page 437", cp437Name, 0, expected + "Ä.scr", "Ä.scr"},
      {"in UTF-8", NameBytes(expected + "Ä.scr"), 0, expected + "Ä.scr", "Ä.scr"},
  };
  RawZip raw;
  for (const Case& c : cases)
    raw.entries.push_back(WriteMember(raw, c.name, MakeScreen(3), true, c.flags));
  const ReadZip zip(Finish(raw));
  ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    const ZipEntry entry = zip.Entry(i);
    std::vector<char> whole(cases[i].whole.size() + 1);
    EXPECT_EQ(cases[i].whole.size(), ZipEntryName(zip.source, entry, whole.data(), whole.size()));
    EXPECT_EQ(cases[i].whole, whole.data());
    char base[kContainerScreenNameBytes];
    CopyZipEntryBaseName(zip.source, entry, base, sizeof base);
    EXPECT_STREQ(cases[i].base.c_str(), base);
  }
}

// ---- Entries that lie -------------------------------------------------------

// A TZX of blocks of filler and no screen, of about the size asked for.
Bytes MakeFillerTzx(size_t bytes, uint8_t seed, bool screenAtEnd = false) {
  std::vector<Bytes> blocks;
  const size_t blockBytes = 60000;
  for (size_t made = 0; made + blockBytes + 2000 < bytes; made += blockBytes + 4)
    blocks.push_back(MakeTzxStandard(MakeFillerBlock(blockBytes, uint8_t(seed + made))));
  if (screenAtEnd) {
    blocks.push_back(MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", 6912, 16384)));
    blocks.push_back(MakeTzxStandard(MakeScreenBlock(seed)));
  }
  return MakeTzx(blocks);
}

TEST(ZipDirectory, EntriesWhoseLocalHeaderLiesInAnothersArePassedOverAndTheRestCount) {
  // The trick of a small zip that unpacks for ever: one deflated tape of
  // almost 16 MiB, named again and again.
  const Bytes tape = MakeFillerTzx((size_t(16) << 20) - 4096, 3, true);
  struct Case {
    const char* label;
    size_t repeats;    // entries naming the tape
    bool screenAfter;  // a sound screen member follows
    size_t screens;    // listed
  };
  const Case cases[] = {
      {"100 entries naming one tape", 100, false, 0},
      {"100 entries naming one tape, then a screen", 100, true, 1},
      {"60000 entries naming one tape, then a screen", 60000, true, 1},
      {"the tape named once, then a screen", 1, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip raw;
    const Entry named = WriteMember(raw, NameBytes("Game & Tools [a].tzx"), tape);
    for (size_t i = 0; i < c.repeats; ++i) raw.entries.push_back(named);
    if (c.screenAfter) AddMember(raw, "pics/03 Moon.scr", MakeScreen(4));
    const Bytes file = Finish(raw);
    const ReadZip zip{Bytes(file)};
    ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
    for (size_t i = 0; i < c.repeats; ++i)
      ASSERT_EQ(zip.State(i), c.repeats > 1 ? ZipEntryState::kOverlaps : ZipEntryState::kSound);
    if (c.screenAfter) {
      EXPECT_EQ(zip.State(c.repeats), ZipEntryState::kSound);
    }
    const ContainerListing listing = ListZip(file);
    EXPECT_EQ(listing.result, ContainerResult::kDone) << listing.reason;
    ASSERT_EQ(listing.screens.size(), c.screens);
    if (c.screenAfter) {
      EXPECT_EQ(listing.screens.back(), MakeScreen(4));
    }
    if (c.repeats > 1) {
      EXPECT_LT(listing.bytesInflated, 2 * kScreenBytes);
    }
    std::printf("[ figures  ] %s: zip of %zu bytes, %zu bytes inflated\n", c.label, file.size(),
                size_t(listing.bytesInflated));
  }
}

// An entry whose local header would cover the next member's, but which points
// at no local header at all, is the one that lies: the member after it is
// still read, at a zip's top and inside another zip alike.
TEST(ZipDirectory, AnEntryPointingAtJunkLosesNoMemberAfterIt) {
  RawZip elsewhere, raw;
  Entry junk = WriteMember(elsewhere, NameBytes("b Lost.scr"), MakeScreen(7), false);
  AppendBytes(raw.bytes, Bytes(64, 0x5A));
  junk.localAt = 0;  // its stored bytes would reach over the member below
  raw.entries.push_back(junk);
  AddMember(raw, "c Moon.scr", MakeScreen(3), false);
  const Bytes file = Finish(raw);
  const ReadZip zip{Bytes(file)};
  ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
  EXPECT_EQ(zip.State(0), ZipEntryState::kMisplaced);
  EXPECT_EQ(zip.State(1), ZipEntryState::kSound);
  const ContainerListing listing = ListZip(file);
  ASSERT_EQ(listing.screens.size(), 1u);
  EXPECT_EQ(listing.screens[0], MakeScreen(3));
}

TEST(ZipDirectory, AHeaderInsideAnotherMembersHeaderOrBytesIsALie) {
  struct Case {
    const char* label;
    int into;  // bytes past the first member's local header the second entry points
    ZipEntryState second;
  };
  const size_t firstName = std::strlen("First Screen.scr");
  const Case cases[] = {
      {"at the first's header", 0, ZipEntryState::kOverlaps},
      {"inside the first's header", 7, ZipEntryState::kOverlaps},
      {"inside the first's bytes", int(30 + firstName + 10), ZipEntryState::kOverlaps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip raw;
    const Entry first = AddMember(raw, "First Screen.scr", MakeScreen(5), false);
    Entry second = WriteMember(raw, NameBytes("Second.scr"), MakeScreen(6), false);
    second.localAt = first.localAt + uint32_t(c.into);
    raw.entries.push_back(second);
    const Bytes file = Finish(raw);
    const ReadZip zip{Bytes(file)};
    ASSERT_EQ(zip.result, ContainerResult::kDone);
    EXPECT_EQ(zip.State(1), c.second);
    // The first still counts, unless both name the same header.
    EXPECT_EQ(zip.State(0), c.into == 0 ? ZipEntryState::kOverlaps : ZipEntryState::kSound);
    const ContainerListing listing = ListZip(file);
    EXPECT_EQ(listing.screens.size(), c.into == 0 ? 0u : 1u) << listing.reason;
    if (c.into != 0) {
      EXPECT_EQ(listing.screens[0], MakeScreen(5));
    }
  }
  // Laid end to end, neither lies.
  RawZip raw;
  AddMember(raw, "First Screen.scr", MakeScreen(5), false);
  AddMember(raw, "Second.scr", MakeScreen(6), false);
  const ReadZip zip(Finish(raw));
  EXPECT_EQ(zip.State(0), ZipEntryState::kSound);
  EXPECT_EQ(zip.State(1), ZipEntryState::kSound);
}

// ZIP64's extra field holds the 64-bit values of the fields that are all ones,
// in a fixed order; a field too short for them must not be read past.
TEST(ZipDirectory, AZip64FieldShorterThanItsValuesIsALie) {
  auto Zip64Field = [](std::vector<uint64_t> values, size_t statedLength) {
    Bytes field;
    AppendLittleEndian(field, 0x0001, 2);
    AppendLittleEndian(field, uint32_t(statedLength), 2);
    for (uint64_t v : values)
      AppendLittleEndian(field, uint32_t(v), 4), AppendLittleEndian(field, uint32_t(v >> 32), 4);
    return field;
  };
  const Bytes screen = MakeScreen(7);
  struct Case {
    const char* label;
    bool sizeInZip64, packedInZip64;
    size_t valuesGiven;
    ZipEntryState state;
  };
  const Case cases[] = {
      {"both sizes, both given", true, true, 2, ZipEntryState::kSound},
      {"the size alone, given", true, false, 1, ZipEntryState::kSound},
      {"both sizes, one given", true, true, 1, ZipEntryState::kBadZip64},
      {"both sizes, none given", true, true, 0, ZipEntryState::kBadZip64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip raw;
    Entry e = WriteMember(raw, NameBytes("Moon & Sun.scr"), screen);
    std::vector<uint64_t> values;
    if (c.sizeInZip64) values.push_back(e.size), e.size = 0xFFFFFFFF;
    if (c.packedInZip64) values.push_back(e.packed), e.packed = 0xFFFFFFFF;
    values.resize(c.valuesGiven);
    e.extra = Zip64Field(values, 8 * values.size());
    // A comment whose bytes would be read as the packed size.
    e.comment = "\x10\x00\x00\x00\x00\x00\x00\x00 comment";
    raw.entries.push_back(e);
    AddMember(raw, "Later.scr", MakeScreen(8));
    const Bytes file = Finish(raw);
    const ReadZip zip{Bytes(file)};
    ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
    EXPECT_EQ(zip.State(0), c.state);
    const ContainerListing listing = ListZip(file);
    ASSERT_EQ(listing.screens.size(), c.state == ZipEntryState::kSound ? 2u : 1u) << listing.reason;
    EXPECT_EQ(listing.screens.back(), MakeScreen(8));
    if (c.state == ZipEntryState::kSound) {
      EXPECT_EQ(listing.screens[0], screen);
    }
  }
}

// ---- What a directory holds -------------------------------------------------

TEST(ZipDirectory, SixtyFiveThousandMembersTakeUnderFourMegabytes) {
  RawZip raw;
  const size_t count = 65535;
  for (size_t i = 0; i < count; ++i) {
    char name[65];
    std::snprintf(name, sizeof name,
                  "Art Pack (1989)/pics & more/%08zu Moon.v1 [a] of the pack.scr", i);
    ASSERT_EQ(std::strlen(name), 64u);
    raw.entries.push_back(WriteMember(raw, NameBytes(name), {}, false));
  }
  const ReadZip zip(Finish(raw));
  ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
  ASSERT_EQ(zip.directory.count, count);
  EXPECT_LT(ZipDirectoryBytes(zip.directory), size_t(4) << 20);
  // It does count its entries: where each one's record lies, at the least.
  EXPECT_GT(ZipDirectoryBytes(zip.directory), count * sizeof(uint64_t));
  std::printf("[ figures  ] %zu members: directory of %zu bytes\n", count,
              ZipDirectoryBytes(zip.directory));
  EXPECT_EQ(zip.Name(count - 1),
            "Art Pack (1989)/pics & more/00065534 Moon.v1 [a] of the pack.scr");
  for (size_t i : {size_t(0), size_t(40000), count - 1})
    EXPECT_EQ(zip.State(i), ZipEntryState::kSound) << i;
}

// A ZIP64 directory of more entries than are read: the first so many are kept,
// a few bytes each, and the rest counted.
TEST(ZipDirectory, ADirectoryOfMoreEntriesThanAreReadKeepsTheFirstAndCountsTheRest) {
  struct Case {
    size_t entries;
    uint64_t passedOver;
  };
  for (const Case& c : {Case{366143, 366143 - kMostZipEntries}, Case{kMostZipEntries, 0}}) {
    SCOPED_TRACE(c.entries);
    const ReadZip zip(MakeZipOfEntries(c.entries, "", Bytes(3, 'x')));
    ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
    EXPECT_EQ(zip.directory.count, kMostZipEntries);
    EXPECT_EQ(zip.directory.passedOver, c.passedOver);
    EXPECT_LT(ZipDirectoryBytes(zip.directory), size_t(4) << 20);
    // One local header named by every entry: all of them lie.
    EXPECT_EQ(zip.State(0), ZipEntryState::kOverlaps);
    EXPECT_EQ(zip.State(kMostZipEntries - 1), ZipEntryState::kOverlaps);
    std::printf("[ figures  ] %zu entries: directory of %zu bytes\n", c.entries,
                ZipDirectoryBytes(zip.directory));
  }
  // Named once, the member is sound.
  const ReadZip one(MakeZipOfEntries(1, "Moon.scr", MakeScreen(3)));
  ASSERT_EQ(one.result, ContainerResult::kDone) << one.reason;
  EXPECT_EQ(one.State(0), ZipEntryState::kSound);
  EXPECT_EQ(one.Name(0), "Moon.scr");
}

// Whether an entry is read is one rule: from its directory entry alone, then
// from its local header, which is read only when the entry is to be opened.
TEST(ZipDirectory, OneRuleSaysWhichEntriesAreReadAndTheLocalHeaderIsReadLast) {
  RawZip raw;
  AddMember(raw, "Sound.scr", MakeScreen(1));
  Entry locked = WriteMember(raw, NameBytes("Locked.scr"), MakeScreen(2), true, kZipEncryptedFlag);
  raw.entries.push_back(locked);
  Entry other = WriteMember(raw, NameBytes("Bzip2.scr"), MakeScreen(3));
  other.method = 12;
  raw.entries.push_back(other);
  Entry moved = WriteMember(raw, NameBytes("Moved.scr"), MakeScreen(4), false);
  moved.localAt += 1;  // into its own header, where no header begins
  raw.entries.push_back(moved);
  Entry stored = WriteMember(raw, NameBytes("Two sizes.scr"), MakeScreen(5), false);
  stored.packed -= 1;
  raw.entries.push_back(stored);
  const ReadZip zip(Finish(raw));
  ASSERT_EQ(zip.result, ContainerResult::kDone) << zip.reason;
  struct Case {
    ZipEntryUse byDirectory, located;
  };
  const Case cases[] = {
      {ZipEntryUse::kReadable, ZipEntryUse::kReadable},
      {ZipEntryUse::kEncrypted, ZipEntryUse::kEncrypted},
      {ZipEntryUse::kOtherMethod, ZipEntryUse::kOtherMethod},
      {ZipEntryUse::kReadable, ZipEntryUse::kMisplaced},  // told by its header alone
      {ZipEntryUse::kMisplaced, ZipEntryUse::kMisplaced},
  };
  ASSERT_EQ(zip.directory.count, std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(zip.Name(i));
    ZipEntry entry = zip.Entry(i);
    EXPECT_EQ(CheckZipEntry(entry), cases[i].byDirectory);
    EXPECT_EQ(entry.dataSkip, 0u);
    EXPECT_EQ(LocateZipEntry(zip.source, zip.directory, &entry), cases[i].located);
    PackedFile member;
    EXPECT_EQ(OpenZipMember(zip.source, entry, nullptr, &member),
              cases[i].located == ZipEntryUse::kReadable);
  }
  // The lister passes the misplaced entries over and reads the sound one.
  const ContainerListing listing = ListZip(zip.file);
  EXPECT_EQ(listing.result, ContainerResult::kDone) << listing.reason;
  ASSERT_EQ(listing.screens.size(), 1u);
  EXPECT_EQ(listing.screens[0], MakeScreen(1));
}

TEST(ZipDirectory, AMemberOpensAsAPackedFileOfItsBytes) {
  RawZip raw;
  const Bytes tape = MakeTap({MakeTapeHeader(kTapeCode, "moon", 6912, 16384), MakeScreenBlock(9)});
  AddMember(raw, "readme.txt", NameBytes("text"));
  AddMember(raw, "Moon (1987).tap", tape);
  AddMember(raw, "Sun.scr", MakeScreen(10), false);
  const ReadZip zip(Finish(raw));
  ASSERT_EQ(zip.result, ContainerResult::kDone);
  const Bytes* expected[] = {nullptr, &tape, nullptr};
  for (size_t i = 0; i < 3; ++i) {
    PackedFile member;
    InflateBudget budget = ProbeInflateBudget();
    ZipEntry entry = zip.Entry(i);
    EXPECT_FALSE(OpenZipMember(zip.source, entry, &budget, &member));  // its header not yet read
    ASSERT_EQ(LocateZipEntry(zip.source, zip.directory, &entry), ZipEntryUse::kReadable);
    ASSERT_TRUE(OpenZipMember(zip.source, entry, &budget, &member));
    PackedSource* source = StartUnpacking(member);
    ASSERT_NE(source, nullptr);
    const uint8_t* bytes = UnpackFirst(source, member.size);
    ASSERT_NE(bytes, nullptr);
    if (expected[i]) {
      EXPECT_EQ(Bytes(bytes, bytes + member.size), *expected[i]);
    }
    if (i == 2) {
      EXPECT_EQ(Bytes(bytes, bytes + member.size), MakeScreen(10));
    }
    EXPECT_EQ(UnpackingFault(source), nullptr);
    StopUnpacking(source);
    EXPECT_EQ(budget.left,
              kProbeInflateBytes - (member.packing == Packing::kStored ? 0 : member.size));
  }
}

// ---- The inflate budget -----------------------------------------------------

TEST(ZipDirectory, AProbeInflatesNoMoreThanItsBudgetAcrossMembers) {
  const size_t tapeBytes = (size_t(16) << 20) - 8192;
  struct Case {
    const char* label;
    bool screensAtEnd;
    size_t stopAfter;
    ContainerResult result;
    size_t screens;
  };
  const Case cases[] = {
      // Two tapes of almost 16 MiB without a screen: the second overspends.
      {"no screen in either", false, size_t(-1), ContainerResult::kLies, 0},
      // One budget for the whole walk, not renewed by a screen handed out: the
      // second tape's screen lies beyond it.
      {"a screen at each end, all listed", true, size_t(-1), ContainerResult::kLies, 1},
      {"a screen at each end, the first probed", true, 1, ContainerResult::kDone, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RawZip raw;
    AddMember(raw, "Side A.tzx", MakeFillerTzx(tapeBytes, 11, c.screensAtEnd));
    AddMember(raw, "Side B.tzx", MakeFillerTzx(tapeBytes, 12, c.screensAtEnd));
    const Bytes file = Finish(raw);
    const ContainerListing listing = ListZip(file, c.stopAfter);
    EXPECT_EQ(listing.result, c.result) << listing.reason;
    EXPECT_EQ(listing.screens.size(), c.screens);
    if (c.result == ContainerResult::kLies) {
      EXPECT_EQ(listing.reason, kBudgetSpent);
      EXPECT_LE(listing.bytesInflated, kProbeInflateBytes + 1);
    }
    if (c.stopAfter == 1) {
      EXPECT_LE(listing.bytesInflated, kProbeInflateBytes);
    }
    std::printf("[ figures  ] %s: zip of %zu bytes, %llu bytes inflated\n", c.label, file.size(),
                (unsigned long long)listing.bytesInflated);
  }
}

// ---- Container first, in members as in files --------------------------------

// A 48K snapshot of exactly a Timex hi-colour file's length (12,288 bytes),
// compressed, its screen of this seed.
Bytes MakeZ80OfTimexLength(uint8_t seed) {
  auto make = [seed](size_t filler) {
    Bytes memory(3 * kBankBytes, 0);
    const Bytes screen = MakeScreen(seed);
    std::memcpy(memory.data(), screen.data(), screen.size());
    for (size_t i = 0; i < filler; ++i) memory[kScreenBytes + i] = uint8_t(1 + (i * 37) % 200);
    Bytes z80 = MakeZ80Header30(0x8000, kZ80CompressedFlag);
    AppendBytes(z80, CompressZ80(memory));
    AppendBytes(z80, {0x00, 0xED, 0xED, 0x00});
    return z80;
  };
  // Each byte of filler adds one byte or none, less what the zeros after it took.
  size_t filler = 12288 - make(0).size();
  for (Bytes z80 = make(filler); z80.size() <= 12288; z80 = make(++filler))
    if (z80.size() == 12288) return z80;
  return {};
}

TEST(ZipDirectory, AMemberNamedAsAContainerIsReadAsThatContainerFirst) {
  const Bytes z80 = MakeZ80OfTimexLength(21);
  ASSERT_EQ(z80.size(), 12288u);
  // A file of that length named .z80 that no snapshot reader takes: its header
  // says PC 0, so version 2 or 3, with an extra header of no known length.
  Bytes timex = MakeFileBytes(12288, 22);
  timex[6] = timex[7] = 0;
  timex[30] = 0x34, timex[31] = 0x12;
  auto fileAnswer = [](const Bytes& file, const char* name) {
    uint8_t body[kLargestScreenBody];
    FileScreen screen;
    MemoryBytes memory = {file.data(), file.size()};
    if (!ReadFirstScreen(MemorySource(&memory), name, body, &screen, nullptr)) return Bytes();
    return Bytes(body, body + screen.bodyBytes);
  };
  // The files themselves: the snapshot's screen; the size rule's hi-colour.
  ASSERT_EQ(fileAnswer(z80, "game.z80"), MakeScreen(21));
  ASSERT_EQ(fileAnswer(timex, "game.z80"), timex);
  struct Case {
    const char* label;
    Bytes archive;
    const char* archiveName;
    Bytes expected;
  };
  const Case cases[] = {
      {"zipped snapshot", MakeZip({{"Games/game.z80", z80}}), kZipName, MakeScreen(21)},
      {"zipped snapshot, stored", MakeZip({{"game.z80", z80, false}}), kZipName, MakeScreen(21)},
      {"gzipped snapshot", MakeGzip("game.z80", z80), "game.z80.gz", MakeScreen(21)},
      {"gzipped, named by the file", MakeGzip("", z80), "game.z80.gz", MakeScreen(21)},
      {"gzipped hi-colour named .z80", MakeGzip("game.z80", timex), "x.gz", timex},
      // No snapshot at all: the size rule still reads it as hi-colour.
      {"zipped hi-colour named .z80", MakeZip({{"game.z80", timex}}), kZipName, timex},
      {"zipped hi-colour named .scr", MakeZip({{"game.scr", timex}}), kZipName, timex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MemoryBytes memory = {c.archive.data(), c.archive.size()};
    uint8_t body[kLargestScreenBody];
    FileScreen screen;
    const char* reason = nullptr;
    ASSERT_TRUE(ReadFirstScreen(MemorySource(&memory), c.archiveName, body, &screen, &reason))
        << (reason ? reason : "");
    EXPECT_EQ(Bytes(body, body + screen.bodyBytes), c.expected);
    EXPECT_EQ(screen.bodyBytes, c.expected.size());
  }
}

}  // namespace
