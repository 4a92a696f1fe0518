// What the attribute-cell forms share: a bitmap and attribute tables
// described by a few numbers and drawn line by line, the border canvas of the
// border forms, and the blend of two screens shown in turn.
#ifndef MIRN_CORE_FORMS_CELL_SCREEN_H
#define MIRN_CORE_FORMS_CELL_SCREEN_H

#include <cstddef>
#include <cstdint>

#include "core/forms/screen_format.h"
#include "core/picture/picture.h"
#include "core/forms/spectrum_screen.h"

// Where a 256 x 192 cell screen keeps its bitmap and attributes. Pixel line y
// takes its attribute row at attributesAt + (y >> rowShift) * 32, plus
// lowerHalfTable when (y & 4) is set: the multicolour 8 x 4 form keeps the
// lower halves of its cells in a table of their own.
struct CellLayout {
  enum class Bitmap : uint8_t {
    kInterleaved,   // the display file's line order, at 0
    kLinear,        // line y at y * 32
    kCheckerboard,  // none stored: 0x55 on even lines, 0xAA on odd ones
  };
  Bitmap bitmap;
  uint8_t rowShift;
  uint16_t attributesAt;
  uint16_t lowerHalfTable;
};

// The standard screen's layout, and the multicolour 8 x 4 form's: the bitmap,
// then a table for the upper four lines of every cell and one for the lower four.
inline constexpr CellLayout kStandardCells = {CellLayout::Bitmap::kInterleaved, 3,
                                              uint16_t(kBitmapBytes), 0};
inline constexpr CellLayout kHalfCells = {CellLayout::Bitmap::kInterleaved, 3,
                                          uint16_t(kBitmapBytes), uint16_t(kAttributeBytes)};
constexpr uint32_t kHalfCellScreenBytes = kBitmapBytes + 2 * kAttributeBytes;

// The paper of a border form lies at (kBorderLeft, kBorderTop) of a
// kBorderWidth x kBorderHeight canvas.
constexpr int kBorderWidth = 384;
constexpr int kBorderHeight = 304;
constexpr int kBorderLeft = 64;
constexpr int kBorderTop = 64;

// Draws the cell screen into a 4-bit picture already sized, its top left pixel
// at (left, top); left is a multiple of 8. bitmap holds the layout's bitmap
// (any pointer for the checkerboard), attributes its first attribute table
// (the layout's attributesAt is not added). Flash phase 1 swaps ink and paper
// of flash cells.
void DrawCellScreen(const CellLayout& layout, const uint8_t* bitmap, const uint8_t* attributes,
                    int flashPhase, int left, int top, Picture* out);

// The smallest rectangle around the pixels whose attribute flashes, moved by
// (left, top); bounds may be null.
bool FindCellFlash(const CellLayout& layout, const uint8_t* body, int left, int top,
                   PixelBounds* bounds);

// A 256 x 192 form that is one cell layout, the whole of body: its renderer and
// its flash finder.
void RenderCellPicture(const CellLayout& layout, const uint8_t* body, const RenderOptions& options,
                       Picture* out);
template <const CellLayout& layout>
void RenderCellForm(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  RenderCellPicture(layout, body, options, out);
}
template <const CellLayout& layout>
bool FindCellFormFlash(const uint8_t* body, size_t, PixelBounds* bounds) {
  return FindCellFlash(layout, body, 0, 0, bounds);
}

// A 4-bit border canvas of 16 Spectrum colours in the selected palette, every
// pixel colour 0.
void StartBorderCanvas(int palette, Picture* out);

// The border of the .bsc form, 4224 bytes: 8 x 1 blocks two to a byte (bits 0-2
// the left block, 3-5 the right one), line by line, the paper left out.
constexpr uint32_t kBorderBlockBytes = 4224;
void PaintBorderBlocks(const uint8_t* blocks, Picture* canvas);

// A run-coded border stream of the .bsp form: bits 0-2 a colour, bits 3-7 a
// count of CPU cycles (0: to the segment's end, 1: the next byte, 2: 12,
// n: n + 13), two pixels a cycle, painted in raster order around the paper.
// A run stops at its segment's end; what the stream leaves is colour 0.
void PaintBorderStream(const uint8_t* stream, size_t bytes, Picture* canvas);

// A form of two screens shown in turn: frame 0 or 1 of options alone, drawn
// still by draw, or for any other frame the blend of the two.
using DrawStillFrame = void (*)(const uint8_t* body, size_t bodyBytes, int frame, int palette,
                                Picture* out);
void RenderTwoStillFrames(DrawStillFrame draw, const uint8_t* body, size_t bodyBytes,
                          const RenderOptions& options, Picture* out);

// Two 4-bit pictures of the same size in a palette selection, shown in turn, as
// one 8-bit picture in the blend's palette (SetBlendPalette): the colours a and
// b become entry a * 16 + b.
void BlendFrames(const Picture& first, const Picture& second, int palette, Picture* out);

#endif
