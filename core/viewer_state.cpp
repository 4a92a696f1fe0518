// Storage of the viewer state.
#include "core/viewer_state.h"

#include <cstring>

ViewerState gViewer;

void ResetViewerState() {
  std::memset(&gViewer, 0, sizeof gViewer);
  gViewer.settings = kDefaultSettings;
  std::memcpy(gViewer.title, kEmptyTitle, sizeof kEmptyTitle);
}
