// A zip member's name in UTF-8, from whichever form its archive maker left it
// in. An entry with the UTF-8 flag holds UTF-8. Without it, the name is read
//   from Info-ZIP's Unicode Path extra field (0x7075: version 1, the CRC-32 of
//     the raw name, the name in UTF-8) where that CRC is the raw name's, so
//     that a name changed by a tool that knew nothing of the field is not
//     overruled by its old one;
//   else as it is where its bytes are UTF-8 (Debian's zip writes UTF-8 names
//     without the flag; ASCII alone reads the same in every code page);
//   else in the archive maker's OEM code page, through the decoder the front
//     end installs at start: code page 437 until one is installed.
//
// Use:
//   SetZipOemDecoder(DecodeInCharset);   // the front end's own, once at start
//   char name[kPathBytes];
//   ZipEntryName(zip, entry, name, sizeof name);
#ifndef MIRN_CORE_ARCHIVES_ZIP_NAMES_H
#define MIRN_CORE_ARCHIVES_ZIP_NAMES_H

#include <cstddef>
#include <cstdint>

#include "core/byte_source.h"
#include "core/archives/zip_directory.h"

constexpr uint16_t kZipUnicodePathId = 0x7075;

// The OEM step: count bytes of a name as characters (UTF-16 on Windows, as
// its wide API gives them, UCS-4 elsewhere) into characters, which holds count
// of them: no code page makes more characters than bytes. Returns how many it
// wrote; 0 where the bytes are no text of the decoder's charset, and the name
// is then read as code page 437.
using ZipOemDecoder = size_t (*)(const uint8_t* bytes, size_t count, wchar_t* characters);

// Installs the process's OEM step; null restores code page 437. Called once at
// start, before any zip is read and before any thread that reads one begins.
void SetZipOemDecoder(ZipOemDecoder decoder);

// The text a name is read from: UTF-8, or bytes for the OEM step.
struct ZipNameText {
  const uint8_t* bytes;  // inside the name or the extra field given
  size_t count;
  bool utf8;
};

// The rule above, over an entry's flags, its raw name and its extra field (as
// the central directory holds them).
ZipNameText ChooseZipNameText(uint16_t flags, const uint8_t* name, size_t nameBytes,
                              const uint8_t* extra, size_t extraBytes);

// The name chosen and decoded into out, NUL-terminated, cut at a character's
// start when capacity is short. Returns the whole name's length in UTF-8 (which
// may exceed capacity - 1); 0 when it cannot be decoded.
size_t DecodeZipName(uint16_t flags, const uint8_t* name, size_t nameBytes, const uint8_t* extra,
                     size_t extraBytes, char* out, size_t capacity);

// The entry's whole name, folders and all, as DecodeZipName gives it, read from
// the central directory; 0 when it cannot be read.
size_t ZipEntryName(const ByteSource& zip, const ZipEntry& entry, char* out, size_t capacity);

// The entry's base name in UTF-8, from its last '/' or '\\' on, as
// CopyMemberBaseName keeps it for a ContainerScreen.
void CopyZipEntryBaseName(const ByteSource& zip, const ZipEntry& entry, char* out, size_t capacity);

// Code page 437's characters for count bytes, into characters (count of them).
void ReadCp437Characters(const uint8_t* bytes, size_t count, wchar_t* characters);

#endif
