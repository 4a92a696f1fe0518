// Screens drawn with their border, 384 x 304 with the paper at (64, 64): .bsc, a
// standard screen and 4224 bytes of 8 x 1 border blocks, and .bmc4, the
// multicolour 8 x 4 screen and the same border; and the standard screen with
// one byte of border colour after it, whose border is not drawn.
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"

namespace {

constexpr uint32_t kBorderScreenBytes = kScreenBytes + kBorderBlockBytes;
constexpr uint32_t kBorderHalfCellBytes = kHalfCellScreenBytes + kBorderBlockBytes;
constexpr uint32_t kScreenWithBorderByteBytes = kScreenBytes + 1;

template <const CellLayout& layout, uint32_t borderAt>
void RenderWithBorder(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  StartBorderCanvas(options.palette, out);
  DrawCellScreen(layout, body, body + layout.attributesAt, options.flashPhase, kBorderLeft,
                 kBorderTop, out);
  PaintBorderBlocks(body + borderAt, out);
}

template <const CellLayout& layout>
bool FindBorderedFlash(const uint8_t* body, size_t, PixelBounds* bounds) {
  return FindCellFlash(layout, body, kBorderLeft, kBorderTop, bounds);
}

}  // namespace

extern const ScreenFormat kBorderScreen = {"border screen",
                                           "bsc",
                                           kBorderScreenBytes,
                                           nullptr,
                                           false,
                                           kBorderWidth,
                                           kBorderHeight,
                                           1,
                                           kSpectrumColours,
                                           1,
                                           FindBorderedFlash<kStandardCells>,
                                           RenderWithBorder<kStandardCells, kScreenBytes>};

extern const ScreenFormat kBorderMulticolour8x4 = {
    "border multicolour 8x4",
    "bmc4",
    kBorderHalfCellBytes,
    nullptr,
    false,
    kBorderWidth,
    kBorderHeight,
    1,
    kSpectrumColours,
    1,
    FindBorderedFlash<kHalfCells>,
    RenderWithBorder<kHalfCells, kHalfCellScreenBytes>};

extern const ScreenFormat kScreenWithBorderByte = {"standard with border byte",
                                                   "scr",
                                                   kScreenWithBorderByteBytes,
                                                   nullptr,
                                                   false,
                                                   kScreenWidth,
                                                   kScreenHeight,
                                                   1,
                                                   kSpectrumColours,
                                                   1,
                                                   FindCellFormFlash<kStandardCells>,
                                                   RenderCellForm<kStandardCells>};
