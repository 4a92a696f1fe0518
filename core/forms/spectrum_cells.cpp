// Attribute colours and pixel writing shared by the cell-based forms.
#include "core/forms/spectrum_cells.h"

#include "core/palettes.h"

uint8_t AttributeInPhase(uint8_t a, int flashPhase) {
  if (flashPhase == 0 || !(a & kFlashBit)) return a;
  return uint8_t((a & (kFlashBit | kBrightBit)) | (a & 7) << 3 | ((a >> 3) & 7));
}

int InkOf(uint8_t a) {
  return (a & 7) + ((a & kBrightBit) ? 8 : 0);
}

int PaperOf(uint8_t a) {
  return ((a >> 3) & 7) + ((a & kBrightBit) ? 8 : 0);
}

void WriteEightPixels(uint8_t bits, int ink, int paper, uint8_t* out) {
  for (int k = 0; k < 4; ++k) {
    const int left = (bits & (0x80 >> (2 * k))) ? ink : paper;
    const int right = (bits & (0x40 >> (2 * k))) ? ink : paper;
    out[k] = uint8_t(left << 4 | right);
  }
}

void SetSpectrumPalette(int selection, Picture* out) {
  const uint8_t* quads = kPaletteTables[PaletteIndexOf(selection)];
  for (int i = 0; i < kSpectrumColours; ++i)
    out->palette[i] = Rgb{quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]};
  out->colours = kSpectrumColours;
}

bool FindFlashAttributes(const uint8_t* attributes, int columns, int rows, int cellWidth,
                         int cellHeight, PixelBounds* bounds) {
  PixelBounds b = {columns * cellWidth, rows * cellHeight, 0, 0};
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      if (!(attributes[row * columns + column] & kFlashBit)) continue;
      const int x = column * cellWidth, y = row * cellHeight;
      if (x < b.left) b.left = x;
      if (y < b.top) b.top = y;
      if (x + cellWidth > b.right) b.right = x + cellWidth;
      if (y + cellHeight > b.bottom) b.bottom = y + cellHeight;
    }
  }
  if (b.right == 0) return false;
  if (bounds) *bounds = b;
  return true;
}
