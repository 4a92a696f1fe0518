// Zip names, chosen among the forms archive makers leave them in and decoded
// to UTF-8: Windows' and DOS's archivers write the OEM code page without the
// UTF-8 flag, Info-ZIP adds the name in UTF-8 beside it when the code page
// cannot hold it, and Debian's zip writes UTF-8 without the flag.
#include "core/archives/zip_names.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "core/archives/packed_member.h"
#include "core/archives/inflate.h"
#include "core/little_endian.h"
#include "core/archives/utf8_text.h"

namespace {

// Of the Unicode Path field: its version, then the CRC-32 of the raw name.
constexpr uint8_t kUnicodePathVersion = 1;
constexpr size_t kUnicodePathCrcAt = 1;
constexpr size_t kUnicodePathNameAt = 5;

// Names shorter than this, nearly all, are read and decoded on the stack.
constexpr size_t kShortNameBytes = 512;

// Code page 437's upper half; its lower half is ASCII where names are concerned.
constexpr uint16_t kCp437Upper[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

ZipOemDecoder gOemDecoder = nullptr;

// The first Unicode Path field whose CRC is the raw name's, holding UTF-8.
bool FindUnicodePath(const uint8_t* name, size_t nameBytes, const uint8_t* extra, size_t extraBytes,
                     ZipNameText* text) {
  for (size_t at = 0; extraBytes - at >= kZipExtraHeaderBytes;) {
    const uint16_t id = ReadLittleEndian16(extra + at);
    const size_t length = ReadLittleEndian16(extra + at + kZipExtraLengthAt);
    at += kZipExtraHeaderBytes;
    if (length > extraBytes - at) return false;
    const uint8_t* field = extra + at;
    at += length;
    if (id != kZipUnicodePathId || length <= kUnicodePathNameAt ||
        field[0] != kUnicodePathVersion ||
        ReadLittleEndian32(field + kUnicodePathCrcAt) != UpdateCrc32(0, name, nameBytes))
      continue;
    const uint8_t* utf8 = field + kUnicodePathNameAt;
    const size_t count = length - kUnicodePathNameAt;
    if (!IsUtf8Text(utf8, count)) continue;
    *text = ZipNameText{utf8, count, true};
    return true;
  }
  return false;
}

// Bytes of a name: on the stack when short, as nearly every name is, else in a
// block of their own (data is null when the heap has no room).
class NameBlock {
 public:
  explicit NameBlock(size_t bytes)
      : data(bytes <= sizeof shortBytes_ ? shortBytes_
                                         : static_cast<uint8_t*>(std::malloc(bytes))) {}
  ~NameBlock() {
    if (data != shortBytes_) std::free(data);
  }
  NameBlock(const NameBlock&) = delete;
  NameBlock& operator=(const NameBlock&) = delete;
  uint8_t* const data;

 private:
  alignas(wchar_t) uint8_t shortBytes_[kShortNameBytes];
};

size_t CopyCut(const char* text, size_t length, char* out, size_t capacity) {
  const size_t kept = Utf8CutLength(text, length, capacity - 1);
  std::memcpy(out, text, kept);
  out[kept] = '\0';
  return length;
}

}  // namespace

void SetZipOemDecoder(ZipOemDecoder decoder) {
  gOemDecoder = decoder;
}

void ReadCp437Characters(const uint8_t* bytes, size_t count, wchar_t* characters) {
  for (size_t i = 0; i < count; ++i)
    characters[i] = wchar_t(bytes[i] < 0x80 ? bytes[i] : kCp437Upper[bytes[i] - 0x80]);
}

ZipNameText ChooseZipNameText(uint16_t flags, const uint8_t* name, size_t nameBytes,
                              const uint8_t* extra, size_t extraBytes) {
  ZipNameText text = {name, nameBytes, true};
  if (flags & kZipUtf8Flag) return text;
  if (FindUnicodePath(name, nameBytes, extra, extraBytes, &text)) return text;
  text.utf8 = IsUtf8Text(name, nameBytes);
  return text;
}

size_t DecodeZipName(uint16_t flags, const uint8_t* name, size_t nameBytes, const uint8_t* extra,
                     size_t extraBytes, char* out, size_t capacity) {
  if (capacity == 0) return 0;
  out[0] = '\0';
  const ZipNameText text = ChooseZipNameText(flags, name, nameBytes, extra, extraBytes);
  if (text.utf8)
    return CopyCut(reinterpret_cast<const char*>(text.bytes), text.count, out, capacity);
  NameBlock block(text.count * sizeof(wchar_t));
  auto* const characters = reinterpret_cast<wchar_t*>(block.data);
  if (!characters) return 0;
  size_t count = gOemDecoder ? gOemDecoder(text.bytes, text.count, characters) : 0;
  if (count == 0 || count > text.count) {
    ReadCp437Characters(text.bytes, text.count, characters);
    count = text.count;
  }
  return WriteWideAsUtf8(characters, count, out, capacity);
}

size_t ZipEntryName(const ByteSource& zip, const ZipEntry& entry, char* out, size_t capacity) {
  if (capacity == 0) return 0;
  out[0] = '\0';
  // The extra field follows the name in the central directory: one read
  // takes both.
  const size_t extraBytes = (entry.flags & kZipUtf8Flag) ? 0 : entry.extraBytes;
  NameBlock block(entry.nameBytes + extraBytes);
  if (!block.data || !ReadBytesAt(zip, entry.nameAt, block.data, entry.nameBytes + extraBytes))
    return 0;
  return DecodeZipName(entry.flags, block.data, entry.nameBytes, block.data + entry.nameBytes,
                       extraBytes, out, capacity);
}

void CopyZipEntryBaseName(const ByteSource& zip, const ZipEntry& entry, char* out,
                          size_t capacity) {
  if (capacity == 0) return;
  out[0] = '\0';
  // The base name is at the end: a long name is decoded whole first, since a
  // code page of two-byte characters cannot be read from its middle.
  char shortName[kShortNameBytes];
  const size_t length = ZipEntryName(zip, entry, shortName, sizeof shortName);
  if (length < sizeof shortName) {
    CopyMemberBaseName(shortName, length, out, capacity);
    return;
  }
  std::unique_ptr<char[]> text(new (std::nothrow) char[length + 1]);
  if (text && ZipEntryName(zip, entry, text.get(), length + 1) == length)
    CopyMemberBaseName(text.get(), length, out, capacity);
}
