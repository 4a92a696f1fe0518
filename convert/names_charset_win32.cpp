// Zip names in a Windows code page; the system's OEM code page by default, as
// the viewer and the thumbnails read them: what the archivers of a Russian
// system (866) or a Western one (437) wrote.
#include <cstdint>
#include <cstring>

#include "convert/names_charset.h"
#include "core/win32/win32_io.h"

namespace {

constexpr char kCodePagePrefix[] = "cp";
constexpr unsigned long kLastCodePage = 65535;

// "cp866" or "866", "CP866" too; 0 for anything else.
UINT ParseCodePage(const std::string& charset) {
  constexpr size_t prefix = sizeof kCodePagePrefix - 1;
  size_t at = _strnicmp(charset.c_str(), kCodePagePrefix, prefix) == 0 ? prefix : 0;
  if (at == charset.size()) return 0;
  unsigned long number = 0;
  for (; at < charset.size(); ++at) {
    if (charset[at] < '0' || charset[at] > '9') return 0;
    number = number * 10 + unsigned(charset[at] - '0');
    if (number > kLastCodePage) return 0;
  }
  return UINT(number);
}

}  // namespace

const char kNamesCharsetHelp[] = "a code page (cp866 or 866); default: the system's OEM code page";

bool KnowsNamesCharset(const std::string& charset) {
  const UINT codePage = ParseCodePage(charset);
  // A code page the system converts from with the check that a name's bytes
  // are its text: some (the ISO-2022 ones) refuse that check.
  const uint8_t letter = 'A';
  wchar_t character = 0;
  return codePage != 0 && DecodeCodePageName(codePage, &letter, 1, &character) == 1;
}

void UseNamesCharset(const std::string& charset) {
  UseCodePageForZipNames(charset.empty() ? CP_OEMCP : ParseCodePage(charset));
}
