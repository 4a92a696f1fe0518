// Save-name suggestion: GAME.SCR gives GAME.bmp, my.game.scr gives my.bmp.
#include "viewer/save_name.h"

#include <charconv>
#include <cstring>

#include "core/command_line.h"

void SuggestSaveName(const char* title, char* out) {
  SuggestPageSaveName(title, 0, out);
}

size_t WriteDecimal(uint32_t n, char* out) {
  constexpr size_t kMostDigits = 10;
  return size_t(std::to_chars(out, out + kMostDigits, n).ptr - out);
}

void SuggestPageSaveName(const char* title, uint32_t number, char* out, size_t titleChars) {
  std::memset(out, 0, kPathBytes);
  size_t base = 0;
  while (base < titleChars && title[base] && (base == 0 || title[base] != '.')) ++base;
  char suffix[16] = "-";
  const size_t suffixChars = number > 0 ? 1 + WriteDecimal(number, suffix + 1) : 0;
  // The number is what tells the pages apart: the base gives up room to it.
  const size_t room = kMaxPathChars - (sizeof kBmpExtension - 1) - suffixChars;
  if (base > room) base = room;
  std::memcpy(out, title, base);
  std::memcpy(out + base, suffix, suffixChars);
  std::memcpy(out + base + suffixChars, kBmpExtension, sizeof kBmpExtension);
}

namespace {

bool EndsWithNoCase(const char* text, const char* ending) {
  const size_t length = std::strlen(text), endingLength = std::strlen(ending);
  if (length < endingLength) return false;
  const char* tail = text + length - endingLength;
  for (size_t i = 0; i < endingLength; ++i) {
    const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

bool SavesAsPng(const char* path, int filterIndex) {
  if (EndsWithNoCase(path, kPngExtension)) return true;
  if (EndsWithNoCase(path, kBmpExtension)) return false;
  return filterIndex == kSaveAsPng;
}
