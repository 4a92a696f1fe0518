// The page on show and its part of the title.
#include "viewer/shown_page.h"

#include <cstring>

#include "core/pages/file_pages.h"
#include "core/neighbour.h"
#include "viewer/save_name.h"
#include "core/pages/zip_pages.h"

ShownPage gPage;

void ShowPageOf(const FileScreen& screen, uint32_t number, uint32_t count, const char* memberName,
                const char* pageName) {
  gPage.number = number;
  gPage.count = count;
  gPage.several = MayHoldSeveralPages(screen.container);
  gPage.zip = memberName != nullptr;
  gPage.member = screen.member;
  gPage.inner = screen.inner;
  // Bounded: the block is as long as the longest path.
  size_t chars = memberName ? std::strlen(memberName) : 0;
  if (chars >= sizeof gPage.memberName) chars = sizeof gPage.memberName - 1;
  if (chars) std::memcpy(gPage.memberName, memberName, chars);
  gPage.memberName[chars] = 0;
  const size_t at = pageName && memberName ? size_t(pageName - memberName) : 0;
  gPage.pageNameAt = at < chars ? at : 0;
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

bool Numbered() {
  return gPage.several && (gPage.count > 1 || gPage.number > 0);
}

}  // namespace

void AppendPageTitle(char* title, size_t bytes) {
  size_t used = std::strlen(title);
  gPage.fileTitleChars = used;
  char number[24] = " ";
  size_t digits = 1 + WriteDecimal(gPage.number + 1, number + 1);
  if (gPage.count > 0) {
    number[digits++] = '/';
    WriteDecimal(gPage.count, number + digits);
  }
  const char* const parts[] = {gPage.zip ? ": " : "", gPage.zip ? gPage.memberName : "",
                               Numbered() ? number : ""};
  // What does not fit the title is cut.
  for (const char* part : parts) {
    size_t chars = std::strlen(part);
    if (chars > bytes - 1 - used) chars = bytes - 1 - used;
    std::memcpy(title + used, part, chars);
    used += chars;
  }
  title[used] = 0;
}

void SuggestShownPageName(const char* title, char* out) {
  const uint32_t number = Numbered() ? gPage.number + 1 : 0;
  if (gPage.zip) {
    SuggestPageSaveName(PathLastComponent(gPage.memberName + gPage.pageNameAt), number, out);
  } else {
    SuggestPageSaveName(title, number, out, gPage.fileTitleChars);
  }
}
