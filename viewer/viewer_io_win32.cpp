// The viewer state's file and registry access, over core's Windows adapters.
#include "viewer/viewer_io.h"

#include <cstring>

#include "core/neighbour.h"
#include "core/win32_io.h"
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

}  // namespace

bool ReadScreenFile(const char* path) {
  if (!ReadScreenFileInto(path, gAside.body, &gAside.screen) || !FitsTheImage(gAside.screen))
    return false;
  TakeScreenAside();
  return true;
}

bool ReadPagedScreen(PagingStep step, const char* currentName, char* name) {
  bool found = false;
  switch (step) {
    case PagingStep::kNext:
    case PagingStep::kPrev:
      found = FindNeighbourFile(step == PagingStep::kNext ? kNext : kPrev, currentName, name,
                                &gAside, FitsTheImage);
      break;
    case PagingStep::kFirst:
    case PagingStep::kLast:
      found = FindFolderEndFile(step == PagingStep::kFirst ? kPrev : kNext, currentName, name,
                                &gAside, FitsTheImage);
      break;
  }
  if (found) TakeScreenAside();
  return found;
}

void LoadSettings() {
  ReadStoredSettings(&gViewer.settings, &gViewer.flash);
}

void SaveSettings() {
  ViewerSettings stored = gViewer.settings;
  if (!ShowsStandardScreen()) ApplyZoomTo(&stored);
  StoreSettings(stored, gViewer.flashChanged, gViewer.flash);
}
