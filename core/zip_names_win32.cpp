// Zip names in a Windows code page, read by the system: the one conversion
// that knows every OEM code page, the double-byte ones of Japanese, Chinese and
// Korean systems among them.
#include "core/win32_io.h"

size_t DecodeCodePageName(UINT codePage, const uint8_t* bytes, size_t count, wchar_t* characters) {
  // A zip's name is far shorter than any int.
  const int units =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                          int(count), characters, int(count));
  return units > 0 ? size_t(units) : 0;
}

size_t DecodeSystemOemName(const uint8_t* bytes, size_t count, wchar_t* characters) {
  // CP_OEMCP is the code page GetOEMCP gives, asked for without importing it.
  return DecodeCodePageName(CP_OEMCP, bytes, count, characters);
}
