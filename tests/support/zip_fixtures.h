// Zip and gzip files built in memory for the tests that cannot run Debian's zip
// or Python (under Wine), the benchmarks and the fuzz seeds: members stored or
// deflated by zlib, with the records a zip writer puts around them.
#ifndef MIRN_TESTS_SUPPORT_ZIP_FIXTURES_H
#define MIRN_TESTS_SUPPORT_ZIP_FIXTURES_H

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"

struct ZipMember {
  std::string name;
  Bytes bytes;
  bool deflated = true;
  uint16_t flags = 0;  // bit 11: the name is UTF-8, else the OEM code page
  Bytes extra = {};    // the extra field, in the local header and the directory alike
};

inline Bytes DeflateRaw(const Bytes& in) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, uLong(in.size())));
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = uInt(in.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

inline uint32_t Crc32Of(const Bytes& bytes) {
  return uint32_t(crc32(0, bytes.data(), uInt(bytes.size())));
}

// Info-ZIP's Unicode Path extra field (0x7075), as its zip writes it beside a
// name in the OEM code page: version 1, the CRC-32 of the name as stored (crcOf,
// where that differs from name), the name in UTF-8.
inline Bytes UnicodePathField(const std::string& utf8, const std::string& crcOf,
                              uint8_t version = 1) {
  Bytes field;
  AppendLittleEndian(field, 0x7075, 2);
  AppendLittleEndian(field, uint32_t(5 + utf8.size()), 2);
  field.push_back(version);
  AppendLittleEndian(field, Crc32Of(Bytes(crcOf.begin(), crcOf.end())), 4);
  AppendBytes(field, Bytes(utf8.begin(), utf8.end()));
  return field;
}

// A zip of the members in order, with an optional archive comment.
inline Bytes MakeZip(const std::vector<ZipMember>& members, const std::string& comment = "") {
  Bytes zip, directory;
  for (const ZipMember& m : members) {
    const Bytes packed = m.deflated ? DeflateRaw(m.bytes) : m.bytes;
    const uint32_t crc = Crc32Of(m.bytes);
    const uint32_t localAt = uint32_t(zip.size());
    auto common = [&](Bytes& out) {
      AppendLittleEndian(out, 20, 2);  // version needed
      AppendLittleEndian(out, m.flags, 2);
      AppendLittleEndian(out, m.deflated ? 8 : 0, 2);
      AppendLittleEndian(out, 0, 2);       // midnight
      AppendLittleEndian(out, 0x0E21, 2);  // 1 January 1987
      AppendLittleEndian(out, crc, 4);
      AppendLittleEndian(out, uint32_t(packed.size()), 4);
      AppendLittleEndian(out, uint32_t(m.bytes.size()), 4);
      AppendLittleEndian(out, uint32_t(m.name.size()), 2);
      AppendLittleEndian(out, uint32_t(m.extra.size()), 2);
    };
    AppendLittleEndian(zip, 0x04034B50, 4);
    common(zip);
    zip.insert(zip.end(), m.name.begin(), m.name.end());
    AppendBytes(zip, m.extra);
    AppendBytes(zip, packed);
    AppendLittleEndian(directory, 0x02014B50, 4);
    AppendLittleEndian(directory, 0x031E, 2);  // made by: Unix, 3.0
    common(directory);
    AppendLittleEndian(directory, 0, 2);  // comment
    AppendLittleEndian(directory, 0, 2);  // disk
    AppendLittleEndian(directory, 0, 2);  // internal attributes
    AppendLittleEndian(directory, 0x81A40000, 4);
    AppendLittleEndian(directory, localAt, 4);
    directory.insert(directory.end(), m.name.begin(), m.name.end());
    AppendBytes(directory, m.extra);
  }
  const uint32_t directoryAt = uint32_t(zip.size());
  AppendBytes(zip, directory);
  AppendLittleEndian(zip, 0x06054B50, 4);
  AppendLittleEndian(zip, 0, 4);  // disks
  AppendLittleEndian(zip, uint32_t(members.size()), 2);
  AppendLittleEndian(zip, uint32_t(members.size()), 2);
  AppendLittleEndian(zip, uint32_t(directory.size()), 4);
  AppendLittleEndian(zip, directoryAt, 4);
  AppendLittleEndian(zip, uint32_t(comment.size()), 2);
  zip.insert(zip.end(), comment.begin(), comment.end());
  return zip;
}

// A zip of one stored member whose central entry is written `entries` times,
// each under `name`, with ZIP64's end record and locator where the count
// passes what the end record holds: a directory of as many entries as asked
// for, small to build.
inline Bytes MakeZipOfEntries(size_t entries, const std::string& name, const Bytes& bytes) {
  const uint32_t crc = Crc32Of(bytes);
  Bytes zip;
  AppendLittleEndian(zip, 0x04034B50, 4);
  AppendLittleEndian(zip, 20, 2);
  AppendLittleEndian(zip, 0, 2);  // flags
  AppendLittleEndian(zip, 0, 2);  // stored
  AppendLittleEndian(zip, 0, 4);  // time and date
  AppendLittleEndian(zip, crc, 4);
  AppendLittleEndian(zip, uint32_t(bytes.size()), 4);
  AppendLittleEndian(zip, uint32_t(bytes.size()), 4);
  AppendLittleEndian(zip, uint32_t(name.size()), 2);
  AppendLittleEndian(zip, 0, 2);
  zip.insert(zip.end(), name.begin(), name.end());
  AppendBytes(zip, bytes);
  Bytes entry;
  AppendLittleEndian(entry, 0x02014B50, 4);
  AppendLittleEndian(entry, 0x031E, 2);
  AppendLittleEndian(entry, 20, 2);
  AppendLittleEndian(entry, 0, 2);
  AppendLittleEndian(entry, 0, 2);
  AppendLittleEndian(entry, 0, 4);
  AppendLittleEndian(entry, crc, 4);
  AppendLittleEndian(entry, uint32_t(bytes.size()), 4);
  AppendLittleEndian(entry, uint32_t(bytes.size()), 4);
  AppendLittleEndian(entry, uint32_t(name.size()), 2);
  AppendLittleEndian(entry, 0, 2);  // extra field
  AppendLittleEndian(entry, 0, 2);  // comment
  AppendLittleEndian(entry, 0, 4);  // disk, internal attributes
  AppendLittleEndian(entry, 0x81A40000, 4);
  AppendLittleEndian(entry, 0, 4);  // the local header, at the start
  entry.insert(entry.end(), name.begin(), name.end());
  const uint64_t directoryAt = zip.size();
  zip.reserve(zip.size() + entries * entry.size() + 120);
  for (size_t i = 0; i < entries; ++i) AppendBytes(zip, entry);
  const uint64_t directoryBytes = entries * entry.size();
  const bool zip64 = entries > 0xFFFF;
  if (zip64) {
    const uint64_t endAt = zip.size();
    auto append64 = [&zip](uint64_t v) {
      AppendLittleEndian(zip, uint32_t(v), 4);
      AppendLittleEndian(zip, uint32_t(v >> 32), 4);
    };
    AppendLittleEndian(zip, 0x06064B50, 4);
    append64(44);  // the record's size after this field
    AppendLittleEndian(zip, 45, 2);
    AppendLittleEndian(zip, 45, 2);
    AppendLittleEndian(zip, 0, 4);  // disks
    AppendLittleEndian(zip, 0, 4);
    append64(entries);
    append64(entries);
    append64(directoryBytes);
    append64(directoryAt);
    AppendLittleEndian(zip, 0x07064B50, 4);
    AppendLittleEndian(zip, 0, 4);
    append64(endAt);
    AppendLittleEndian(zip, 1, 4);  // disks in all
  }
  AppendLittleEndian(zip, 0x06054B50, 4);
  AppendLittleEndian(zip, 0, 4);
  AppendLittleEndian(zip, zip64 ? 0xFFFF : uint32_t(entries), 2);
  AppendLittleEndian(zip, zip64 ? 0xFFFF : uint32_t(entries), 2);
  AppendLittleEndian(zip, zip64 ? 0xFFFFFFFF : uint32_t(directoryBytes), 4);
  AppendLittleEndian(zip, zip64 ? 0xFFFFFFFF : uint32_t(directoryAt), 4);
  AppendLittleEndian(zip, 0, 2);
  return zip;
}

// A gzip file of one file, its name in the header unless empty.
inline Bytes MakeGzip(const std::string& name, const Bytes& bytes) {
  Bytes gz = {0x1F, 0x8B, 8, uint8_t(name.empty() ? 0 : 0x08), 0, 0, 0, 0, 2, 3};
  if (!name.empty()) {
    AppendBytes(gz, Bytes(name.begin(), name.end()));
    gz.push_back(0);
  }
  AppendBytes(gz, DeflateRaw(bytes));
  AppendLittleEndian(gz, Crc32Of(bytes), 4);
  AppendLittleEndian(gz, uint32_t(bytes.size()), 4);
  return gz;
}

// ---- Hostile zips -------------------------------------------------------------
// Zips built to keep a probe busy, as a user's folder may hold them, for the
// hostile zips test, the benchmarks and the fuzz seeds. Members alike are
// packed once and their packed bytes written again under each name, so that
// the largest of them builds in a fraction of a second.

// A member's bytes as a zip holds them.
struct PackedZipBytes {
  Bytes packed;
  uint32_t crc;
  uint64_t size;  // unpacked
  bool deflated;
};

inline PackedZipBytes PackZipBytes(const Bytes& bytes, bool deflated = true) {
  return {deflated ? DeflateRaw(bytes) : bytes, Crc32Of(bytes), bytes.size(), deflated};
}

// A long start that many members share, deflated once and flushed to a byte
// boundary with its history dropped (Z_FULL_FLUSH): any end deflated afresh may
// follow it, and the two make one deflate stream.
struct SharedZipStart {
  Bytes packed;
  uint32_t crc;
  uint64_t size;
};

inline SharedZipStart DeflateSharedStart(const Bytes& start) {
  z_stream stream = {};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&stream, uLong(start.size())) + 64);
  stream.next_in = const_cast<Bytef*>(start.data());
  stream.avail_in = uInt(start.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FULL_FLUSH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return {out, Crc32Of(start), start.size()};
}

inline PackedZipBytes PackAfterSharedStart(const SharedZipStart& start, const Bytes& end) {
  PackedZipBytes member = {start.packed, 0, start.size + end.size(), true};
  AppendBytes(member.packed, DeflateRaw(end));
  member.crc = uint32_t(crc32_combine(start.crc, Crc32Of(end), z_off_t(end.size())));
  return member;
}

// A zip written entry by entry: local headers and bytes, the central directory
// beside them, and ZIP64's end records once there are more entries than the
// end record counts. Every offset and size fits 32 bits.
struct ZipWriter {
  Bytes file;       // local headers and members so far
  Bytes directory;  // their central entries
  uint64_t entries = 0;
};

inline void AppendZipHeaderFields(Bytes& out, const PackedZipBytes& member, size_t nameBytes,
                                  uint16_t flags) {
  AppendLittleEndian(out, 20, 2);  // version needed
  AppendLittleEndian(out, flags, 2);
  AppendLittleEndian(out, member.deflated ? 8 : 0, 2);
  AppendLittleEndian(out, 0, 2);       // midnight
  AppendLittleEndian(out, 0x0E21, 2);  // 1 January 1987
  AppendLittleEndian(out, member.crc, 4);
  AppendLittleEndian(out, uint32_t(member.packed.size()), 4);
  AppendLittleEndian(out, uint32_t(member.size), 4);
  AppendLittleEndian(out, uint32_t(nameBytes), 2);
  AppendLittleEndian(out, 0, 2);  // extra field
}

// The central entry alone, its local header said to be at localAt.
inline void AppendZipEntry(ZipWriter& zip, const std::string& name, const PackedZipBytes& member,
                           uint64_t localAt, uint16_t flags = 0) {
  Bytes& out = zip.directory;
  AppendLittleEndian(out, 0x02014B50, 4);
  AppendLittleEndian(out, 0x031E, 2);  // made by: Unix, 3.0
  AppendZipHeaderFields(out, member, name.size(), flags);
  AppendLittleEndian(out, 0, 2);  // comment
  AppendLittleEndian(out, 0, 2);  // disk
  AppendLittleEndian(out, 0, 2);  // internal attributes
  AppendLittleEndian(out, 0x81A40000, 4);
  AppendLittleEndian(out, uint32_t(localAt), 4);
  out.insert(out.end(), name.begin(), name.end());
  ++zip.entries;
}

inline void AddZipMember(ZipWriter& zip, const std::string& name, const PackedZipBytes& member,
                         uint16_t flags = 0) {
  const uint64_t localAt = zip.file.size();
  AppendLittleEndian(zip.file, 0x04034B50, 4);
  AppendZipHeaderFields(zip.file, member, name.size(), flags);
  zip.file.insert(zip.file.end(), name.begin(), name.end());
  AppendBytes(zip.file, member.packed);
  AppendZipEntry(zip, name, member, localAt, flags);
}

// An entry whose local header is not where it says: bytes that no member
// holds lie there.
inline void AddMisplacedZipEntry(ZipWriter& zip, const std::string& name,
                                 const PackedZipBytes& member) {
  const uint64_t junkAt = zip.file.size();
  AppendBytes(zip.file, Bytes(64, 0x5A));
  AppendZipEntry(zip, name, member, junkAt);
}

inline Bytes FinishZip(const ZipWriter& zip) {
  Bytes out = zip.file;
  const uint64_t directoryAt = out.size();
  AppendBytes(out, zip.directory);
  const bool zip64 = zip.entries > 0xFFFF;
  if (zip64) {
    const uint64_t endAt = out.size();
    auto append64 = [&out](uint64_t value) {
      AppendLittleEndian(out, uint32_t(value), 4);
      AppendLittleEndian(out, uint32_t(value >> 32), 4);
    };
    AppendLittleEndian(out, 0x06064B50, 4);
    append64(44);                        // the record's size after this field
    AppendLittleEndian(out, 0x032D, 2);  // made by: Unix, 4.5
    AppendLittleEndian(out, 45, 2);      // version needed
    AppendLittleEndian(out, 0, 4);       // this disk
    AppendLittleEndian(out, 0, 4);       // the directory's disk
    append64(zip.entries);
    append64(zip.entries);
    append64(zip.directory.size());
    append64(directoryAt);
    AppendLittleEndian(out, 0x07064B50, 4);
    AppendLittleEndian(out, 0, 4);  // the end record's disk
    append64(endAt);
    AppendLittleEndian(out, 1, 4);  // disks
  }
  const uint32_t counted = zip64 ? 0xFFFF : uint32_t(zip.entries);
  AppendLittleEndian(out, 0x06054B50, 4);
  AppendLittleEndian(out, 0, 4);  // disks
  AppendLittleEndian(out, counted, 2);
  AppendLittleEndian(out, counted, 2);
  AppendLittleEndian(out, uint32_t(zip.directory.size()), 4);
  AppendLittleEndian(out, uint32_t(directoryAt), 4);
  AppendLittleEndian(out, 0, 2);  // comment
  return out;
}

// A screen numbered in its first two bytes, so that a page read shows which
// screen it is: NumberOfScreen gives the number back.
inline Bytes NumberedScreen(uint32_t number) {
  Bytes screen = MakeScreen(uint8_t(number));
  screen[1] = uint8_t(number >> 8);
  return screen;
}

inline uint32_t NumberOfScreen(const uint8_t* body) {
  return uint32_t(body[0]) | uint32_t(body[1]) << 8;
}

// A TAP of blocks of zeros and no screen, of almost the bytes asked for.
inline Bytes MakeZeroFilledTap(size_t bytes) {
  constexpr size_t kData = 65000;
  const Bytes block = MakeTapeBlock(kDataFlag, Bytes(kData, 0));
  std::vector<Bytes> blocks;
  for (size_t made = 0; made + block.size() + 2 <= bytes; made += block.size() + 2)
    blocks.push_back(block);
  return MakeTap(blocks);
}

// The start of a TZX whose screen lies after at least this much padding:
// its header and standard-speed blocks of zeros.
inline Bytes MakeZeroPaddedTzxStart(size_t padding) {
  const Bytes block = MakeTzxStandard(MakeTapeBlock(kDataFlag, Bytes(65000, 0)));
  Bytes tzx = MakeTzx({});
  tzx.reserve(padding + 2 * block.size());
  while (tzx.size() < padding) AppendBytes(tzx, block);
  return tzx;
}

// The end of such a TZX: the screen's header and the numbered screen.
inline Bytes MakeTzxScreenEnd(uint32_t number) {
  Bytes end = MakeTzxStandard(MakeTapeHeader(kTapeCode, "screen", 6912, 16384));
  AppendBytes(end, MakeTzxStandard(MakeTapeBlock(kDataFlag, NumberedScreen(number))));
  return end;
}

// A screen member to put among hostile ones: its name and number.
struct NumberedMember {
  std::string name;
  uint32_t number;
};

inline void AddNumberedScreens(ZipWriter& zip, const std::vector<NumberedMember>& screens) {
  for (const NumberedMember& s : screens)
    AddZipMember(zip, s.name, PackZipBytes(NumberedScreen(s.number)));
}

constexpr size_t kAlmostFourMiB = (size_t(4) << 20) - 65536;
constexpr size_t kFourMiB = size_t(4) << 20;

// count one-byte members named NNNNN.tap, which look like tapes and hold
// nothing, with the screens written before them in the directory.
inline Bytes MakeOneByteTapesZip(uint32_t count, const std::vector<NumberedMember>& screens) {
  ZipWriter zip;
  zip.file.reserve(size_t(count) * 48);
  zip.directory.reserve(size_t(count) * 56);
  AddNumberedScreens(zip, screens);
  const PackedZipBytes oneByte = PackZipBytes({0}, false);
  for (uint32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05u.tap", unsigned(i));
    AddZipMember(zip, name, oneByte);
  }
  return FinishZip(zip);
}

// count deflated tapes of almost 4 MiB of zeros, none with a screen, named
// "Tape NNN (side A).tap", after the screens.
inline Bytes MakeScreenlessTapesZip(uint32_t count, const std::vector<NumberedMember>& screens) {
  ZipWriter zip;
  AddNumberedScreens(zip, screens);
  const PackedZipBytes tape = PackZipBytes(MakeZeroFilledTap(kAlmostFourMiB));
  for (uint32_t i = 0; i < count; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "Tape %03u (side A).tap", unsigned(i));
    AddZipMember(zip, name, tape);
  }
  return FinishZip(zip);
}

// A zip of count TZX tapes named tNNN.tzx, tape i with screen i after 4 MiB of
// zeros, written in the directory's order.
inline Bytes MakePaddedTapesZip(uint32_t count) {
  const SharedZipStart padding = DeflateSharedStart(MakeZeroPaddedTzxStart(kFourMiB));
  ZipWriter zip;
  for (uint32_t i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%03u.tzx", unsigned(i));
    AddZipMember(zip, name, PackAfterSharedStart(padding, MakeTzxScreenEnd(i)));
  }
  return FinishZip(zip);
}

// A zip holding another, deflated, among the screens.
inline Bytes MakeNestedZip(const std::string& innerName, const Bytes& inner,
                           const std::vector<NumberedMember>& screens) {
  ZipWriter zip;
  AddNumberedScreens(zip, screens);
  AddZipMember(zip, innerName, PackZipBytes(inner));
  return FinishZip(zip);
}

// A ZIP64 directory of count entries: the screen first, then nameless empty
// members, each with a local header of its own.
inline Bytes MakeNamelessZip64(uint32_t count, const NumberedMember& screen) {
  ZipWriter zip;
  zip.file.reserve(size_t(count) * 30 + 8192);
  zip.directory.reserve(size_t(count) * 46 + 64);
  AddNumberedScreens(zip, {screen});
  const PackedZipBytes empty = PackZipBytes({}, false);
  for (uint32_t i = 1; i < count; ++i) AddZipMember(zip, "", empty);
  return FinishZip(zip);
}

// count stored screens (more than 16 MiB from 2,428 on), "Art/Screen NNNN.scr"
// with screen NNNN, written from the last by name to the first.
inline Bytes MakeStoredScreensZip(uint32_t count) {
  ZipWriter zip;
  zip.file.reserve(size_t(count) * (6912 + 64));
  for (uint32_t i = count; i-- > 0;) {
    char name[32];
    std::snprintf(name, sizeof name, "Art/Screen %04u.scr", unsigned(i));
    AddZipMember(zip, name, PackZipBytes(NumberedScreen(i), false));
  }
  return FinishZip(zip);
}

// A zip inside a zip whose first entry is misplaced, and a screen beside it.
inline Bytes MakeNestedMisplacedZip() {
  ZipWriter inner;
  AddMisplacedZipEntry(inner, "b Lost.scr", PackZipBytes(NumberedScreen(7)));
  AddNumberedScreens(inner, {{"c Moon.scr", 3}, {"a Sun.scr", 1}});
  return MakeNestedZip("Pack [1] & more.zip", FinishZip(inner), {{"z Star.scr", 9}});
}

// A zip inside a zip, its members in the directory's order c-b-a (c a tape of
// screens 31 and 32), and a screen beside it.
inline Bytes MakeNestedReversedZip() {
  ZipWriter inner;
  AddZipMember(inner, "c Batty (1987).tap",
               PackZipBytes(MakeTap({MakeTapeHeader(kTapeCode, "one", 6912, 16384),
                                     MakeTapeBlock(kDataFlag, NumberedScreen(31)),
                                     MakeTapeHeader(kTapeCode, "two", 6912, 16384),
                                     MakeTapeBlock(kDataFlag, NumberedScreen(32))})));
  AddNumberedScreens(inner, {{"b Moon.scr", 2}, {"a Sun.scr", 1}});
  return MakeNestedZip("inner.zip", FinishZip(inner), {{"z Star.scr", 9}});
}

// The hostile zips, each under a name a user's folder might give it: the
// tests' table and the benchmarks' cases.
struct HostileZip {
  const char* id;  // a test's name for it
  const char* label;
  const char* fileName;
  Bytes (*make)();
};

inline const std::vector<HostileZip>& HostileZips() {
  static const std::vector<HostileZip> zips = {
      {"FourThousandOneByteTapes", "4,096 one-byte NNNNN.tap members, two screens",
       "Stubs (4096) [a].zip",
       [] {
         return MakeOneByteTapesZip(4096, {{"03000 Moon.scr", 2}, {"01000 Sun.scr", 1}});
       }},
      {"SixteenThousandOneByteTapes", "16,384 one-byte NNNNN.tap members, two screens",
       "Stubs (16384) & more.zip",
       [] {
         return MakeOneByteTapesZip(16384, {{"12000 Moon.scr", 2}, {"04000 Sun.scr", 1}});
       }},
      {"ThreeHundredScreenlessTapes", "300 deflated 4 MiB tapes, a screen after them",
       "Tapes (300 x 4 MiB).zip",
       [] {
         return MakeScreenlessTapesZip(300, {{"Z Moon.scr", 2}});
       }},
      {"NestedPaddedTapes", "a zip in a zip of 300 tapes padded 4 MiB",
       "Nested (300 padded tapes).zip",
       [] { return MakeNestedZip("inner00.zip", MakePaddedTapesZip(300), {}); }},
      {"NestedMisplacedEntry", "a zip in a zip, its first entry misplaced",
       "Nested (one entry misplaced).zip", MakeNestedMisplacedZip},
      {"NestedInDirectoryOrderCBA", "a zip in a zip in directory order c-b-a", "Nested (c-b-a).zip",
       MakeNestedReversedZip},
      {"Zip64NamelessEntries", "ZIP64: 366,143 entries, nameless but one", "Nameless (ZIP64).zip",
       [] {
         return MakeNamelessZip64(366143, {"Moon.scr", 5});
       }},
      {"OverSixteenMiBOfScreens", "2,500 stored screens, over 16 MiB",
       "Art Pack (2500 screens).zip", [] { return MakeStoredScreensZip(2500); }},
  };
  return zips;
}

#endif
