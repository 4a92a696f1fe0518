// The page on show and its part of the title.
#include "viewer/shown_page.h"

#include <cstring>

#include "core/file_pages.h"
#include "core/neighbour.h"
#include "core/save_name.h"
#include "core/zip_pages.h"

ShownPage gPage;

void ShowPageOf(const FileScreen& screen, uint32_t number, uint32_t count, const char* memberName) {
  std::memset(&gPage, 0, sizeof gPage);
  gPage.number = number;
  gPage.count = count;
  gPage.several = MayHoldSeveralPages(screen.container);
  gPage.zip = memberName != nullptr;
  gPage.member = screen.member;
  if (memberName) std::strncpy(gPage.memberName, memberName, sizeof gPage.memberName - 1);
}

void ShowOtherPage(uint32_t number, uint32_t count) {
  gPage.number = number;
  if (count) gPage.count = count;
}

bool MayHaveLaterPage() {
  return gPage.several && (gPage.count == 0 || gPage.number + 1 < gPage.count);
}

bool PageCountWanted() {
  return gPage.several && !gPage.zip && gPage.count == 0;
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

bool Numbered() {
  return gPage.several && (gPage.count > 1 || gPage.number > 0);
}

// Appends text to title as far as it fits.
void AppendText(char* title, size_t bytes, const char* text, size_t chars) {
  const size_t used = std::strlen(title);
  if (used + 1 >= bytes) return;
  if (chars > bytes - 1 - used) chars = bytes - 1 - used;
  std::memcpy(title + used, text, chars);
  title[used + chars] = 0;
}

}  // namespace

void AppendPageTitle(char* title, size_t bytes) {
  gPage.fileTitleChars = std::strlen(title);
  if (gPage.zip) {
    AppendText(title, bytes, ": ", 2);
    AppendText(title, bytes, gPage.memberName, std::strlen(gPage.memberName));
  }
  if (!Numbered()) return;
  char part[24];
  size_t chars = 0;
  part[chars++] = ' ';
  chars += WriteNumber(gPage.number + 1, part + chars);
  if (gPage.count > 0) {
    part[chars++] = '/';
    chars += WriteNumber(gPage.count, part + chars);
  }
  // The number is left out rather than cut.
  if (std::strlen(title) + chars + 1 <= bytes) AppendText(title, bytes, part, chars);
}

void SuggestShownPageName(const char* title, char* out) {
  char name[kPathBytes] = {};
  const char* source = gPage.zip ? PathLastComponent(gPage.memberName) : title;
  const size_t chars = gPage.zip ? std::strlen(source) : gPage.fileTitleChars;
  std::memcpy(name, source, chars < kMaxPathChars ? chars : kMaxPathChars);
  SuggestPageSaveName(name, Numbered() ? gPage.number + 1 : 0, out);
}
