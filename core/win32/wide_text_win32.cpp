// The program keeps every path and name as UTF-8; Windows takes and gives them
// as UTF-16 through its wide API, which reaches every name a file system holds
// where the ANSI API reaches only the code page's.
#include <cstdlib>

#include "core/win32/win32_io.h"

bool WidenText(const char* text, wchar_t* wide, size_t units) {
  if (units == 0) return false;
  // Plain ASCII, by far the commonest name, needs no call.
  size_t i = 0;
  for (; i < units && static_cast<unsigned char>(text[i]) < 0x80; ++i) {
    wide[i] = wchar_t(text[i]);
    if (!text[i]) return true;
  }
  if (i == units) return false;
  const int got = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, wide, int(units));
  return got > 0;
}

bool NarrowText(const wchar_t* wide, char* text, size_t bytes) {
  if (bytes == 0) return false;
  const int got = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, text, int(bytes),
                                      nullptr, nullptr);
  if (got > 0) return true;
  text[0] = 0;
  return false;
}

namespace {

// A file name is at most MAX_PATH units as a listing gives it; a longer text
// (the last part of a path from elsewhere) takes a block of its own.
struct WideName {
  wchar_t shortUnits[MAX_PATH];
  wchar_t* units;
  bool longBlock;
};

bool WidenName(const char* name, WideName* wide) {
  wide->units = wide->shortUnits;
  wide->longBlock = false;
  if (WidenText(name, wide->shortUnits, MAX_PATH)) return true;
  wide->units = static_cast<wchar_t*>(std::malloc(kWidePathUnits * sizeof(wchar_t)));
  wide->longBlock = wide->units != nullptr;
  return wide->longBlock && WidenText(name, wide->units, kWidePathUnits);
}

void ReleaseName(WideName* wide) {
  if (wide->longBlock) std::free(wide->units);
}

}  // namespace

int CompareFileNames(const char* a, const char* b) {
  WideName wideA, wideB;
  const bool ok = WidenName(a, &wideA) & WidenName(b, &wideB);
  // A text that is not UTF-8 comes from no listing; it still sorts, by its bytes.
  const int c = ok ? lstrcmpiW(wideA.units, wideB.units) : lstrcmpiA(a, b);
  ReleaseName(&wideA);
  ReleaseName(&wideB);
  return c;
}

bool ReadCurrentFolder(char* folder) {
  wchar_t wide[kWidePathUnits];
  const DWORD length = GetCurrentDirectoryW(kWidePathUnits, wide);
  if (length == 0 || length >= kWidePathUnits) {
    folder[0] = 0;
    return false;
  }
  return NarrowText(wide, folder, kPathBytes);
}

bool EnterCurrentFolder(const char* folder) {
  const WidePath wide(folder);
  return wide.ok && SetCurrentDirectoryW(wide.units);
}
