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
