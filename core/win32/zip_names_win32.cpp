// Zip names in a Windows code page, read by the system: the one conversion
// that knows every OEM code page, the double-byte ones of Japanese, Chinese and
// Korean systems among them. A code page of one byte a character, as most OEM
// code pages are, is read through a table of its 256 characters asked of the
// system once: a call a name costs several times what a zip's directory does.
#include "core/archives/zip_names.h"
#include "core/win32/win32_io.h"

namespace {

constexpr size_t kByteValues = 256;

// Set once at start, before any zip is read, then only read.
UINT gCodePage = CP_OEMCP;
bool gByTable = false;
wchar_t gTable[kByteValues];

size_t DecodeInCodePage(const uint8_t* bytes, size_t count, wchar_t* characters) {
  if (!gByTable) return DecodeCodePageName(gCodePage, bytes, count, characters);
  for (size_t i = 0; i < count; ++i) characters[i] = gTable[bytes[i]];
  return count;
}

}  // namespace

size_t DecodeCodePageName(UINT codePage, const uint8_t* bytes, size_t count, wchar_t* characters) {
  // A zip's name is far shorter than any int.
  const int units =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                          int(count), characters, int(count));
  return units > 0 ? size_t(units) : 0;
}

void UseCodePageForZipNames(UINT codePage) {
  gCodePage = codePage;
  // The table serves where every byte is a character by itself; a lead byte of
  // a double-byte code page is none.
  gByTable = true;
  for (size_t b = 0; b < kByteValues && gByTable; ++b) {
    const uint8_t byte = uint8_t(b);
    gByTable = DecodeCodePageName(codePage, &byte, 1, &gTable[b]) == 1;
  }
  SetZipOemDecoder(DecodeInCodePage);
}
