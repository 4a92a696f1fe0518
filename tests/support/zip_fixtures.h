// Zip and gzip files built in memory for the tests that cannot run Debian's zip
// or Python (under Wine), the benchmarks and the fuzz seeds: members stored or
// deflated by zlib, with the records a zip writer puts around them.
#ifndef MIRN_TESTS_SUPPORT_ZIP_FIXTURES_H
#define MIRN_TESTS_SUPPORT_ZIP_FIXTURES_H

#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/container_fixtures.h"

struct ZipMember {
  std::string name;
  Bytes bytes;
  bool deflated = true;
  uint16_t flags = 0;  // bit 11: the name is UTF-8, else code page 437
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
      AppendLittleEndian(out, 0, 2);  // extra field
    };
    AppendLittleEndian(zip, 0x04034B50, 4);
    common(zip);
    zip.insert(zip.end(), m.name.begin(), m.name.end());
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

#endif
