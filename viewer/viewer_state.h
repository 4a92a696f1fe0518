// The viewer's one process-wide state, from start to exit: what the screen
// pipeline and the settings own. The window shell adds its handles.
#ifndef MIRN_VIEWER_VIEWER_STATE_H
#define MIRN_VIEWER_VIEWER_STATE_H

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
constexpr size_t kTitleBytes = kTitlePrefixChars + kPathBytes;

// The largest picture the viewer shows at zoom 1: 255 character cells each
// way, at 8 bits a pixel with a full colour table.
constexpr int kLargestPictureWidth = 2040;
constexpr int kLargestPictureHeight = 2040;
constexpr uint32_t kLargestImageBytes =
    kBmpHeaderBytes + 4 * kMaxPictureColours + kLargestPictureWidth * kLargestPictureHeight;

// A BMP file image of the picture on show, at zoom 1 in the selected palette:
// for a standard screen the 24,694-byte image, for any other form the same
// writer's image at 4 or 8 bits. bytes is a block of kLargestImageBytes.
struct ViewerImage {
  uint8_t* bytes;
  uint32_t size;
  int width, height;
};

struct ViewerState {
  LoadState loadState;
  bool hasPending;  // pending holds a read that DecodeScreen has not consumed yet
  // The body of the screen on show (or pending), kept so that a palette change
  // can give a form of many colours its new palette: kLargestScreenBody bytes.
  uint8_t* body;
  FileScreen screen;
  ViewerImage image;
  // The flashing cells with ink and paper swapped; made at each load of a screen
  // that has such cells, whether or not Flash is on.
  ViewerImage flashImage;
  bool hasFlashCells;
  PixelBounds flashBounds;  // around the flashing cells, while there are any
  bool flash;               // flashing cells animate on screen
  bool flashChanged;        // the Flash choice was changed in this run and is to be stored
  ViewerSettings settings;
  // The picture area the screen's work area leaves the window, 0 until measured,
  // and the zoom the picture is shown at, which a large one may lower.
  int32_t roomWidth, roomHeight;
  int shownZoom;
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

// True when the picture on show is a standard screen, whose image is the
// 24,694-byte BMP.
bool ShowsStandardScreen();

// Fills the viewer's current path from the process's command line.
void ParseCommandLine(const char* commandLine);

// Decodes the viewer's pending screen, if any, into its image (and, for a
// screen with flashing cells, the swapped picture too) and consumes it.
void DecodeScreen();

// Writes the selected palette into the viewer's image; returns the palette
// shown (1 to 3), which the menu marks.
int ApplyPalette(int selection);

// Sets Width and Height from Zoom for the picture on show; returns the stored
// zoom (1 to 3), which the menu marks. A picture other than the standard screen
// too large for the room at that zoom is shown at the largest zoom that fits.
int ApplyZoom();

// The factor the picture on show is drawn at.
int ShownZoom();

#endif
