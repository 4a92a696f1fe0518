// Tricolour, 18432 bytes (.3, .rgb): three standard bitmaps, red, green and
// blue, shown in turn, so that the eye adds them up: a pixel is the bright
// colour of the components whose bits are set, black where none is.
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"
#include "core/little_endian.h"

namespace {

constexpr int kComponents = 3;
constexpr uint32_t kTricolourBytes = kComponents * kBitmapBytes;
// Each bitmap's Spectrum colour bit (blue 1, red 2, green 4) in all eight nibbles.
constexpr uint32_t kComponentNibbles[kComponents] = {0x22222222u, 0x44444444u, 0x11111111u};
// Bright black is black: every pixel is bright, its components added.
constexpr uint32_t kBrightNibbles = 0x88888888u;
constexpr int kCellColumns = int(kAttributeRowBytes);

// One frame alone shows its component where its bit is set.
void RenderTricolour(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  SizePicture(kScreenWidth, kScreenHeight, 4, out);
  uint32_t shown[kComponents];
  for (int k = 0; k < kComponents; ++k)
    shown[k] = (options.frame < 0 || options.frame == k) ? kComponentNibbles[k] : 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* red = body + ScreenLineOffset(y);
    const uint8_t* green = red + kBitmapBytes;
    const uint8_t* blue = green + kBitmapBytes;
    uint8_t* row = out->Row(y);
    for (int c = 0; c < kCellColumns; ++c) {
      const uint32_t v = kBrightNibbles | (NibbleMaskOf(red[c]) & shown[0]) |
                         (NibbleMaskOf(green[c]) & shown[1]) | (NibbleMaskOf(blue[c]) & shown[2]);
      WriteLittleEndian32(row, v);
      row += 4;
    }
  }
  SetSpectrumPalette(options.palette, out);
}

}  // namespace

// Shown in turn as three frames; other files of this size are no tricolour.
extern const ScreenFormat kTricolourScreen = {
    "tricolour",   "3;rgb", kTricolourBytes,  nullptr,     true,    kScreenWidth,
    kScreenHeight, 1,       kSpectrumColours, kComponents, nullptr, RenderTricolour};
