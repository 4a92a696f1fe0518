// The viewer state's file and registry access, over core's Windows adapters.
#include "viewer/viewer_io.h"

#include <cstring>

#include "core/file_pages.h"
#include "core/neighbour.h"
#include "core/zip_pages.h"
#include "core/win32_io.h"
#include "viewer/shown_page.h"
#include "viewer/viewer_state.h"

namespace {

// A picture larger than the viewer's image block is not shown.
bool FitsTheImage(const FileScreen& screen) {
  const ScreenFormat& form = *screen.format;
  return form.width <= kLargestPictureWidth &&
         form.height * form.lineRepeat <= kLargestPictureHeight;
}

// Reads land aside first: a file that turns out to hold no screen leaves the
// picture on show, and its body, untouched.
ScreenRead gAside;

void TakeScreenAside() {
  std::memcpy(gViewer.body, gAside.body, gAside.screen.bodyBytes);
  gViewer.screen = gAside.screen;
  gViewer.hasPending = true;
  gViewer.loadState = LoadState::kLoaded;
}

// The page just read is the one on show; a zip's names its member, whose
// UTF-8 name the title shows in the system's code page.
void ShowReadPage(const char* path, uint32_t page, uint32_t count) {
  TakeScreenAside();
  if (!IsZipName(path)) {
    ShowPageOf(gAside.screen, page, count);
    return;
  }
  WCHAR wide[kPathBytes];
  char member[kPathBytes] = {};
  if (MultiByteToWideChar(CP_UTF8, 0, LastZipMemberName(), -1, wide, kPathBytes))
    WideCharToMultiByte(CP_ACP, 0, wide, -1, member, kPathBytes - 1, nullptr, nullptr);
  ShowPageOf(gAside.screen, page, count, member);
}

}  // namespace

bool ReadScreenFile(const char* path) {
  uint32_t count = 0;
  const uint32_t page =
      ReadScreenFilePage(path, 0, false, FitsTheImage, gAside.body, &gAside.screen, &count);
  if (page == kNoPage) return false;
  ShowReadPage(path, page, count);
  return true;
}

namespace {

bool TakePageOfShownFile(const char* currentName, uint32_t page, uint32_t count, char* name) {
  if (page == kNoPage) return false;
  std::memset(name, 0, kPathBytes);
  std::strcpy(name, currentName);
  TakeScreenAside();
  ShowOtherPage(page, count);
  return true;
}

// Another page of the file on show, from `from` on or back.
bool ReadPageOfShownFile(const char* currentName, uint32_t from, bool backward, char* name) {
  uint32_t count = 0;
  const uint32_t page = ReadScreenFilePage(currentName, from, backward, FitsTheImage, gAside.body,
                                           &gAside.screen, &count);
  return TakePageOfShownFile(currentName, page, count, name);
}

bool ReadFolderStep(PagingStep step, const char* currentName, char* name) {
  // Prev comes into a file at its last page, as does Last.
  gAside.lastPage = step == PagingStep::kPrev || step == PagingStep::kLast;
  bool found = false;
  switch (step) {
    case PagingStep::kNext:
    case PagingStep::kNextFile:
    case PagingStep::kPrev:
    case PagingStep::kPrevFile: {
      const bool next = step == PagingStep::kNext || step == PagingStep::kNextFile;
      found = FindNeighbourFile(next ? kNext : kPrev, currentName, name, &gAside, FitsTheImage);
      break;
    }
    case PagingStep::kFirst:
    case PagingStep::kLast:
      found = FindFolderEndFile(step == PagingStep::kFirst ? kPrev : kNext, currentName, name,
                                &gAside, FitsTheImage);
      break;
  }
  gAside.lastPage = false;
  if (!found) return false;
  ShowReadPage(name, gAside.page, gAside.pages);
  return true;
}

// A step through the zip on show: from the page on show, or from an end.
bool StepThroughShownZip(const char* currentName, bool fromEnd, int direction, char* name) {
  uint32_t member = gPage.member, from = gPage.number;
  if (fromEnd) member = kNoMember;
  // A member whose read saw no later page is not read again going on.
  if (!fromEnd && direction == kNext && !MayHaveLaterPage()) from = kNoPage;
  uint32_t count = 0;
  const uint32_t page = StepScreenFileZipPage(currentName, member, from, direction, FitsTheImage,
                                              gAside.body, &gAside.screen, &count);
  if (page == kNoPage) return false;
  // An end of the zip already on show stays as it is.
  if (fromEnd && gAside.screen.member == gPage.member && page == gPage.number) return false;
  std::memset(name, 0, kPathBytes);
  std::strcpy(name, currentName);
  ShowReadPage(currentName, page, count);
  return true;
}

}  // namespace

bool ReadPagedScreen(PagingStep step, const char* currentName, char* name) {
  const bool several = gPage.several;
  const uint32_t shown = gPage.number;
  // A file whose read saw no page after the one on show is not read again.
  if (gPage.zip && (step == PagingStep::kNext || step == PagingStep::kPrev) &&
      StepThroughShownZip(currentName, false, step == PagingStep::kNext ? kNext : kPrev, name))
    return true;
  if (!gPage.zip && step == PagingStep::kNext && MayHaveLaterPage() &&
      ReadPageOfShownFile(currentName, shown + 1, false, name))
    return true;
  if (!gPage.zip && several && step == PagingStep::kPrev && shown > 0 &&
      ReadPageOfShownFile(currentName, shown - 1, true, name))
    return true;
  if (ReadFolderStep(step, currentName, name)) return true;
  // At the folder's end already: First and Last still go to that file's own
  // first or last page.
  if (!several) return false;
  if (gPage.zip && (step == PagingStep::kFirst || step == PagingStep::kLast))
    return StepThroughShownZip(currentName, true, step == PagingStep::kFirst ? kNext : kPrev, name);
  if (step == PagingStep::kFirst && shown > 0)
    return ReadPageOfShownFile(currentName, 0, false, name);
  if (step == PagingStep::kLast) {
    uint32_t count = 0;
    const uint32_t last = ReadScreenFilePage(currentName, kNoPage, true, FitsTheImage, gAside.body,
                                             &gAside.screen, &count);
    return last != shown && TakePageOfShownFile(currentName, last, count, name);
  }
  return false;
}

void LoadSettings() {
  ReadStoredSettings(&gViewer.settings, &gViewer.flash);
}

void SaveSettings() {
  ViewerSettings stored = gViewer.settings;
  if (!ShowsStandardScreen()) ApplyZoomTo(&stored);
  StoreSettings(stored, gViewer.flashChanged, gViewer.flash);
}
