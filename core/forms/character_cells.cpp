// .chr$ and .ch$: a picture of any number of character cells, each its 8 bitmap
// bytes and its attribute, or two such cells for two frames shown in turn.
#include "core/forms/spectrum_cells.h"
#include "core/forms/two_frames.h"

namespace {

constexpr uint32_t kHeaderBytes = 7;
constexpr uint32_t kColumnsOffset = 4;
constexpr uint32_t kRowsOffset = 5;
constexpr uint32_t kCellBytesOffset = 6;
constexpr uint32_t kCellBytes = 9;  // 8 bitmap lines, top first, then the attribute
constexpr uint32_t kTwoFrameCellBytes = 2 * kCellBytes;
constexpr int kCell = 8;
constexpr char kMagic[] = "chr$";
// Width and height are bytes: at most 255 cells, 2040 pixels, each way.
constexpr int kLargestSide = 255 * kCell;
constexpr int kLargestWidth = kLargestSide, kLargestHeight = kLargestSide;
static_assert(kHeaderBytes + 255u * 255u * kTwoFrameCellBytes <= kLargestScreenBody,
              "the largest character-cell picture is a screen body");

char Lower(uint8_t c) {
  return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

bool IsCharacterCells(const uint8_t* head, size_t headBytes, uint64_t bodyBytes,
                      uint32_t cellBytes) {
  if (headBytes < kHeaderBytes) return false;
  for (uint32_t i = 0; i < kColumnsOffset; ++i)
    if (Lower(head[i]) != kMagic[i]) return false;
  const uint64_t cells = uint64_t(head[kColumnsOffset]) * head[kRowsOffset];
  return head[kCellBytesOffset] == cellBytes && cells > 0 &&
         bodyBytes == kHeaderBytes + cells * cellBytes;
}

bool ProbeCells(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  return IsCharacterCells(head, headBytes, bodyBytes, kCellBytes);
}

bool ProbeTwoFrameCells(const uint8_t* head, size_t headBytes, uint64_t bodyBytes) {
  return IsCharacterCells(head, headBytes, bodyBytes, kTwoFrameCellBytes);
}

// Line by line, so that each picture row is written in one pass.
void DrawCells(const uint8_t* body, int flashPhase, int palette, Picture* out) {
  const int columns = body[kColumnsOffset], rows = body[kRowsOffset];
  SizePicture(columns * kCell, rows * kCell, 4, out);
  for (int y = 0; y < rows * kCell; ++y) {
    const uint8_t* cell =
        body + kHeaderBytes + uint32_t(y / kCell) * uint32_t(columns) * kCellBytes;
    uint8_t* row = out->Row(y);
    for (int c = 0; c < columns; ++c, cell += kCellBytes) {
      const uint8_t a = AttributeInPhase(cell[kCell], flashPhase);
      WriteEightPixels(cell[y % kCell], InkOf(a), PaperOf(a), row + 4 * c);
    }
  }
  SetSpectrumPalette(palette, out);
}

void RenderCells(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  DrawCells(body, options.flashPhase, options.palette, out);
}

void FillLine(const uint8_t* body, size_t, int frame, int y, CellLine* __restrict out) {
  const int columns = body[kColumnsOffset];
  const uint8_t* cell = body + kHeaderBytes +
                        uint32_t(y / kCell) * uint32_t(columns) * kTwoFrameCellBytes +
                        uint32_t(frame) * kCellBytes;
  for (int c = 0; c < columns; ++c, cell += kTwoFrameCellBytes) {
    out->bits[c] = cell[y % kCell];
    SetCellColours(cell[kCell], c, out);
  }
}

void RenderTwoFrameCells(const uint8_t* body, size_t bodyBytes, const RenderOptions& options,
                         Picture* out) {
  RenderTwoFrames(body, bodyBytes, options, body[kColumnsOffset], body[kRowsOffset] * kCell,
                  FillLine, out);
}

bool FindCellsFlash(const uint8_t* body, size_t, PixelBounds* bounds) {
  const int columns = body[kColumnsOffset], rows = body[kRowsOffset];
  PixelBounds b = {columns * kCell, rows * kCell, 0, 0};
  const uint8_t* attribute = body + kHeaderBytes + kCell;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c, attribute += kCellBytes) {
      if (!(*attribute & kFlashBit)) continue;
      if (c * kCell < b.left) b.left = c * kCell;
      if (r * kCell < b.top) b.top = r * kCell;
      if ((c + 1) * kCell > b.right) b.right = (c + 1) * kCell;
      if ((r + 1) * kCell > b.bottom) b.bottom = (r + 1) * kCell;
    }
  }
  if (b.right == 0) return false;
  if (bounds) *bounds = b;
  return true;
}

}  // namespace

// The width and height are the largest the header can give; each file has its own.
extern const ScreenFormat kCharacterCells = {
    "chr$ cells",   "chr$;ch$",     0, ProbeCells,       false,
    kLargestWidth,  kLargestHeight, 1, kSpectrumColours, 1,
    FindCellsFlash, RenderCells};

extern const ScreenFormat kGigascreenCells = {
    "chr$ gigascreen", "chr$;ch$",         0, ProbeTwoFrameCells, false,
    kLargestWidth,     kLargestHeight,     1, kTwoFrameColours,   2,
    nullptr,           RenderTwoFrameCells};
