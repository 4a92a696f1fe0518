// Attribute colours and pixel writing shared by the cell-based forms.
#include "core/forms/spectrum_cells.h"

#include "core/palettes.h"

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
