// What the forms built on the Spectrum's attribute cells share: the colours of
// an attribute, eight pixels from a bitmap byte, and the viewer's palettes.
#ifndef MIRN_CORE_FORMS_SPECTRUM_CELLS_H
#define MIRN_CORE_FORMS_SPECTRUM_CELLS_H

#include <cstdint>

#include "core/little_endian.h"
#include "core/picture/picture.h"
#include "core/forms/spectrum_screen.h"

// In flash phase 1 a flash cell shows its paper where the bitmap has ink.
inline uint8_t AttributeInPhase(uint8_t a, int flashPhase) {
  if (flashPhase == 0 || !(a & kFlashBit)) return a;
  return uint8_t((a & (kFlashBit | kBrightBit)) | (a & 7) << 3 | ((a >> 3) & 7));
}

// 0-15, bright included: the bright bit shifted down is the 8 of the bright colours.
static_assert(kBrightBit >> 3 == 8, "bright is bit 6");
inline int InkOf(uint8_t a) {
  return (a & 7) | ((a & kBrightBit) >> 3);
}
inline int PaperOf(uint8_t a) {
  return ((a >> 3) & 7) | ((a & kBrightBit) >> 3);
}

// For each four bits of a bitmap byte (the most significant leftmost), a mask of
// the two output bytes with a nibble of ones for every set bit: pixel i lies in
// output byte i / 2, in its high nibble when i is even.
struct NibbleMasks {
  uint16_t mask[16];
};

constexpr NibbleMasks MakeNibbleMasks() {
  NibbleMasks t{};
  for (int n = 0; n < 16; ++n) {
    uint16_t m = 0;
    for (int i = 0; i < 4; ++i)
      if (n & (8 >> i)) m = uint16_t(m | 0xFu << (8 * (i / 2) + (i % 2 == 0 ? 4 : 0)));
    t.mask[n] = m;
  }
  return t;
}

inline constexpr NibbleMasks kNibbleMasks = MakeNibbleMasks();

// The four output bytes of a bitmap byte's eight 4-bit pixels, the first in the
// lowest byte, with every set bit's nibble all ones.
inline uint32_t NibbleMaskOf(uint8_t bits) {
  return uint32_t(kNibbleMasks.mask[bits >> 4]) | uint32_t(kNibbleMasks.mask[bits & 15]) << 16;
}

// Four bytes of 4-bit pixels for the eight bits of a bitmap byte, the most
// significant leftmost.
inline void WriteEightPixels(uint8_t bits, int ink, int paper, uint8_t* out) {
  const uint32_t mask = NibbleMaskOf(bits);
  const uint32_t v = (uint32_t(ink) * 0x11111111u & mask) | (uint32_t(paper) * 0x11111111u & ~mask);
  WriteLittleEndian32(out, v);
}

// The viewer's palette of the selection (1, 2, any other 3) as the picture's 16 colours.
void SetSpectrumPalette(int selection, Picture* out);

// The smallest rectangle around the cells whose attribute has the flash bit:
// attributes of cellWidth x cellHeight pixels, columns across, in rows. bounds
// may be null when only the answer is wanted.
bool FindFlashAttributes(const uint8_t* attributes, int columns, int rows, int cellWidth,
                         int cellHeight, PixelBounds* bounds);

#endif
