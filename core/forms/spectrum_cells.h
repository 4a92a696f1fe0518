// What the forms built on the Spectrum's attribute cells share: the colours of
// an attribute, eight pixels from a bitmap byte, and the viewer's palettes.
#ifndef MIRN_CORE_FORMS_SPECTRUM_CELLS_H
#define MIRN_CORE_FORMS_SPECTRUM_CELLS_H

#include <cstdint>

#include "core/picture.h"
#include "core/spectrum_screen.h"

// In flash phase 1 a flash cell shows its paper where the bitmap has ink.
uint8_t AttributeInPhase(uint8_t attribute, int flashPhase);

int InkOf(uint8_t attribute);    // 0-15, bright included
int PaperOf(uint8_t attribute);  // 0-15, bright included

// Four bytes of 4-bit pixels for the eight bits of a bitmap byte, the most
// significant leftmost.
void WriteEightPixels(uint8_t bits, int ink, int paper, uint8_t* out);

// The viewer's palette of the selection (1, 2, any other 3) as the picture's 16 colours.
void SetSpectrumPalette(int selection, Picture* out);

// The smallest rectangle around the cells whose attribute has the flash bit:
// attributes of cellWidth x cellHeight pixels, columns across, in rows. bounds
// may be null when only the answer is wanted.
bool FindFlashAttributes(const uint8_t* attributes, int columns, int rows, int cellWidth,
                         int cellHeight, PixelBounds* bounds);

#endif
