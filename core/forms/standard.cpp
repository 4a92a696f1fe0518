// The standard screen and the two forms built on it: the bitmap alone, and a
// standard screen followed by a ULAplus palette.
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

// For each bitmap byte, a mask of the four output bytes with a nibble of ones for
// every set bit; pixel i (most significant bit first) lies in output byte i / 2,
// in its high nibble when i is even.
struct ExpandTable {
  uint32_t mask[256];
};

constexpr ExpandTable MakeExpandTable() {
  ExpandTable t{};
  for (int b = 0; b < 256; ++b) {
    uint32_t m = 0;
    for (int i = 0; i < 8; ++i) {
      if (b & (0x80 >> i)) m |= 0xFu << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0));
    }
    t.mask[b] = m;
  }
  return t;
}

constexpr ExpandTable kExpand = MakeExpandTable();

// One pass over the bitmap with one attribute look-up per byte. attributes is
// null for the bitmap alone.
void RenderCells(const uint8_t* bitmap, const uint8_t* attributes, int flashPhase, Picture* out) {
  SizePicture(kScreenWidth, kScreenHeight, 4, out);
  const uint32_t swapMask = flashPhase ? kFlashBit : 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* line = bitmap + ScreenLineOffset(y);
    const uint8_t* cells = attributes ? attributes + (y >> 3) * kAttributeRowBytes : nullptr;
    uint8_t* row = out->Row(y);
    for (int c = 0; c < kCellColumns; ++c) {
      const uint32_t a = cells ? cells[c] : kBitmapOnlyAttribute;
      const uint32_t bright = (a & kBrightBit) ? 8 : 0;
      const uint32_t ink = ((a & 7) + bright) * 0x11111111u;
      const uint32_t paper = (((a >> 3) & 7) + bright) * 0x11111111u;
      // Swapping ink and paper is inverting the cell's pixels.
      const uint32_t m = kExpand.mask[line[c]] ^ ((a & swapMask) ? 0xFFFFFFFFu : 0);
      const uint32_t v = (ink & m) | (paper & ~m);
      row[0] = uint8_t(v);
      row[1] = uint8_t(v >> 8);
      row[2] = uint8_t(v >> 16);
      row[3] = uint8_t(v >> 24);
      row += 4;
    }
  }
}

void RenderStandard(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  RenderCells(body, body + kBitmapBytes, options.flashPhase, out);
  SetSpectrumPalette(options.palette, out);
}

bool FindStandardFlash(const uint8_t* body, size_t, PixelBounds* bounds) {
  return FindFlashAttributes(body + kBitmapBytes, kCellColumns, kCellRows, kCell, kCell, bounds);
}

void RenderBitmapOnly(const uint8_t* body, size_t, const RenderOptions& options, Picture* out) {
  RenderCells(body, nullptr, 0, out);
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
