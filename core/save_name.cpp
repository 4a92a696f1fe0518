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
