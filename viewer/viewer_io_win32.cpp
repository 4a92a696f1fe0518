// The viewer state's file and registry access, over core's Windows adapters.
#include "viewer/viewer_io.h"

#include <cstring>

#include "core/pages/file_pages.h"
#include "core/neighbour.h"
#include "core/pages/zip_pages.h"
#include "core/win32/win32_io.h"
#include "viewer/shown_page.h"
#include "viewer/viewer_state.h"

bool FitsTheImage(const FileScreen& screen) {
  const ScreenFormat& form = *screen.format;
  return form.width <= kLargestPictureWidth &&
         form.height * form.lineRepeat <= kLargestPictureHeight;
}

namespace {

// Reads land aside first: a file that turns out to hold no screen leaves the
// picture on show, and its body, untouched.
ScreenRead gAside;

void TakeScreenAside() {
  std::memcpy(gViewer.body, gAside.body, gAside.screen.bodyBytes);
  gViewer.screen = gAside.screen;
  gViewer.hasPending = true;
  gViewer.loadState = LoadState::kLoaded;
}

// The page just read is the one on show; a zip's names its member.
void ShowReadPage(uint32_t page, uint32_t count) {
  TakeScreenAside();
  const bool member = IsZipContainer(gAside.screen.container);
  ShowPageOf(gAside.screen, page, count, member ? LastZipMemberName() : nullptr,
             member ? LastZipPageName() : nullptr);
}

}  // namespace

bool ReadScreenFile(const char* path) {
  uint32_t count = 0;
  const uint32_t page =
      ReadScreenFilePage(path, 0, false, FitsTheImage, gAside.body, &gAside.screen, &count);
  if (page == kNoPage) return false;
  ShowReadPage(page, count);
  return true;
}

bool ReadChosenPage(const char* path, uint32_t member, uint32_t inner, uint32_t page) {
  uint32_t count = 0, found;
  if (member != kNoMember) {
    // The page itself, or an earlier one when it has gone: read back from it.
    found = StepScreenFileZipPage(path, member, inner, page + 1, kPrev, FitsTheImage, gAside.body,
                                  &gAside.screen, &count);
    if (found != page || gAside.screen.member != member || gAside.screen.inner != inner)
      return false;
  } else {
    found =
        ReadScreenFilePage(path, page, false, FitsTheImage, gAside.body, &gAside.screen, &count);
    if (found != page) return false;
  }
  ShowReadPage(page, count);
  return true;
}

namespace {

// A page of the file on show from `from` on or back (kNoPage: back from its
// last); in a zip, a step from the page on show, or from an end of the zip for
// 0 and kNoPage.
bool ReadPageOfShownFile(const char* currentName, uint32_t from, bool backward, char* name) {
  uint32_t count = 0, page;
  if (gPage.zip) {
    const bool fromEnd = from == 0 || from == kNoPage;
    // A member whose read saw no later page is not read again going on.
    page = StepScreenFileZipPage(
        currentName, fromEnd ? kNoMember : gPage.member, fromEnd ? kNoMember : gPage.inner,
        !backward && !MayHaveLaterPage() ? kNoPage : gPage.number, backward ? kPrev : kNext,
        FitsTheImage, gAside.body, &gAside.screen, &count);
  } else {
    page = ReadScreenFilePage(currentName, from, backward, FitsTheImage, gAside.body,
                              &gAside.screen, &count);
  }
  // An end of the file already on show stays as it is.
  if (page == kNoPage ||
      (page == gPage.number && (!gPage.zip || (gAside.screen.member == gPage.member &&
                                               gAside.screen.inner == gPage.inner))))
    return false;
  std::memset(name, 0, kPathBytes);
  std::strcpy(name, currentName);
  if (gPage.zip) {
    // A step within the member on show keeps the count that its end gave.
    ShowReadPage(page, count || gAside.screen.member != gPage.member ? count : gPage.count);
  } else {
    TakeScreenAside();
    ShowOtherPage(page, count);
  }
  return true;
}

bool ReadFolderStep(PagingStep step, const char* currentName, char* name) {
  // Prev comes into a file at its last page, as does Last.
  gAside.lastPage = step == PagingStep::kPrev || step == PagingStep::kLast;
  const bool back = gAside.lastPage || step == PagingStep::kPrevFile;
  const bool found =
      step == PagingStep::kFirst || step == PagingStep::kLast
          ? FindFolderEndFile(back ? kNext : kPrev, currentName, name, &gAside, FitsTheImage)
          : FindNeighbourFile(back ? kPrev : kNext, currentName, name, &gAside, FitsTheImage);
  gAside.lastPage = false;
  if (!found) return false;
  ShowReadPage(gAside.page, gAside.pages);
  return true;
}

}  // namespace

bool ReadPagedScreen(PagingStep step, const char* currentName, char* name) {
  const uint32_t shown = gPage.number;
  // Next and Prev page through the file on show first; a file whose read saw
  // no page after the one on show is not read again.
  if (step == PagingStep::kNext && (gPage.zip || MayHaveLaterPage()) &&
      ReadPageOfShownFile(currentName, shown + 1, false, name))
    return true;
  if (step == PagingStep::kPrev && gPage.several && (shown > 0 || gPage.zip) &&
      ReadPageOfShownFile(currentName, gPage.zip ? 1 : shown - 1, true, name))
    return true;
  if (ReadFolderStep(step, currentName, name)) return true;
  // At the folder's end already: First and Last still go to that file's own
  // first or last page.
  if (!gPage.several) return false;
  if (step == PagingStep::kFirst) return ReadPageOfShownFile(currentName, 0, false, name);
  if (step == PagingStep::kLast) return ReadPageOfShownFile(currentName, kNoPage, true, name);
  return false;
}

void CountShownPages() {
  // A read back from the last page walks the whole file; what it reads goes
  // aside, where nothing waits to be shown.
  uint32_t count = 0;
  ReadScreenFilePage(gViewer.currentPath, kNoPage, true, nullptr, gAside.body, &gAside.screen,
                     &count);
  // A file changed since its page was read still has at least the pages shown.
  gPage.count = count > gPage.number ? count : gPage.number + 1;
}

void LoadSettings() {
  ReadStoredSettings(&gViewer.settings, &gViewer.flash);
}

void SaveSettings() {
  ViewerSettings stored = gViewer.settings;
  if (!ShowsStandardScreen()) ApplyZoomTo(&stored);
  StoreSettings(stored, gViewer.flashChanged, gViewer.flash);
}
