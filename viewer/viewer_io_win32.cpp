// The viewer state's file and registry access, over core's Windows adapters.
#include "viewer/viewer_io.h"

#include <cstring>

#include "core/win32_io.h"
#include "viewer/viewer_state.h"

namespace {

// A picture larger than the viewer's image block is not shown.
bool FitsTheImage(const ScreenFormat& form) {
  return form.width <= kLargestPictureWidth &&
         form.height * form.lineRepeat <= kLargestPictureHeight;
}

}  // namespace

bool ReadScreenFile(const char* path) {
  // Read aside first: a file that turns out to hold no screen leaves the
  // picture on show, and its body, untouched.
  static uint8_t body[kLargestScreenBody];
  FileScreen screen;
  if (!ReadScreenFileInto(path, body, &screen) || !FitsTheImage(*screen.format)) return false;
  std::memcpy(gViewer.body, body, screen.bodyBytes);
  gViewer.screen = screen;
  gViewer.hasPending = true;
  gViewer.loadState = LoadState::kLoaded;
  return true;
}

void LoadSettings() {
  ReadStoredSettings(&gViewer.settings, &gViewer.flash);
}

void SaveSettings() {
  ViewerSettings stored = gViewer.settings;
  if (!ShowsStandardScreen()) ApplyZoomTo(&stored);
  StoreSettings(stored, gViewer.flashChanged, gViewer.flash);
}
