// Save-name suggestion: GAME.SCR gives GAME.bmp, my.game.scr gives my.bmp.
#include "core/save_name.h"

#include <cstring>

#include "core/command_line.h"

void SuggestSaveName(const char* title, char* out) {
  std::memset(out, 0, kPathBytes);
  size_t base = 0;
  if (title[0]) {
    const char* dot = std::strchr(title + 1, '.');
    base = dot ? size_t(dot - title) : std::strlen(title);
  }
  const size_t room = kMaxPathChars - (sizeof kBmpExtension - 1);
  if (base > room) base = room;
  std::memcpy(out, title, base);
  std::memcpy(out + base, kBmpExtension, sizeof kBmpExtension);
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
