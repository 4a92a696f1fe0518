// The three built-in colour tables. A palette is a ready-made BMP colour table;
// choosing one overwrites the image's table and never touches its pixels.
#ifndef MIRN_CORE_PALETTES_H
#define MIRN_CORE_PALETTES_H

#include <cstdint>

#include "core/screen_image.h"

constexpr int kPaletteCount = 3;

// 16 RGBQUAD entries (blue, green, red, 0) each; index i + 8 is the bright form of i.
extern const uint8_t kPaletteTables[kPaletteCount][kColourTableBytes];

// 1 and 2 choose their own table; every other value chooses table 3.
int PaletteIndexOf(int selection);

void ApplyPaletteTo(ScreenImage* image, int selection);

#endif
