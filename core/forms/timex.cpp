// The Timex machines' two screen modes: hi-colour, a bitmap with one attribute
// per 8 x 1 pixels, and hi-res, 512 columns in two bitmaps and a colour byte.
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"

namespace {

constexpr uint32_t kTimexHiColourBytes = 2 * kBitmapBytes;
constexpr uint32_t kTimexHiResBytes = 2 * kBitmapBytes + 1;
constexpr int kHiResWidth = 2 * kScreenWidth;
constexpr int kTimexHiResColourShift = 3;
constexpr int kCellColumns = kScreenWidth / 8;

// The attributes lie in the bitmap's own line order.
void RenderHiColour(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  StartPicture(kScreenWidth, kScreenHeight, 4, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = body + ScreenLineOffset(y);
    const uint8_t* attributes = body + kBitmapBytes + ScreenLineOffset(y);
    uint8_t* row = out->Row(y);
    for (int c = 0; c < kCellColumns; ++c) {
      const uint8_t a = AttributeInPhase(attributes[c], options.flashPhase);
      WriteEightPixels(line[c], InkOf(a), PaperOf(a), row + 4 * c);
    }
  }
  SetSpectrumPalette(options.palette, out);
}

bool FindHiColourFlash(const uint8_t* body, size_t, PixelBounds* bounds) {
  PixelBounds b = {kScreenWidth, kScreenHeight, 0, 0};
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* attributes = body + kBitmapBytes + ScreenLineOffset(y);
    for (int c = 0; c < kCellColumns; ++c) {
      if (!(attributes[c] & kFlashBit)) continue;
      if (8 * c < b.left) b.left = 8 * c;
      if (y < b.top) b.top = y;
      if (8 * c + 8 > b.right) b.right = 8 * c + 8;
      if (y + 1 > b.bottom) b.bottom = y + 1;
    }
  }
  if (b.right == 0) return false;
  if (bounds) *bounds = b;
  return true;
}

// Columns alternate between the two bitmaps; the colour byte's bits 3-5 give
// the ink, bright, on the paper of the opposite colour.
void RenderHiRes(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  StartPicture(kHiResWidth, kScreenHeight, 4, out);
  const int ink = (body[kTimexHiResBytes - 1] >> kTimexHiResColourShift) & 7;
  const int paper = 7 - ink;
  for (int y = 0; y < kScreenHeight; ++y) {
    uint8_t* row = out->Row(y);
    for (int c = 0; c < kHiResWidth / 8; ++c) {
      const uint8_t* bitmap = (c % 2 == 0) ? body : body + kBitmapBytes;
      WriteEightPixels(bitmap[ScreenLineOffset(y) + c / 2], ink + 8, paper + 8, row + 4 * c);
    }
  }
  SetSpectrumPalette(options.palette, out);
}

}  // namespace

extern const ScreenFormat kTimexHiColourScreen = {"Timex hi-colour",
                                                  "scr",
                                                  kTimexHiColourBytes,
                                                  nullptr,
                                                  false,
                                                  kScreenWidth,
                                                  kScreenHeight,
                                                  1,
                                                  kSpectrumColours,
                                                  1,
                                                  FindHiColourFlash,
                                                  RenderHiColour};

extern const ScreenFormat kTimexHiResScreen = {
    "Timex hi-res", "scr", kTimexHiResBytes, nullptr, false,   kHiResWidth,
    kScreenHeight,  2,     kSpectrumColours, 1,       nullptr, RenderHiRes};
