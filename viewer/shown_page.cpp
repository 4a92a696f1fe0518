// The page on show and its part of the title.
#include "viewer/shown_page.h"

#include <cstring>

#include "core/file_pages.h"

ShownPage gPage;

void ShowPageOf(const FileScreen& screen, uint32_t number, uint32_t count) {
  gPage = ShownPage{number, count, MayHoldSeveralPages(screen.container), 0};
}

void ShowOtherPage(uint32_t number, uint32_t count) {
  gPage.number = number;
  if (count) gPage.count = count;
}

bool MayHaveLaterPage() {
  return gPage.several && (gPage.count == 0 || gPage.number + 1 < gPage.count);
}

bool PageCountWanted() {
  return gPage.several && gPage.count == 0;
}

namespace {

// Writes n in decimal at out; returns the characters written.
size_t WriteNumber(uint32_t n, char* out) {
  char digits[10];
  size_t count = 0;
  do {
    digits[count++] = char('0' + n % 10);
    n /= 10;
  } while (n);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

void AppendPageTitle(char* title, size_t bytes) {
  gPage.fileTitleChars = std::strlen(title);
  const bool numbered = gPage.several && (gPage.count > 1 || gPage.number > 0);
  if (!numbered) return;
  char part[24];
  size_t chars = 0;
  part[chars++] = ' ';
  chars += WriteNumber(gPage.number + 1, part + chars);
  if (gPage.count > 0) {
    part[chars++] = '/';
    chars += WriteNumber(gPage.count, part + chars);
  }
  const size_t used = gPage.fileTitleChars;
  if (used + chars + 1 > bytes) return;
  std::memcpy(title + used, part, chars);
  title[used + chars] = 0;
}

uint32_t PageSaveNumber() {
  return gPage.several && (gPage.count > 1 || gPage.number > 0) ? gPage.number + 1 : 0;
}
