// The standard screen and the two forms built on it: the bitmap alone, and a
// standard screen followed by a ULAplus palette.
#include "core/forms/cell_screen.h"
#include "core/forms/screen_format.h"
#include "core/forms/spectrum_cells.h"

namespace {

// Ink 0 on paper 7, not bright: what a bitmap without attributes is shown in.
constexpr uint8_t kBitmapOnlyAttribute = 0x38;
constexpr uint32_t kUlaPlusPaletteBytes = 64;
constexpr uint32_t kUlaPlusScreenBytes = kScreenBytes + kUlaPlusPaletteBytes;
constexpr int kUlaPlusColours = int(kUlaPlusPaletteBytes);
constexpr int kCell = 8;
constexpr int kCellColumns = kScreenWidth / kCell;
constexpr int kCellRows = kScreenHeight / kCell;

// A bitmap without attributes is drawn with this one row for every line.
struct AttributeRowBytes {
  uint8_t cells[kAttributeRowBytes];
};

constexpr AttributeRowBytes MakeBitmapOnlyRow() {
  AttributeRowBytes row{};
  for (uint8_t& cell : row.cells) cell = kBitmapOnlyAttribute;
  return row;
}

constexpr AttributeRowBytes kBitmapOnlyRow = MakeBitmapOnlyRow();
constexpr int kAllLinesShift = 8;
constexpr CellLayout kOneRowForAll = {CellLayout::Bitmap::kInterleaved, kAllLinesShift, 0, 0};

void RenderStandard(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  RenderCellPicture(kStandardCells, body, options, out);
}

bool FindStandardFlash(const uint8_t* body, size_t, PixelBounds* bounds) {
  return FindFlashAttributes(body + kBitmapBytes, kCellColumns, kCellRows, kCell, kCell, bounds);
}

void RenderBitmapOnly(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  SizePicture(kScreenWidth, kScreenHeight, 4, out);
  DrawCellScreen(kOneRowForAll, body, kBitmapOnlyRow.cells, 0, 0, 0, out);
  SetSpectrumPalette(options.palette, out);
}

// The ULAplus definition widens a 3-bit level to 8 bits by repeating its bits
// (abc -> abcabcab); the 2-bit blue first becomes 3 bits with the OR of its two
// bits as the lowest, so that 00, 01, 10, 11 give 000, 011, 101, 111.
uint8_t WidenThreeBits(int v) {
  return uint8_t(v << 5 | v << 2 | v >> 1);
}

Rgb UlaPlusColour(uint8_t entry) {
  const int g = entry >> 5;
  const int r = (entry >> 2) & 7;
  const int b2 = entry & 3;
  const int b = b2 << 1 | (b2 != 0 ? 1 : 0);
  return Rgb{WidenThreeBits(r), WidenThreeBits(g), WidenThreeBits(b)};
}

// Palette group FLASH * 2 + BRIGHT: ink is entry group * 16 + INK, paper
// group * 16 + 8 + PAPER.
void RenderUlaPlus(const uint8_t* body, size_t, const RenderOptions&, Picture* out) {
  StartPicture(kScreenWidth, kScreenHeight, 8, out);
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = body + ScreenLineOffset(y);
    const uint8_t* cells = body + kBitmapBytes + (y >> 3) * kAttributeRowBytes;
    uint8_t* row = out->Row(y);
    for (int c = 0; c < kCellColumns; ++c) {
      const uint8_t a = cells[c];
      const int group = (a >> 6) * 16;
      const uint8_t ink = uint8_t(group + (a & 7));
      const uint8_t paper = uint8_t(group + 8 + ((a >> 3) & 7));
      for (int i = 0; i < 8; ++i) row[8 * c + i] = (line[c] & (0x80 >> i)) ? ink : paper;
    }
  }
  for (int i = 0; i < kUlaPlusColours; ++i) out->palette[i] = UlaPlusColour(body[kScreenBytes + i]);
  out->colours = kUlaPlusColours;
}

}  // namespace

extern const ScreenFormat kStandardScreen = {"standard",
                                             "scr",
                                             kScreenBytes,
                                             nullptr,
                                             false,
                                             kScreenWidth,
                                             kScreenHeight,
                                             1,
                                             kSpectrumColours,
                                             1,
                                             FindStandardFlash,
                                             RenderStandard};

extern const ScreenFormat kBitmapOnlyScreen = {
    "bitmap only", "scr", kBitmapBytes,     nullptr, false,   kScreenWidth,
    kScreenHeight, 1,     kSpectrumColours, 1,       nullptr, RenderBitmapOnly};

extern const ScreenFormat kUlaPlusScreen = {
    "ULAplus",     "scr", kUlaPlusScreenBytes, nullptr, false,   kScreenWidth,
    kScreenHeight, 1,     kUlaPlusColours,     1,       nullptr, RenderUlaPlus};
