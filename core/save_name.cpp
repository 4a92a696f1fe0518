// Save-name suggestion: GAME.SCR gives GAME.bmp, my.game.scr gives my.bmp.
#include "core/save_name.h"

#include <cstring>

#include "core/command_line.h"

void SuggestSaveName(const char* title, char* out) {
  SuggestPageSaveName(title, 0, out);
}

void SuggestPageSaveName(const char* title, uint32_t number, char* out) {
  std::memset(out, 0, kPathBytes);
  size_t base = 0;
  if (title[0]) {
    const char* dot = std::strchr(title + 1, '.');
    base = dot ? size_t(dot - title) : std::strlen(title);
  }
  char suffix[16] = "";
  size_t suffixChars = 0;
  if (number > 0) {
    char digits[12];
    size_t count = 0;
    for (uint32_t n = number; n; n /= 10) digits[count++] = char('0' + n % 10);
    suffix[suffixChars++] = '-';
    while (count) suffix[suffixChars++] = digits[--count];
  }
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
