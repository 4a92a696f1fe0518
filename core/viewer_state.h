// The one process-wide viewer state, from start to exit. Everything the screen
// pipeline and the viewer state own lives here; the window shell adds its handles.
#ifndef MIRN_CORE_VIEWER_STATE_H
#define MIRN_CORE_VIEWER_STATE_H

#include <cstdint>

#include "core/command_line.h"
#include "core/screen_file.h"
#include "core/screen_image.h"
#include "core/settings.h"

enum class LoadState : uint8_t { kNone = 0, kPrompted = 1, kLoaded = 0xFF };

// The window title is this prefix, then the current file's title.
constexpr char kTitlePrefix[] = " Mirn - ";
constexpr size_t kTitlePrefixChars = sizeof kTitlePrefix - 1;
constexpr char kEmptyTitle[] = " Mirn - (none)";
constexpr size_t kTitleBytes = 264;

struct ViewerState {
  LoadState loadState;
  bool hasPending;  // pending holds a read that DecodeScreen has not consumed yet
  ScreenData pending;
  ScreenImage image;
  // The flashing cells with ink and paper swapped; made at each load of a screen
  // that has such cells, whether or not Flash is on, since the screen bytes are
  // gone once decoded.
  ScreenImage flashImage;
  bool hasFlashCells;
  PixelBounds flashBounds;  // around the flashing cells, while there are any
  bool flash;         // flashing cells animate on screen
  bool flashChanged;  // the Flash choice was changed in this run and is to be stored
  ViewerSettings settings;
  char currentPath[kPathBytes];
  char title[kTitleBytes];
};

extern ViewerState gViewer;

// Back to the state of a fresh start: nothing loaded, default settings, empty title.
void ResetViewerState();

// The current title: the text after the prefix in the window title.
inline const char* CurrentTitle() {
  return gViewer.title + kTitlePrefixChars;
}

#endif
