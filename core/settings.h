// The settings record: everything the viewer remembers between runs, and the live
// state that the window, the menu marks and the commands read and change.
#ifndef MIRN_CORE_SETTINGS_H
#define MIRN_CORE_SETTINGS_H

#include <cstdint>

// The values that SetWindowPos takes as HWND_TOPMOST and HWND_NOTOPMOST.
constexpr int32_t kZOrderOnTop = -1;
constexpr int32_t kZOrderNormal = -2;

// Stored as it lies in memory: seven little-endian 32-bit integers.
struct ViewerSettings {
  int32_t X;
  int32_t Y;
  int32_t Palette;
  int32_t ZOrder;
  int32_t Zoom;
  int32_t Width;
  int32_t Height;
};
static_assert(sizeof(ViewerSettings) == 28, "the stored record is 28 bytes");

constexpr ViewerSettings kDefaultSettings = {500, 100, 1, kZOrderNormal, 1, 256, 192};

constexpr const char kSettingsKey[] = "Software\\Tolvane\\Kavrillo\\1.0";
constexpr const char kSettingsValue[] = "Sets";
// The Flash choice is a value of its own: "Sets" keeps its 28 bytes, on which
// stored settings and older copies of the program rely.
constexpr const char kFlashValue[] = "Flash";

// The picture-area size for a zoom (any value but 1 and 2 shows as 3).
int ZoomFactorOf(int32_t zoom);

// Sets Width and Height from Zoom; returns the zoom shown (1 to 3), which the
// menu marks.
int ApplyZoomTo(ViewerSettings* settings);

// The zoom a picture of width x height is shown at: the stored zoom's factor,
// or the largest below it at which the picture fits the room the screen's work
// area leaves it; 1 when none does. A room of 0 is not known: the factor holds.
int FittingZoom(int32_t width, int32_t height, int factor, int32_t roomWidth, int32_t roomHeight);

// The '+' and '-' keys: 1 -> 2 -> 3 -> 1 and 1 -> 3 -> 2 -> 1.
void StepZoomUp(ViewerSettings* settings);
void StepZoomDown(ViewerSettings* settings);

// Swaps -1 and -2 by flipping the lowest bit.
void ToggleZOrder(ViewerSettings* settings);

// A stored ZOrder must not reach SetWindowPos as some other window's handle:
// anything but "on top" reads as "normal".
void NormalizeZOrder(ViewerSettings* settings);

#endif
