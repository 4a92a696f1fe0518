// Names on Windows: compared as the system compares them without case, and
// kept off the names of its devices.
#include "convert/file_names.h"
#include "convert/system_win32.h"

namespace {

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

unsigned char UpperByte(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// CompareStringOrdinal's order where both names are ASCII: each letter in
// upper case, then code unit by code unit.
int CompareAscii(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = UpperByte(a[i]), y = UpperByte(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

void Widen(const std::string& text, std::wstring* wide) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  wide->resize(size_t(length));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide->data(), length);
}

int CompareWide(const wchar_t* a, int aLength, const wchar_t* b, int bLength) {
  return CompareStringOrdinal(a, aLength, b, bLength, TRUE) - CSTR_EQUAL;
}

// A code point as UTF-16: its length in units.
int Utf16(uint32_t code, wchar_t* units) {
  if (code < 0x10000) {
    units[0] = wchar_t(code);
    return 1;
  }
  code -= 0x10000;
  units[0] = wchar_t(0xD800 + (code >> 10));
  units[1] = wchar_t(0xDC00 + (code & 0x3FF));
  return 2;
}

}  // namespace

int CompareOutputNames(const std::string& a, const std::string& b) {
  // Each comparison gives CompareStringOrdinal's answer, the ASCII ones
  // without widening, so that the names keep one order as a map's keys.
  if (IsAscii(a) && IsAscii(b)) return CompareAscii(a, b);
  static thread_local std::wstring wideA, wideB;
  Widen(a, &wideA);
  Widen(b, &wideB);
  return CompareWide(wideA.data(), int(wideA.size()), wideB.data(), int(wideB.size()));
}

bool SameNameCharacter(uint32_t a, uint32_t b) {
  if (a < 0x80 && b < 0x80) return UpperByte(char(a)) == UpperByte(char(b));
  if (a > 0x10FFFF || b > 0x10FFFF) return a == b;
  wchar_t x[2], y[2];
  const int xLength = Utf16(a, x), yLength = Utf16(b, y);
  return CompareWide(x, xLength, y, yLength) == 0;
}

std::string UsableFileName(const std::string& name) {
  return AvoidDeviceName(name);
}
