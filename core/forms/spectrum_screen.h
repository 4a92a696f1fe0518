// The Spectrum's display file: 6144 bitmap bytes in its interleaved line order,
// then 768 attribute bytes, one per 8 x 8 cell.
#ifndef MIRN_CORE_FORMS_SPECTRUM_SCREEN_H
#define MIRN_CORE_FORMS_SPECTRUM_SCREEN_H

#include <cstdint>

constexpr uint32_t kScreenBytes = 6912;
constexpr uint32_t kBitmapBytes = 6144;
constexpr uint32_t kAttributeBytes = kScreenBytes - kBitmapBytes;
constexpr int kScreenWidth = 256;
constexpr int kScreenHeight = 192;
constexpr uint32_t kAttributeRowBytes = 32;

// Offset in the display file of the bitmap line of screen line y (0 = top).
constexpr uint32_t ScreenLineOffset(int y) {
  return ((y & 0xC0) << 5) + ((y & 0x07) << 8) + ((y & 0x38) << 2);
}

// Attribute bits: ink 0-2, paper 3-5, bright 6, flash 7. The Spectrum swaps the
// ink and paper of a flash cell every 16 frames.
constexpr uint8_t kBrightBit = 0x40;
constexpr uint8_t kFlashBit = 0x80;

// The address the display file is loaded to, and its place in a 48K machine's RAM.
constexpr uint32_t kScreenAddress = 0x4000;

#endif
