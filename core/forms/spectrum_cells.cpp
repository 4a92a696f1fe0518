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

// Without a table: the multiplication puts bit 7 - i of the byte into bit 0 of
// byte i; the even and odd pixels are then paired into the nibbles of 4 bytes.
void WriteEightPixels(uint8_t bits, int ink, int paper, uint8_t* out) {
  const uint64_t spread = (uint64_t(bits) * 0x8040201008040201u >> 7) & 0x0101010101010101u;
  uint64_t w = (spread & 0x00FF00FF00FF00FFu) << 4 | ((spread >> 8) & 0x00FF00FF00FF00FFu);
  w = (w | w >> 8) & 0x0000FFFF0000FFFFu;
  const uint32_t mask = uint32_t(w | w >> 16) * 0xFu;
  const uint32_t v = (uint32_t(ink) * 0x11111111u & mask) | (uint32_t(paper) * 0x11111111u & ~mask);
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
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
